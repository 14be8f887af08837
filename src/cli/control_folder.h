#pragma once
// Where the command-line program takes the control files from: the folder given with
// --katalog, else the current directory when it holds the direction's file (as the
// window takes its start directory), else the installed folder when that holds it.

#include <optional>
#include <span>
#include <string>

#include "run/user_dialogs.h"
#include "transformation/direction_profile.h"

namespace transformacja {

// True when dir holds profile's control file, or may hold it: a folder that may not be
// searched is chosen all the same, and the run or the check says it cannot be reached.
bool MayHoldControlFile(const std::string& dir, const TDirectionProfile& profile);

// The folder the installation put the control files in, as the build configured it
// (TRANSFORMACJA_INSTALLED_CONTROL_DIR): an absolute folder as it stands (the Debian
// package's /etc/transformacja), a relative one taken from the program's own folder
// (../share/transformacja of an installation prefix; the program's folder itself on
// Windows). Empty when the program's folder cannot be told.
std::string InstalledControlDir();

// The folder chosen for the control files of profiles, and whether it is the
// installed one taken because the current directory holds none of them.
struct TControlFolder {
    std::string Dir;  // empty: the current directory could not be told and nothing else holds them
    bool Installed = false;
};

// given (--katalog) when there is one, as it stands; else the current directory when it
// holds a control file of one of profiles; else the installed folder when that holds
// one; else the current directory, where the run reports the file missing.
TControlFolder ChooseControlFolder(const std::optional<std::string>& given,
                                   std::span<const TDirectionProfile* const> profiles);

// The folder a control file was sought in besides folder.Dir, when none held it: the
// installed folder, when none was given and it is another folder that exists (a build
// tree has none). Nothing otherwise.
std::optional<std::string> AlsoSought(const std::optional<std::string>& given, const TControlFolder& folder);

// The text the detail of a control file missing from the folder sought first gets
// added, naming the other folder sought: " (szukano też w folderze instalacji DIR)".
std::string AlsoSoughtText(const std::string& dir);

// A run's dialogs, passed on to dialogs, with the closing detail of a missing control
// file naming alsoSought too (when there is one), so that its one line names every
// folder sought.
class TControlFolderDialogs : public IUserDialogs {
public:
    TControlFolderDialogs(IUserDialogs& dialogs, const TDirectionProfile& profile,
                          std::optional<std::string> alsoSought);
    void ShowMessageBox(const std::string& text) override;
    void ShowClosingBox(const std::string& text, const TEndingDetail& detail) override;
    std::optional<std::string> ChooseInputFile() override;
    void ShowProgress(std::uint64_t bytesRead, std::uint64_t totalBytes) override;

private:
    IUserDialogs& dialogs_;
    const TDirectionProfile& profile_;
    std::optional<std::string> alsoSought_;
};

}  // namespace transformacja
