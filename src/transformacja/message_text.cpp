/*
 * Turns byte strings into Unicode text and breaks text into lines by measuring it in the given
 * font. Decoding and wrapping are separate steps: the wrapping takes text already decoded and lays
 * out each paragraph by itself.
 */
#include "transformacja/message_text.h"

#include <QTextLayout>

#include <algorithm>
#include <string_view>

#include "platform/windows1250.h"

namespace transformacja {

namespace {

// The lines of one paragraph laid out at width; their texts add up to the paragraph.
void AppendWrappedParagraph(QString& out, const QString& paragraph, const QFont& font, int width) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    bool first = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides where the line ends, so it must be set before textLength is read and
        // the next line is created.
        line.setLineWidth(width);
        if (!first) out += u'\n';
        out += paragraph.mid(line.textStart(), line.textLength());
        first = false;
    }
    layout.endLayout();
}

}  // namespace

QString DecodeDetailText(const std::string& bytes) {
    static constexpr std::string_view kMarks[] = {"„", "”", "…"};
    QString text;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::string_view rest = std::string_view(bytes).substr(i);
        const auto mark = std::find_if(std::begin(kMarks), std::end(kMarks),
                                       [rest](std::string_view m) { return rest.starts_with(m); });
        if (mark == std::end(kMarks)) {
            ++i;
            continue;
        }
        // Bytes from start up to the mark are decoded alone. A field byte 0xB3 between „ and ”
        // becomes ł this way; joined to the marks, the whole stretch would be invalid UTF-8 and
        // the marks would be read as Windows-1250 too.
        text += DecodeMessageText(bytes.substr(start, i - start));
        text += QString::fromUtf8(mark->data(), static_cast<qsizetype>(mark->size()));
        i += mark->size();
        start = i;
    }
    return text + DecodeMessageText(bytes.substr(start));
}

QString DecodeMessageText(const std::string& bytes) {
    return QString::fromStdString(DecodeUtf8OrWindows1250(bytes));
}

QString WrapMessageText(const QString& text, const QFont& font, int width) {
    QString out;
    // Empty parts are kept, so a blank line in text stays blank.
    const QStringList paragraphs = text.split(u'\n');
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) out += u'\n';
        AppendWrappedParagraph(out, paragraphs[i], font, width);
    }
    return out;
}

}  // namespace transformacja
