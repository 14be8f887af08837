// Fuzz target for the spreadsheet (CSV) form of a list: FindSpreadsheetForm on the
// input's lines and ParseSpreadsheetLine on each of them with the form found and with
// both separators.
//
// A refusal quotes the line's own bytes. A point line's parts and coordinate texts put
// together give the line again; its result line, with the coordinates as read, parses
// in the same form to the same parts and the same coordinates to the millimetre. A
// copied row is a header or holds nothing but separators and spaces.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/point_line.h"
#include "files/result_line.h"
#include "files/spreadsheet_line.h"

namespace transformacja {
namespace {

[[noreturn]] void Fail(const char* what, std::string_view line) {
    std::fprintf(stderr, "spreadsheet_line_fuzzer: %s\nline (%zu bytes): ", what, line.size());
    for (unsigned char c : line) {
        if (c >= 32 && c < 127 && c != '\\') std::fputc(c, stderr);
        else std::fprintf(stderr, "\\x%02x", c);
    }
    std::fputc('\n', stderr);
    std::abort();
}

std::string Millimetres(double v) {
    std::string text;
    AppendPlainCoordinate(text, v, '.');
    return text;
}

// The input's lines as the reader gives them: split at LF, every CR dropped.
std::vector<std::string> Lines(std::string_view bytes) {
    std::vector<std::string> lines(1);
    for (char c : bytes) {
        if (c == '\n') lines.emplace_back();
        else if (c != '\r') lines.back() += c;
    }
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

void CheckLine(std::string_view line, bool firstLine, const TSpreadsheetForm& form) {
    TSpreadsheetLine parsed;
    if (std::optional<TSpreadsheetRefusal> refusal = ParseSpreadsheetLine(line, firstLine, form, parsed)) {
        if (refusal->Text.size() > BadFieldTextBytes || line.find(refusal->Text) == std::string_view::npos)
            Fail("the refused field's text is not the line's", line);
        if (refusal->Column == 0) Fail("a refusal names no column", line);
        return;
    }
    if (parsed.Copied) {
        if (firstLine && form.Header) return;
        for (char c : line.substr(firstLine && line.starts_with(Utf8ByteOrderMark) ? 3 : 0))
            if (c != ' ' && c != form.Separator) Fail("a copied row that is neither header nor empty", line);
        return;
    }
    if (!(parsed.XBegin <= parsed.XEnd && parsed.XEnd <= parsed.YBegin && parsed.YBegin <= parsed.YEnd &&
          parsed.YEnd <= line.size()))
        Fail("the parts are out of order", line);
    const TSpreadsheetParts parts = SpreadsheetParts(line, parsed);
    const std::string_view x = line.substr(parsed.XBegin, parsed.XEnd - parsed.XBegin);
    const std::string_view y = line.substr(parsed.YBegin, parsed.YEnd - parsed.YBegin);
    if (std::string(parts.BeforeX) + std::string(x) + std::string(parts.BetweenXAndY) + std::string(y) +
            std::string(parts.AfterY) != line)
        Fail("the parts do not give the line", line);
    if (ConvertCoordinate(x) != parsed.X || ConvertCoordinate(y) != parsed.Y)
        Fail("a coordinate is not its text's value", line);
    if (!std::isfinite(parsed.X) || !std::isfinite(parsed.Y)) Fail("a coordinate is not finite", line);

    std::string result;
    AppendSpreadsheetResultLine(result, form, parts, parsed.X, parsed.Y);
    if (!result.ends_with(form.LineEnd)) Fail("the result line does not end as the form says", line);
    result.resize(result.size() - form.LineEnd.size());
    TSpreadsheetLine again;
    if (ParseSpreadsheetLine(result, firstLine, form, again) || again.Copied) Fail("a result line does not parse", line);
    const TSpreadsheetParts partsAgain = SpreadsheetParts(result, again);
    if (partsAgain.BeforeX != parts.BeforeX || partsAgain.BetweenXAndY != parts.BetweenXAndY ||
        partsAgain.AfterY != parts.AfterY)
        Fail("a result line's other bytes differ", line);
    if (Millimetres(again.X) != Millimetres(parsed.X) || Millimetres(again.Y) != Millimetres(parsed.Y))
        Fail("a result line's coordinates differ at the millimetre", line);
}

}  // namespace
}  // namespace transformacja

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace transformacja;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = Lines(bytes);
    std::vector<std::string_view> views(lines.begin(), lines.end());
    for (const bool crLf : {false, true}) {
        TSpreadsheetForm found = FindSpreadsheetForm(views, crLf);
        if (found.Separator != ';' && found.Separator != '\t') Fail("a separator of neither kind", bytes);
        TSpreadsheetForm tabs = found, semicolons = found;
        tabs.Separator = '\t';
        semicolons.Separator = ';';
        for (std::size_t i = 0; i < views.size(); ++i)
            for (const TSpreadsheetForm* form : {&found, &tabs, &semicolons}) CheckLine(views[i], i == 0, *form);
    }
    return 0;
}
