#pragma once
// The conversion of a whole point list, block by block, with the reading, converting
// and writing of neighbouring blocks overlapped:
//
//   step     helper threads       the run's thread
//   1        convert block 1      read block 2, then join the conversion of block 1
//   2        convert block 2      write block 1, read block 3, join the conversion
//   ...
//   last     convert block n      write block n-1, join, write block n
//
// A block's conversion is begun as soon as it is read, so a helper done with its part
// of block k goes on to block k + 1 without waiting for the others.
//
// A block ends at its size, at the end of the input, at a line that ends the run or at
// a failure to read; what reaches the result, and when a failure is raised, is exactly
// what a line-by-line conversion gives.

#include <cstdint>
#include <optional>
#include <string>

#include "files/point_list_reader.h"
#include "files/result_writer.h"
#include "files/spreadsheet_line.h"
#include "run/ending_detail.h"
#include "run/user_dialogs.h"
#include "transformation/direction_profile.h"
#include "transformation/point_transformation.h"

namespace transformacja {

// How the conversion of a list ended.
struct TConversionEnding {
    std::uint64_t PointsConverted = 0;   // result lines written
    std::uint64_t LoneCarriageReturns = 0;  // CRs of the list read that end no line
    std::optional<std::string> Refusal;  // the message of the line that ended the run
    TEndingDetail RefusalDetail;         // that line's number and why it was refused
    std::optional<TSpreadsheetForm> Spreadsheet;  // of a spreadsheet's list, the form found
};

// Converts every line of reader and writes its result line to writer, in input order,
// up to the first line that the profile refuses. A failure to read, or a point whose
// result is not a finite number ("Invalid numeric input", located at its line), is
// raised after every line before it has been written. dialogs.ShowProgress is called
// between blocks. threads = 0 uses every core. A spreadsheet's list is read and written
// in the form its first block shows (FindSpreadsheetForm).
TConversionEnding ConvertLines(const TDirectionProfile& profile, const TControlTable& table,
                               TPointListReader& reader, TResultWriter& writer, IUserDialogs& dialogs,
                               unsigned threads, TListKind form = TListKind::PointList);

}  // namespace transformacja
