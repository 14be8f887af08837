#pragma once
// What the suites that run the command-line program share (NEEDS_CLI in
// CMakeLists.txt): its path, its exit statuses, a run of it, and a fixture with both
// control files in a start folder and a folder for point lists.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/exit_status.h"
#include "platform/paths.h"
#include "test_support.h"

namespace transformacja::fixtures {

// The transformacja-cli this suite was built with.
inline const std::string CliPath = TRANSFORMACJA_CLI_PATH;

// Runs transformacja-cli with args and waits for it.
inline TProcessResult RunCli(const std::vector<std::string>& args, const TProcessOptions& options,
                             const TProcessStreams& streams = {}) {
    return RunProcess(CliPath, args, options, streams);
}

// What the detail of a missing control file adds for the installed folder, sought too.
// On Windows that folder is the program's own, build-windows/bin/, where the suites lie
// too; a Linux build tree has none (../share/transformacja), so nothing is sought there.
inline std::string AlsoSoughtInstalled() {
#ifdef _WIN32
    return " (szukano też w folderze instalacji " + ProgramDirectory().value_or("") + ")";
#else
    return "";
#endif
}

// base holds both control files (WriteControlFiles), lists the point lists of a case.
class TCliTest : public ::testing::Test {
protected:
    void SetUp() override { WriteControlFiles(base.Path().string()); }

    // Runs transformacja-cli with args from cwd (base when empty), with environment set
    // on top of ours and RLIMIT_FSIZE fileSizeLimit (-1: none).
    TProcessResult Cli(const std::vector<std::string>& args, const std::string& cwd = "",
                       std::vector<std::pair<std::string, std::string>> environment = {},
                       long fileSizeLimit = -1, const TProcessStreams& streams = {}) const {
        return RunCli(args, {cwd.empty() ? base.Path().string() : cwd, std::move(environment), fileSizeLimit},
                      streams);
    }

    TTempDir base;
    TTempDir lists;
};

}  // namespace transformacja::fixtures
