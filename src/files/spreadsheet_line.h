#pragma once
// One line of a point list saved by a spreadsheet ("CSV"): fields separated by
// semicolons or by tabs, one kind a file, each optionally between double quotes (a
// quoted field may hold the separator, "" stands for a quote, and it ends on its own
// line); columns number, x, y, then any others. The line's result is the line itself
// with x and y replaced by their images, every other byte as it stood.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/result_line.h"
#include "transformation/direction_profile.h"

namespace transformacja {

// How a list is written: a point list of the program's own ("nr x y tekst"), or a
// spreadsheet's list.
enum class TListKind { PointList, Spreadsheet };

// The result file's name of the profile for a list of the form: ResultFileName, and for a
// spreadsheet the same name ending in .csv ("wynik_2000.csv").
std::string ListResultFileName(const TDirectionProfile& profile, TListKind form);

// What a spreadsheet list's first lines tell of the whole file.
struct TSpreadsheetForm {
    char Separator = ';';       // ';' or '\t'
    char DecimalMark = ',';     // written in the result's coordinates: ',' or '.'
    bool Header = false;        // line 1 is a header row, copied as it stands
    bool ByteOrderMark = false; // line 1 begins with the UTF-8 mark, which stays there
    std::string_view LineEnd = "\r\n";  // of every result line: the first line's own
};

// The form as the closing message tells it: "średniki, przecinek dziesiętny, wiersz
// nagłówka".
std::string SpreadsheetFormText(const TSpreadsheetForm& form);

// The UTF-8 byte-order mark, which spreadsheets write at the start of a file.
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// The form of a list from its first lines, as read (without line ends; line 1 first):
// the separator of the first line that is not a header (the first that reads as a
// point with either separator, else the one it holds more of), whether line 1 is a
// header (neither its x nor its y is a number, so that a point with one bad
// coordinate is refused rather than taken for a header), the decimal mark of the first
// point line that writes one (else a comma with semicolons, a full stop with tabs),
// the mark, and crLf: whether line 1 ended with CR LF.
TSpreadsheetForm FindSpreadsheetForm(std::span<const std::string_view> firstLines, bool crLf);

// Why a spreadsheet line is refused.
enum class TSpreadsheetFault {
    MissingColumn,   // the line has fewer than three columns: Column is the first missing
    NotANumber,      // Column (x or y) holds no number
    OpenQuote,       // a quoted field of Column runs to the end of the line
    AfterQuote,      // Column has bytes after its closing quote
    CarriageReturn,  // the line holds a CR that is no line end (the reader dropped it)
};

// A refused line: what is wrong, in which column (from 1: number, x, y, then the
// others), and that field's bytes as written (the whole field, quotes and all, its first
// BadFieldTextBytes), or for a missing column the line's.
struct TSpreadsheetRefusal {
    TSpreadsheetFault Fault = TSpreadsheetFault::NotANumber;
    std::size_t Column = 0;
    std::string Text;
};

// Where a line's parts lie, as offsets in it: the result is [0, XBegin), x,
// [XEnd, YBegin), y, [YEnd, end of line); the fields' contents exclude their quotes.
// Copied: a header row or an empty one (nothing but separators and spaces), which
// goes into the result as it stands and is no point.
struct TSpreadsheetLine {
    bool Copied = false;
    std::size_t XBegin = 0, XEnd = 0, YBegin = 0, YEnd = 0;
    std::string_view NumberText;  // the number's content, inside its quotes
    double X = 0.0, Y = 0.0;
};

// Reads one line (without its line end) of a list of the form; firstLine: it is line 1,
// which may begin with the byte-order mark and be the header. The coordinates are read
// as a point list's are (a full stop or a comma as the decimal mark, spaces around).
std::optional<TSpreadsheetRefusal> ParseSpreadsheetLine(std::string_view line, bool firstLine,
                                                        const TSpreadsheetForm& form, TSpreadsheetLine& into);

// The bytes of a point line's result around its coordinates, as they stand in the line.
struct TSpreadsheetParts {
    std::string_view BeforeX, BetweenXAndY, AfterY;
};

// The parts of a point line as parsed.
TSpreadsheetParts SpreadsheetParts(std::string_view line, const TSpreadsheetLine& parsed);

// Appends a point line's result: its parts with the images x and y between them, each
// rounded to three decimals as a point list's result is and written with the form's
// decimal mark and no padding, then the form's line end.
void AppendSpreadsheetResultLine(std::string& out, const TSpreadsheetForm& form, const TSpreadsheetParts& parts,
                                 double x, double y);
void AppendSpreadsheetResultLine(TFixedText& out, const TSpreadsheetForm& form, const TSpreadsheetParts& parts,
                                 double x, double y);

}  // namespace transformacja
