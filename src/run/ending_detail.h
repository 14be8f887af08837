#pragma once
// Where and why a run ended, beside the profile's message, which stays as it is: the
// line and field of a refused line, the path sought for a control file, the file and
// step of a file failure, the points converted. Built where the facts are known; the
// front ends only present it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/point_line.h"
#include "files/spreadsheet_line.h"
#include "platform/file_error.h"
#include "transformation/direction_profile.h"

namespace transformacja {

struct TEndingDetail {
    std::string File;        // the file it concerns ("-" for a standard stream); empty for none
    std::uint64_t Line = 0;  // the line of File it concerns, from 1 (lines end at LF); 0 for none
    std::string Text;        // what happened there, Polish, UTF-8; the file's own bytes where
                             // its text is quoted. Empty when there is nothing to add.
};

// The detail in the form compilers and grep use: "FILE:LINE: text", "FILE: text", or
// the text alone when it concerns no file.
std::string DetailLine(const TEndingDetail& detail);

// bytes with each control byte and DEL written as \xnn (a line feed as \x0a), so that
// they stay on one line and never reach a terminal as an escape sequence.
std::string EscapedControlBytes(std::string_view bytes);

// A field's bytes as a box or the detail shows them: cut after 60 bytes with "…"
// (never inside a UTF-8 character), control bytes and DEL written as \xnn, so that no
// text of a list takes much room in a message, nor reaches a terminal as an escape
// sequence.
std::string ShortFieldText(std::string_view bytes);

// ShortFieldText between „ and ”, as the detail quotes a field.
std::string QuotedFieldText(std::string_view bytes);

// The line of file at line that ParsePointLine refused as bad: its field and text, or,
// for a tab-separated or UTF-16 line, what the list needs instead. droppedCarriageReturns
// are where the reader dropped lone CRs from that line (offsets, in order), shown in the
// quoted field where they stood, as \x0d.
TEndingDetail BadNumberDetail(const BadNumber& bad, const std::string& file, std::uint64_t line,
                              std::span<const std::size_t> droppedCarriageReturns = {});

// The line of a spreadsheet list (fields separated by separator) that
// ParseSpreadsheetLine refused: the column and its text as written, or what is wrong.
TEndingDetail SpreadsheetRefusalDetail(const TSpreadsheetRefusal& refusal, char separator, const std::string& file,
                                       std::uint64_t line);

// The line of file at line whose text is longer than limitBytes, the longest read.
TEndingDetail LineTooLongDetail(const std::string& file, std::uint64_t line, std::size_t limitBytes);

// The line whose easting y fails the profile's system test.
TEndingDetail WrongSystemDetail(const TDirectionProfile& profile, double y, const std::string& file,
                                std::uint64_t line);

// The line whose point (x, y) lies outside the profile's box: the first coordinate
// outside, its value and the bound it passes.
TEndingDetail OutsideDetail(const TDirectionProfile& profile, double x, double y, const std::string& file,
                            std::uint64_t line);

// The control file sought in baseDir (empty: the start directory is unknown).
TEndingDetail NoControlFileDetail(const TDirectionProfile& profile, const std::string& baseDir);

// The result file of the profile chosen as its input.
TEndingDetail OwnResultChosenDetail(const std::string& chosen);

// A run stopped before its end: the result at resultPath (its name alone when no list
// was chosen yet) holds what it held before the run.
TEndingDetail StoppedDetail(const std::string& resultPath);
// A filter stopped before its end: the lines written before are all the stream has.
TEndingDetail StoppedStreamDetail();

// The closing message's detail: how many points went into the result, of a spreadsheet
// list the form found, and, when the list held lone CRs (loneCarriageReturns, which end
// no line), that it did, since a list whose lines end in CR alone converts as one line.
TEndingDetail ConvertedDetail(const std::string& resultPath, std::uint64_t points,
                              const std::optional<TSpreadsheetForm>& spreadsheet = std::nullopt,
                              std::uint64_t loneCarriageReturns = 0);

// Which file failed (input, result, control file) and in which step; of a control
// file too short, the records it holds against those it needs; of a result that may not
// be created, that the folder cannot be written and what to do; the failure's own
// reason where it has one.
TEndingDetail FileFailureDetail(const TFileError& failure);

// The word of a Polish count: one for 1 ("punkt"), few for 2-4, 22-24, ... ("punkty"),
// many for the rest ("punktów").
std::string_view CountWord(std::uint64_t n, std::string_view one, std::string_view few, std::string_view many);

// A bound as the decimal it is, without trailing zeros ("5633489.168", "5489342").
std::string BoundText(TDecimalBound bound);

}  // namespace transformacja
