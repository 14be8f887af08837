#include "cli/control_check_command.h"

#include <cstdio>

#include "check/check_output.h"
#include "check/control_check.h"
#include "check/correction_map.h"
#include "cli/console_dialogs.h"
#include "cli/exit_status.h"
#include "platform/console.h"
#include "platform/file_error.h"
#include "platform/paths.h"

namespace transformacja {

namespace {

// Writes the map to path ("-": standard output); false, with the failure said on
// standard error, when it could not be written.
bool WriteMap(const std::string& path, const std::string& baseDir, const std::string& svg) {
    const bool toStandardOutput = path == "-";
    const std::string shown = toStandardOutput ? path : AbsolutePath(path);
    std::string failure;
    if (toStandardOutput) {
        if (const int error = PrintText(stdout, svg); error != 0)
            failure = FileErrorFromSystemCode(TSystemErrorCode(static_cast<unsigned long>(error)), path).what();
    } else {
        try {
            WriteCheckOutput(shown, baseDir, svg);
        } catch (const TFileError& e) {
            failure = e.what();
        }
    }
    if (failure.empty()) return true;
    // The map is the file concerned, whichever file the system failed on (a control
    // file compared with it, say).
    std::fprintf(stderr, "%s\n", ErrorBoxText(failure).c_str());
    WriteConsoleText(stderr, EscapedControlBytes(shown) + ": mapa nie została zapisana\n");
    return false;
}

int ExitStatusOf(TCheckVerdict verdict) {
    switch (verdict) {
        case TCheckVerdict::Sound:
            return ExitCheckSound;
        case TCheckVerdict::NeedsLook:
            return ExitCheckNeedsLook;
        case TCheckVerdict::Unusable:
            break;
    }
    return ExitCheckRefused;
}

}  // namespace

int RunControlCheck(const std::string& baseDir, const std::string& mapPath, unsigned threads) {
    const TControlCheck check = CheckControlFiles(baseDir, threads);
    // With the map on standard output, the report goes to standard error, as a filter's
    // messages do.
    std::FILE* reportStream = mapPath == "-" ? stderr : stdout;
    int status = ExitStatusOf(Verdict(check));
    // A report that did not reach its reader is no finding of any kind.
    if (const int error = PrintText(reportStream, ControlCheckReport(check)); error != 0) {
        SayNotWritten("report", error);
        status = ExitCheckRefused;
    }
    if (!mapPath.empty() && !WriteMap(mapPath, baseDir, CorrectionMapSvg(check))) status = ExitCheckRefused;
    return status;
}

}  // namespace transformacja
