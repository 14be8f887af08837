#include "transformacja/message_text.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <string_view>

namespace transformacja {

namespace {

// Windows-1250 bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kWindows1250High = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 0x88
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 0x98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // 0xA0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // 0xA8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // 0xB8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // 0xC0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // 0xC8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // 0xD0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // 0xD8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // 0xE0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // 0xE8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // 0xF0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // 0xF8
};

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

void AppendStretch(QString& out, std::string_view stretch) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8(QByteArrayView(stretch.data(), static_cast<qsizetype>(stretch.size())));
    if (!utf8.hasError()) {
        out += decoded;
        return;
    }
    for (char c : stretch) out += QChar(Windows1250Character(static_cast<unsigned char>(c)));
}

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
        text += DecodeMessageText(bytes.substr(start, i - start));
        text += QString::fromUtf8(mark->data(), static_cast<qsizetype>(mark->size()));
        i += mark->size();
        start = i;
    }
    return text + DecodeMessageText(bytes.substr(start));
}

char16_t Windows1250Character(unsigned char byte) {
    return byte < 0x80 ? char16_t(byte) : kWindows1250High[byte - 0x80];
}

QString DecodeMessageText(const std::string& bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t end = i;
        if (IsAscii(bytes[i])) {
            while (end < bytes.size() && IsAscii(bytes[end])) ++end;
            out += QLatin1StringView(bytes.data() + i, static_cast<qsizetype>(end - i));
        } else {
            while (end < bytes.size() && !IsAscii(bytes[end])) ++end;
            AppendStretch(out, std::string_view(bytes).substr(i, end - i));
        }
        i = end;
    }
    return out;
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
