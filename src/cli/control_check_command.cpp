#include "cli/control_check_command.h"

#include <cstdio>

#include "check/control_check.h"
#include "check/correction_map.h"
#include "cli/exit_status.h"
#include "platform/console.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/system_file.h"

namespace transformacja {

namespace {

// Raises "I/O error 32" when out is one of the control files: the map never takes
// their place.
void RefuseControlFile(const TSystemFile& out, const std::string& baseDir, const TDirectionProfile& profile) {
    if (!ControlFileExists(baseDir, profile)) return;
    const TSystemFile control = OpenControlFile(baseDir, profile);
    if (out.IsSameFile(control)) throw TFileError(SharingViolationCode, out.Path());
}

void WriteMap(const std::string& path, const std::string& baseDir, const std::string& svg) {
    TSystemFile out(path, TFileAccess::WriteExclusive);
    RefuseControlFile(out, baseDir, Profile1965To2000());
    RefuseControlFile(out, baseDir, Profile2000To1965());
    out.Truncate(0);
    out.WriteAll(svg.data(), svg.size());
    out.Sync();
    out.Close();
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

int RunControlCheck(const std::string& mapPath, unsigned threads) {
    const std::string baseDir = CurrentDirectory().value_or(std::string());
    const TControlCheck check = CheckControlFiles(baseDir, threads);
    WriteConsoleText(stdout, ControlCheckReport(check));
    std::fflush(stdout);
    if (!mapPath.empty()) {
        const std::string path = AbsolutePath(mapPath);
        try {
            WriteMap(path, baseDir, CorrectionMapSvg(check));
        } catch (const TFileError& e) {
            std::fprintf(stderr, "%s\n", ErrorBoxText(e.what()).c_str());
            WriteConsoleText(stderr, e.Path() + ": mapa nie została zapisana\n");
            return ExitCheckRefused;
        }
    }
    return ExitStatusOf(Verdict(check));
}

}  // namespace transformacja
