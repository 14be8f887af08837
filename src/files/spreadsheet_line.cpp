#include "files/spreadsheet_line.h"

#include <algorithm>

#include "files/point_line.h"

namespace transformacja {

namespace {

constexpr char kQuote = '"';
constexpr std::size_t kNumberColumn = 1;
constexpr std::size_t kXColumn = 2;
constexpr std::size_t kYColumn = 3;

// One field of a line: [Begin, End) as written, quotes and all; its content, without
// them; a separator or the end of the line follows it.
struct TField {
    std::size_t Begin = 0, End = 0;
    std::size_t ContentBegin = 0, ContentEnd = 0;
};

std::string KeptText(std::string_view bytes) { return std::string(bytes.substr(0, BadFieldTextBytes)); }

// The field that begins at at, column column of line; a refusal when its quotes are not
// closed on the line or bytes follow its closing quote.
std::optional<TSpreadsheetRefusal> ReadField(std::string_view line, std::size_t at, std::size_t column,
                                             char separator, TField& field) {
    field.Begin = at;
    if (at < line.size() && line[at] == kQuote) {
        std::size_t i = at + 1;
        for (;;) {
            const std::size_t quote = line.find(kQuote, i);
            if (quote == std::string_view::npos)
                return TSpreadsheetRefusal{TSpreadsheetFault::OpenQuote, column, KeptText(line.substr(at))};
            if (quote + 1 < line.size() && line[quote + 1] == kQuote) {
                i = quote + 2;  // "" stands for one quote
                continue;
            }
            field.ContentBegin = at + 1;
            field.ContentEnd = quote;
            field.End = quote + 1;
            break;
        }
        if (field.End < line.size() && line[field.End] != separator) {
            const std::size_t next = std::min(line.find(separator, field.End), line.size());
            return TSpreadsheetRefusal{TSpreadsheetFault::AfterQuote, column,
                                       KeptText(line.substr(at, next - at))};
        }
        return std::nullopt;
    }
    field.End = std::min(line.find(separator, at), line.size());
    field.ContentBegin = at;
    field.ContentEnd = field.End;
    return std::nullopt;
}

// The first three fields of line (from its start, after any byte-order mark), and how
// many of them it has; the fields after them are read only for their quotes. A refusal
// for the first field whose quotes are wrong.
struct TFirstFields {
    TField Fields[3];
    std::size_t Count = 0;
};

std::optional<TSpreadsheetRefusal> ReadFields(std::string_view line, std::size_t start, char separator,
                                              TFirstFields& into) {
    into.Count = 0;
    TField field;
    for (std::size_t at = start, column = 1;; ++column) {
        if (std::optional<TSpreadsheetRefusal> refusal = ReadField(line, at, column, separator, field))
            return refusal;
        if (column <= 3) into.Fields[into.Count++] = field;
        if (field.End == line.size()) return std::nullopt;
        at = field.End + 1;
        // The other columns matter only where a quote may open a field that does not close.
        if (column >= 3 && line.find(kQuote, at) == std::string_view::npos) return std::nullopt;
    }
}

std::string_view Content(std::string_view line, const TField& field) {
    return line.substr(field.ContentBegin, field.ContentEnd - field.ContentBegin);
}

// A coordinate's content without the spaces around its number, which stay as they are.
void TrimSpaces(std::string_view line, std::size_t& begin, std::size_t& end) {
    while (begin < end && line[begin] == ' ') ++begin;
    while (end > begin && line[end - 1] == ' ') --end;
}

std::size_t ContentStart(std::string_view line, bool firstLine) {
    return firstLine && line.starts_with(Utf8ByteOrderMark) ? Utf8ByteOrderMark.size() : 0;
}

// Nothing but separators and spaces: a row the spreadsheet left empty.
bool IsEmptyRow(std::string_view line, std::size_t start, char separator) {
    for (std::size_t i = start; i < line.size(); ++i)
        if (line[i] != ' ' && line[i] != separator) return false;
    return true;
}

// Whether line, read with separator, is a point: x and y are numbers.
bool ReadsAsPoint(std::string_view line, bool firstLine, char separator) {
    TSpreadsheetForm form;
    form.Separator = separator;
    TSpreadsheetLine parsed;
    return !ParseSpreadsheetLine(line, firstLine, form, parsed) && !parsed.Copied;
}

// Whether line 1 is a header with separator: it has the three columns, and neither its
// x nor its y is a number.
bool IsHeader(std::string_view line, char separator) {
    const std::size_t start = ContentStart(line, true);
    if (IsEmptyRow(line, start, separator)) return false;
    TFirstFields fields;
    if (ReadFields(line, start, separator, fields) || fields.Count < kYColumn) return false;
    const auto number = [&](std::size_t column) {
        return fields.Count >= column && ConvertCoordinate(Content(line, fields.Fields[column - 1])).has_value();
    };
    return !number(kXColumn) && !number(kYColumn);
}

// The separator line holds more of; a semicolon when it holds as many tabs.
char MoreFrequentSeparator(std::string_view line) {
    const auto count = [line](char c) { return std::count(line.begin(), line.end(), c); };
    return count('\t') > count(';') ? '\t' : ';';
}

bool IsBlank(std::string_view line, bool firstLine) {
    const std::size_t start = ContentStart(line, firstLine);
    return IsEmptyRow(line, start, ';') && IsEmptyRow(line, start, '\t');
}

// The separator of the first line that is not a header.
char FindSeparator(std::span<const std::string_view> lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (IsBlank(lines[i], i == 0)) continue;
        for (const char separator : {';', '\t'})
            if (ReadsAsPoint(lines[i], i == 0, separator)) return separator;
        // Line 1 that is no point may be the header: the next line tells.
        if (i > 0 || lines.size() == 1) return MoreFrequentSeparator(lines[i]);
    }
    return lines.empty() ? ';' : MoreFrequentSeparator(lines[0]);
}

}  // namespace

