#include "transformacja/message_text.h"

#include <QTextLayout>

#include "files/windows1250.h"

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
        line.setLineWidth(width);
        if (!first) out += u'\n';
        out += paragraph.mid(line.textStart(), line.textLength());
        first = false;
    }
    layout.endLayout();
}

}  // namespace

QString DecodeMessageText(const std::string& bytes) {
    return QString::fromStdString(DecodeUtf8OrWindows1250(bytes));
}

QString WrapMessageText(const QString& text, const QFont& font, int width) {
    QString out;
    const QStringList paragraphs = text.split(u'\n');
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) out += u'\n';
        AppendWrappedParagraph(out, paragraphs[i], font, width);
    }
    return out;
}

}  // namespace transformacja
