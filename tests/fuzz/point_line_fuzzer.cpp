// Fuzz target for the point-list reader, ParsePointLine and FormatResultLine.
//
// Each input is written to a file and read back through TPointListReader, whose lines
// must be those of a plain byte-by-byte model of the line rules. Every line, and the
// whole input taken as one line, goes through ParsePointLine; whatever parses is
// formatted as a result line of both directions and reparsed, which must give the same
// number text, the same coordinates to the millimetre and the same remainder.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/point_line.h"
#include "files/point_list_reader.h"
#include "files/result_line.h"
#include "fuzz_scratch.h"
#include "transformation/direction_profile.h"

namespace transformacja {
namespace {

[[noreturn]] void Fail(const char* what, std::string_view line) {
    std::fprintf(stderr, "point_line_fuzzer: %s\nline (%zu bytes): ", what, line.size());
    for (unsigned char c : line) {
        if (c >= 32 && c < 127 && c != '\\') std::fputc(c, stderr);
        else std::fprintf(stderr, "\\x%02x", c);
    }
    std::fputc('\n', stderr);
    std::abort();
}

// The lines of a point list by the rules stated for it, one byte at a time: LF ends a
// line, CR is dropped, Ctrl-Z ends the input at the start of a line and the line's
// text inside it, a last line without LF counts.
std::vector<std::string> ModelLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool physicalLineStarted = false;
    bool skippingRest = false;
    for (char c : bytes) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            physicalLineStarted = skippingRest = false;
            continue;
        }
        physicalLineStarted = true;
        if (skippingRest || c == '\r') continue;
        if (c == 26) {
            if (line.empty()) return lines;
            skippingRest = true;
            continue;
        }
        line += c;
    }
    if (physicalLineStarted) lines.push_back(line);
    return lines;
}

std::string Coordinate(double v) {
    std::string text;
    AppendCoordinate(text, v);
    return text;
}

// The remainder that reparsing a result line must give: the profile's extra space
// goes in front of a non-empty remainder; a lone extra space at the end of the line
// is trimmed away with the other trailing blanks.
std::string ExpectedRemainder(const TDirectionProfile& profile, const std::string& remainder) {
    if (profile.SpaceBeforeRemainder && !remainder.empty()) return " " + remainder;
    return remainder;
}

void CheckLine(std::string_view line) {
    const TParseResult parsed = ParsePointLine(line);
    const TPointLine* p = std::get_if<TPointLine>(&parsed);
    if (const BadNumber* bad = std::get_if<BadNumber>(&parsed)) {
        // The field a refusal quotes is the line's own text, cut to what is kept.
        if (bad->Text.size() > BadFieldTextBytes || line.find(bad->Text) == std::string_view::npos)
            Fail("the refused field's text is not the line's", line);
        if (bad->Field == TLineField::Number && !bad->Missing) Fail("a number field refused as a number", line);
        if (!bad->Missing && bad->Text.empty()) Fail("a field that is there is quoted empty", line);
        return;
    }

    if (p->NumberText.empty() || p->NumberText.find(' ') != std::string::npos ||
        static_cast<unsigned char>(p->NumberText.front()) <= 32)
        Fail("number text is empty, holds a space or starts with a blank", line);
    if (!p->Remainder.empty() &&
        (p->Remainder.front() != ' ' || static_cast<unsigned char>(p->Remainder.back()) <= 32))
        Fail("remainder does not start with a space or ends with a blank", line);
    if (!std::isfinite(p->X) || !std::isfinite(p->Y)) Fail("a coordinate is not finite", line);

    const std::string x = Coordinate(p->X), y = Coordinate(p->Y);
    if (x.size() < 11 || y.size() < 11) Fail("a coordinate field is narrower than 11", line);

    for (const TDirectionProfile* profile : {&Profile1965To2000(), &Profile2000To1965()}) {
        // The checks of the run must answer for any finite value.
        (void)PassesSystemTest(*profile, p->Y);
        (void)InBox(*profile, p->X, p->Y);

        const std::string formatted = FormatResultLine(*profile, *p, p->X, p->Y);
        const TParseResult again = ParsePointLine(formatted);
        const TPointLine* q = std::get_if<TPointLine>(&again);
        if (q == nullptr) Fail("a formatted result line does not parse", line);
        if (q->NumberText != p->NumberText) Fail("reparsed number text differs", line);
        if (Coordinate(q->X) != x) Fail("reparsed x differs at the millimetre", line);
        if (Coordinate(q->Y) != y) Fail("reparsed y differs at the millimetre", line);
        if (std::fabs(q->X - p->X) > 0.0005 + std::fabs(p->X) * 0x1p-52 ||
            std::fabs(q->Y - p->Y) > 0.0005 + std::fabs(p->Y) * 0x1p-52)
            Fail("reparsed coordinate is more than half a millimetre away", line);
        if (q->Remainder != ExpectedRemainder(*profile, p->Remainder)) Fail("reparsed remainder differs", line);
    }
}

// Reads bytes as a point list, after filler (one line of plain text, when not empty),
// and checks every line against the model.
void CheckReader(std::string_view bytes, const std::string& filler) {
    const std::string path = fuzz::ScratchDir() + "/punkty.txt";
    std::string file = filler;
    if (!filler.empty()) file += '\n';
    file.append(bytes);
    fuzz::WriteWholeFile(path, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    const std::vector<std::string> expected = ModelLines(bytes);
    const std::size_t prefixLines = filler.empty() ? 0 : 1;

    TPointListReader reader(path);
    std::string line;
    std::size_t count = 0;
    while (reader.ReadLine(line)) {
        if (count < prefixLines) {
            if (line != filler) Fail("the reader's filler line differs", line);
            ++count;
            continue;
        }
        if (count - prefixLines >= expected.size()) Fail("the reader gives more lines than the model", line);
        if (line != expected[count - prefixLines]) Fail("the reader's line differs from the model's", line);
        ++count;
        CheckLine(line);
    }
    if (count != prefixLines + expected.size()) Fail("the reader gives fewer lines than the model", bytes);
    if (reader.ReadLine(line)) Fail("the reader goes on after the end of the input", line);
    if (reader.BytesConsumed() > file.size()) Fail("the reader counts more bytes than the file has", bytes);
    reader.Close();
}

// A line of filler that puts the middle of an input of size bytes on the reader's
// 64 KiB buffer boundary, so that lines, CR LF pairs and Ctrl-Z are split across reads.
std::string BoundaryFiller(std::size_t size) {
    constexpr std::size_t kReaderBuffer = 1 << 16;
    const std::size_t start = kReaderBuffer - std::min(size / 2, kReaderBuffer - 2);
    return std::string(start - 1, 'f');
}

}  // namespace
}  // namespace transformacja

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    transformacja::CheckLine(bytes);
    if (std::optional<double> v = transformacja::ConvertNumber(bytes); v && !std::isfinite(*v))
        transformacja::Fail("ConvertNumber gives a value that is not finite", bytes);
    transformacja::CheckReader(bytes, "");
    transformacja::CheckReader(bytes, transformacja::BoundaryFiller(size));
    return 0;
}