std::string ListResultFileName(const TDirectionProfile& profile, TListKind form) {
    const std::string_view name = profile.ResultFileName;
    if (form == TListKind::PointList) return std::string(name);
    return std::string(name.substr(0, name.rfind('.'))) + ".csv";
}

std::string SpreadsheetFormText(const TSpreadsheetForm& form) {
    std::string text = form.Separator == '\t' ? "tabulatory" : "średniki";
    text += form.DecimalMark == ',' ? ", przecinek dziesiętny" : ", kropka dziesiętna";
    text += form.Header ? ", wiersz nagłówka" : ", bez wiersza nagłówka";
    if (form.ByteOrderMark) text += ", znacznik BOM";
    return text;
}

TSpreadsheetForm FindSpreadsheetForm(std::span<const std::string_view> firstLines, bool crLf) {
    TSpreadsheetForm form;
    form.LineEnd = crLf ? "\r\n" : "\n";
    form.ByteOrderMark = !firstLines.empty() && firstLines[0].starts_with(Utf8ByteOrderMark);
    form.Separator = FindSeparator(firstLines);
    form.Header = !firstLines.empty() && IsHeader(firstLines[0], form.Separator);
    form.DecimalMark = form.Separator == ';' ? ',' : '.';
    TSpreadsheetLine parsed;
    for (std::size_t i = 0; i < firstLines.size(); ++i) {
        const std::string_view line = firstLines[i];
        if (ParseSpreadsheetLine(line, i == 0, form, parsed) || parsed.Copied) continue;
        const std::string_view x = line.substr(parsed.XBegin, parsed.XEnd - parsed.XBegin);
        const std::string_view y = line.substr(parsed.YBegin, parsed.YEnd - parsed.YBegin);
        const auto holds = [&](char c) {
            return x.find(c) != std::string_view::npos || y.find(c) != std::string_view::npos;
        };
        if (holds(',') || holds('.')) {
            form.DecimalMark = holds(',') ? ',' : '.';
            break;
        }
    }
    return form;
}

std::optional<TSpreadsheetRefusal> ParseSpreadsheetLine(std::string_view line, bool firstLine,
                                                        const TSpreadsheetForm& form, TSpreadsheetLine& into) {
    const std::size_t start = ContentStart(line, firstLine);
    into.Copied = (firstLine && form.Header) || IsEmptyRow(line, start, form.Separator);
    TFirstFields fields;
    if (std::optional<TSpreadsheetRefusal> refusal = ReadFields(line, start, form.Separator, fields))
        return refusal;
    if (into.Copied) return std::nullopt;
    if (fields.Count < kYColumn)
        return TSpreadsheetRefusal{TSpreadsheetFault::MissingColumn, fields.Count + 1, KeptText(line.substr(start))};
    const TField& number = fields.Fields[kNumberColumn - 1];
    const TField& x = fields.Fields[kXColumn - 1];
    const TField& y = fields.Fields[kYColumn - 1];
    const std::optional<double> xValue = ConvertCoordinate(Content(line, x));
    if (!xValue)
        return TSpreadsheetRefusal{TSpreadsheetFault::NotANumber, kXColumn,
                                   KeptText(line.substr(x.Begin, x.End - x.Begin))};
    const std::optional<double> yValue = ConvertCoordinate(Content(line, y));
    if (!yValue)
        return TSpreadsheetRefusal{TSpreadsheetFault::NotANumber, kYColumn,
                                   KeptText(line.substr(y.Begin, y.End - y.Begin))};
    into.NumberText = Content(line, number);
    into.XBegin = x.ContentBegin;
    into.XEnd = x.ContentEnd;
    TrimSpaces(line, into.XBegin, into.XEnd);
    into.YBegin = y.ContentBegin;
    into.YEnd = y.ContentEnd;
    TrimSpaces(line, into.YBegin, into.YEnd);
    into.X = *xValue;
    into.Y = *yValue;
    return std::nullopt;
}

TSpreadsheetParts SpreadsheetParts(std::string_view line, const TSpreadsheetLine& parsed) {
    return {line.substr(0, parsed.XBegin), line.substr(parsed.XEnd, parsed.YBegin - parsed.XEnd),
            line.substr(parsed.YEnd)};
}

namespace {

template <class Out>
void PutSpreadsheetResultLine(Out& out, const TSpreadsheetForm& form, const TSpreadsheetParts& parts, double x,
                              double y) {
    out += parts.BeforeX;
    AppendPlainCoordinate(out, x, form.DecimalMark);
    out += parts.BetweenXAndY;
    AppendPlainCoordinate(out, y, form.DecimalMark);
    out += parts.AfterY;
    out += form.LineEnd;
}

}  // namespace

void AppendSpreadsheetResultLine(std::string& out, const TSpreadsheetForm& form, const TSpreadsheetParts& parts,
                                 double x, double y) {
    PutSpreadsheetResultLine(out, form, parts, x, y);
}

void AppendSpreadsheetResultLine(TFixedText& out, const TSpreadsheetForm& form, const TSpreadsheetParts& parts,
                                 double x, double y) {
    PutSpreadsheetResultLine(out, form, parts, x, y);
}

}  // namespace transformacja
