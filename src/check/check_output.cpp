#include "check/check_output.h"

#include "files/control_file.h"
#include "platform/file_error.h"
#include "platform/replacing_file.h"
#include "platform/system_file.h"

namespace transformacja {

namespace {

// Raises "I/O error 32" when path names the profile's control file (through a link or
// a second name too).
void RefuseControlFile(const std::string& path, const std::string& baseDir, const TDirectionProfile& profile) {
    if (!ControlFileExists(baseDir, profile)) return;
    const TSystemFile control = OpenControlFile(baseDir, profile);
    if (control.IsSameFile(path)) throw TFileError(SharingViolationCode, path);
}

}  // namespace

void WriteCheckOutput(const std::string& path, const std::string& baseDir, std::string_view bytes) {
    RefuseControlFile(path, baseDir, Profile1965To2000());
    RefuseControlFile(path, baseDir, Profile2000To1965());
    TReplacingFile out(path);
    out.WriteAll(bytes.data(), bytes.size());
    out.Commit();
}

}  // namespace transformacja
