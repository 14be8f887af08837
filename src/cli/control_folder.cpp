/*
 * Picks the folder a command takes its control files from and words the message when they are
 * missing. ChooseControlFolder tries the candidates in order, and AlsoSought derives from its
 * result which second folder deserves a mention. TControlFolderDialogs wraps the run's dialogs and
 * adds that folder to the closing detail, passing everything else through unchanged.
 */
#include "cli/control_folder.h"

#include <algorithm>

#include "files/control_file.h"
#include "platform/file_error.h"
#include "platform/paths.h"

namespace transformacja {

namespace {

// dir without its last part ("/usr/local" of "/usr/local/bin"); a root stays.
std::string ParentDir(const std::string& dir) {
    // Trailing separators go, except in "/" and after a colon: "C:" without its separator would
    // mean the drive's current directory.
    std::string parent = DirectoryPart(dir);
    while (parent.size() > 1 && IsPathSeparator(parent.back()) && parent[parent.size() - 2] != ':') parent.pop_back();
    return parent.empty() ? dir : parent;
}

bool HoldsOneOf(const std::string& dir, std::span<const TDirectionProfile* const> profiles) {
    return !dir.empty() && std::any_of(profiles.begin(), profiles.end(),
                                       [&](const TDirectionProfile* p) { return MayHoldControlFile(dir, *p); });
}

}  // namespace

bool MayHoldControlFile(const std::string& dir, const TDirectionProfile& profile) {
    try {
        return ControlFileExists(dir, profile);
    } catch (const TFileError&) {
        // A failed lookup counts as a hit, so an unsearchable current directory is not silently
        // passed over for the installed one.
        return true;
    }
}

std::string InstalledControlDir() {
    std::string_view configured = TRANSFORMACJA_INSTALLED_CONTROL_DIR;
    if (!configured.empty() && (configured.front() == '/' || configured.find(':') != std::string_view::npos))
        return std::string(configured);
    std::optional<std::string> dir = ProgramDirectory();
    if (!dir) return {};
    // "../share/transformacja": each leading ".." climbs one folder, the rest is joined.
    while (configured.substr(0, 3) == "../") {
        *dir = ParentDir(*dir);
        // With the program in /usr/local/bin, "../share/transformacja" moves dir to /usr/local and
        // leaves "share/transformacja" to be joined.
        configured.remove_prefix(3);
    }
    if (configured.empty() || configured == ".") return *dir;
    std::string relative(configured);
    if constexpr (PathSeparator != '/') std::replace(relative.begin(), relative.end(), '/', PathSeparator);
    return JoinPath(*dir, relative);
}

TControlFolder ChooseControlFolder(const std::optional<std::string>& given,
                                   std::span<const TDirectionProfile* const> profiles) {
    if (given) return {*given, false};
    const std::string current = StartDirectory().value_or(std::string());
    if (HoldsOneOf(current, profiles)) return {current, false};
    const std::string installed = InstalledControlDir();
    // An installed folder equal to the current one was searched just above, and must not be
    // announced as a fallback.
    if (installed != current && HoldsOneOf(installed, profiles)) return {installed, true};
    return {current, false};
}

std::optional<std::string> AlsoSought(const std::optional<std::string>& given, const TControlFolder& folder) {
    // Installed is set only when the fallback was taken, so there is no further folder to name.
    if (given || folder.Installed) return std::nullopt;
    const std::string installed = InstalledControlDir();
    if (installed.empty() || installed == folder.Dir || !DirectoryExists(installed)) return std::nullopt;
    return installed;
}

}  // namespace transformacja

namespace transformacja {

std::string AlsoSoughtText(const std::string& dir) { return " (szukano też w folderze instalacji " + dir + ")"; }

// dialogs and profile are kept as references and must outlive this object.
TControlFolderDialogs::TControlFolderDialogs(IUserDialogs& dialogs, const TDirectionProfile& profile,
                                             std::optional<std::string> alsoSought)
    : dialogs_(dialogs), profile_(profile), alsoSought_(std::move(alsoSought)) {}

void TControlFolderDialogs::ShowMessageBox(const std::string& text) { dialogs_.ShowMessageBox(text); }

void TControlFolderDialogs::ShowClosingBox(const std::string& text, const TEndingDetail& detail) {
    // alsoSought_ may be set even though the first folder held the file when it was chosen. The
    // other folder is therefore looked at again here, and named only if the file is absent there
    // too.
    if (!alsoSought_ || text != profile_.Texts.MsgNoControlFile || MayHoldControlFile(*alsoSought_, profile_)) {
        dialogs_.ShowClosingBox(text, detail);
        return;
    }
    TEndingDetail named = detail;
    named.Text += AlsoSoughtText(*alsoSought_);
    dialogs_.ShowClosingBox(text, named);
}

std::optional<std::string> TControlFolderDialogs::ChooseInputFile() { return dialogs_.ChooseInputFile(); }

void TControlFolderDialogs::ShowProgress(std::uint64_t bytesRead, std::uint64_t totalBytes) {
    dialogs_.ShowProgress(bytesRead, totalBytes);
}

}  // namespace transformacja
