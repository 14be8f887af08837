#pragma once
// Where the command-line program takes the control files from: the folder given with
// --katalog, else the current directory when it holds the direction's file (as the
// window takes its start directory), else the installed folder when that holds it.

#include <optional>
#include <span>
#include <string>

#include "transformation/direction_profile.h"

namespace transformacja {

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

}  // namespace transformacja
