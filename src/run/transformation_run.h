#pragma once
// One conversion of a point list, from the choice of the file to the report of where
// the result is.

#include <string>

#include "files/spreadsheet_line.h"
#include "run/user_dialogs.h"
#include "transformation/direction_profile.h"

namespace transformacja {

enum class TRunOutcome {
    Converted,  // the whole input was converted; the result message was shown
    Refused,    // the run ended with another message of the profile
    Stopped,    // a stop was asked for (platform/run_stop.h); the result name kept what it held
};

// Converts one point list in the profile's direction with the control file found in
// baseDir (empty when the start directory could not be told: then no control file is
// found), talking to the user only through dialogs. The run ends with
// dialogs.ShowClosingBox: the profile's message and where and why it ended. The result
// file is complete on disk and closed before the closing message is shown. File-system
// failures are raised as TFileError, located at the file and step that failed
// (FileFailureDetail tells them), after every file of the run has been closed; the
// input file is never changed. threads = 0 uses every core; the result bytes do not
// depend on it. A spreadsheet's list (form) is written in its own form to
// ListResultFileName, "wynik_2000.csv", which it must not be itself.
// A stop asked for while the run opens, reads, converts or writes (RequestRunStop, with
// the run's thread marked by TRunThreadMark) ends it with "Przerwano; wynik_2000.txt bez
// zmian": every file closed, the result's temporary file removed, its name as it was.
TRunOutcome RunTransformation(const TDirectionProfile& profile, const std::string& baseDir,
                              IUserDialogs& dialogs, unsigned threads = 0,
                              TListKind form = TListKind::PointList);

// The same run as a filter: the point list from the standard input, the result lines to
// the standard output, byte for byte what RunTransformation writes to a result file; no
// file is chosen and no result file is made. Both streams are named "-" in the messages
// and details ("Wynik w pliku :-").
TRunOutcome RunFilter(const TDirectionProfile& profile, const std::string& baseDir, IUserDialogs& dialogs,
                      unsigned threads = 0, TListKind form = TListKind::PointList);

}  // namespace transformacja
