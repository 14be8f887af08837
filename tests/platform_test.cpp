// The system layer's plain text work, the same on every system: the Windows command
// line split into arguments, the parts of a path by either system's rules, what a
// path's length or a failed lookup tells. A file that takes a name only whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/replacing_file.h"
#include "test_support.h"

namespace transformacja {
namespace {

TEST(CommandLine, SplitAsTheWindowsRuntimeSplitsIt) {
    struct TCase {
        const wchar_t* line;
        std::vector<std::wstring> arguments;
    } cases[] = {
        {L"cli.exe 1965-2000 punkty.txt", {L"cli.exe", L"1965-2000", L"punkty.txt"}},
        {L"\"C:\\Program Files\\t\\cli.exe\" a", {L"C:\\Program Files\\t\\cli.exe", L"a"}},
        {L"cli.exe  \t 2000-1965\t\"C:\\pomiary łąka\\p 1.txt\"  ", {L"cli.exe", L"2000-1965", L"C:\\pomiary łąka\\p 1.txt"}},
        {L"cli.exe C:\\dane\\ \"C:\\dane\\\\\" x", {L"cli.exe", L"C:\\dane\\", L"C:\\dane\\", L"x"}},
        {L"cli.exe a\\\"b \"c\"\"d\" e\"f g\"h", {L"cli.exe", L"a\"b", L"c\"d ef", L"gh"}},
        {L"cli.exe \"a b\"\"c d\"", {L"cli.exe", L"a b\"c", L"d"}},
        {L"x a\\\\\\b \"\"\"\"\"\" \"\"\"", {L"x", L"a\\\\\\b", L"\"\"", L"\""}},
        {L"cli.exe \"\" -", {L"cli.exe", L"", L"-"}},
        {L"cli.exe", {L"cli.exe"}},
        {L"", {L""}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.line)));
        EXPECT_EQ(SplitCommandLine(c.line), c.arguments);
    }
}

TEST(PathParts, ByEitherSystemsRules) {
    constexpr TPathRules P = TPathRules::Posix, W = TPathRules::Windows;
    struct TCase {
        TPathRules rules;
        const char* path;
        const char* directory;
        const char* name;
        bool stream;  // names a file's stream, refused as a list and as a result
    } cases[] = {
        {P, "/dane/punkty.txt", "/dane/", "punkty.txt", false},
        {P, "/dane/punkty.txt:ukryty", "/dane/", "punkty.txt:ukryty", false},  // a colon is a letter
        {P, "C:\\dane\\punkty.txt", "", "C:\\dane\\punkty.txt", false},
        {W, "C:\\dane\\punkty.txt", "C:\\dane\\", "punkty.txt", false},
        {W, "C:/dane\\punkty.txt", "C:/dane\\", "punkty.txt", false},
        {W, "C:punkty.txt", "C:", "punkty.txt", false},
        {W, "\\\\?\\C:\\dane\\punkty.txt", "\\\\?\\C:\\dane\\", "punkty.txt", false},
        {W, "\\\\?\\UNC\\serwer\\udział\\punkty.txt", "\\\\?\\UNC\\serwer\\udział\\", "punkty.txt", false},
        {W, "\\\\serwer\\udział\\punkty.txt", "\\\\serwer\\udział\\", "punkty.txt", false},
        // A colon past the drive's is no separator: the result beside such a list never
        // becomes a stream of it.
        {W, "C:\\dane\\punkty.txt:ukryty", "C:\\dane\\", "punkty.txt:ukryty", true},
        {W, "punkty.txt:ukryty", "", "punkty.txt:ukryty", true},
        {W, "C:\\dane\\punkty.txt::$DATA", "C:\\dane\\", "punkty.txt::$DATA", true},
        {W, "C:punkty.txt:ukryty", "C:", "punkty.txt:ukryty", true},
        {W, "C:\\dane:x\\punkty.txt", "C:\\dane:x\\", "punkty.txt", true},
        {W, "1:\\dane\\punkty.txt", "1:\\dane\\", "punkty.txt", true},  // no drive letter
        {W, "punkty.txt", "", "punkty.txt", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.rules == P ? "POSIX " : "Windows ") + c.path);
        EXPECT_EQ(DirectoryPart(c.path, c.rules), c.directory);
        EXPECT_EQ(FileNamePart(c.path, c.rules), c.name);
        EXPECT_EQ(NamesFileStream(c.path, c.rules), c.stream);
    }
}

TEST(PathParts, LengthTheSystemOpens) {
    std::string deep = "/Pomiary";
    while (deep.size() < 5000) deep += "/Zgłoszenie GKN.6640.1234.2024 – Gmina Łąka";
    const std::string longName = "/dane/" + std::string(254, 'p') + "ół";  // 258 bytes, 256 letters
    struct TCase {
        TPathRules rules;
        std::string path;
        std::optional<std::string> fault;
    } cases[] = {
        {TPathRules::Posix, deep.substr(0, 4095), std::nullopt},
        {TPathRules::Posix, deep.substr(0, 4095) + "x",
         "ścieżka ma 4096 bajtów, system przyjmuje najwyżej 4095"},
        {TPathRules::Windows, deep, std::nullopt},  // the long form takes 32763 units
        {TPathRules::Posix, "/dane/" + std::string(255, 'p'), std::nullopt},
        {TPathRules::Posix, longName, "nazwa „pppppppppppppppppppp…” ma 258 bajtów, system przyjmuje najwyżej 255"},
        {TPathRules::Windows, longName, "nazwa „pppppppppppppppppppp…” ma 256 znaków, system przyjmuje najwyżej 255"},
        {TPathRules::Windows, "C:\\" + std::string(18, 'p') + "łąka" + std::string(300, 'p'),
         "nazwa „ppppppppppppppppppł…” ma 322 znaków, system przyjmuje najwyżej 255"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.path.size());
        EXPECT_EQ(PathLengthFault(c.path, c.rules), c.fault);
    }
    // The failure of such a path says why.
    EXPECT_EQ(TFileError(InvalidFilenameCode, deep + "/x").Reason(), *PathLengthFault(deep + "/x"));
    EXPECT_EQ(TFileError(InvalidFilenameCode, "/dane/x").Reason(), "");
}

// A lookup that fails for lack of rights (a folder on the way without its search
// permission) tells nothing of the file; any other failure, that there is none.
TEST(PathParts, FailedLookupTellsAbsentFromUnreachable) {
#ifdef _WIN32
    const std::pair<unsigned long, TPathState> cases[] = {
        {5, TPathState::Unreachable}, {2, TPathState::Absent}, {3, TPathState::Absent}, {123, TPathState::Absent}};
#else
    const std::pair<unsigned long, TPathState> cases[] = {{EACCES, TPathState::Unreachable},
                                                          {EPERM, TPathState::Unreachable},
                                                          {ENOENT, TPathState::Absent},
                                                          {ENOTDIR, TPathState::Absent},
                                                          {ELOOP, TPathState::Absent},
                                                          {ENAMETOOLONG, TPathState::Absent}};
#endif
    for (const auto& [code, state] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(PathStateOfLookupFailure(code), state);
    }
}

std::vector<std::string> EntriesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The name holds what it held until the commit, and the new content after it; a file
// never committed, destroyed or with its program ended at once (as a kill ends it),
// leaves nothing in the folder.
TEST(ReplacingFile, TakesTheNameOnlyWhole) {
    fixtures::TTempDir dir;
    const std::string name = dir / "mapa.svg";
    fixtures::WriteFile(name, "earlier");
    const std::vector<std::string> before = EntriesOf(dir.Path());
    {
        TReplacingFile discarded(name);
        discarded.WriteAll("new", 3);
        EXPECT_EQ(fixtures::ReadFile(name), "earlier");
    }
    EXPECT_EQ(EntriesOf(dir.Path()), before);
    // Where the death test's child runs the test again from its start (Windows), it
    // works in the folder of the parent, named in the environment.
    constexpr const char* kKilledFolder = "TRANSFORMACJA_TEST_KILLED_FOLDER";
    const char* inherited = std::getenv(kKilledFolder);
    const std::string killedFolder = inherited != nullptr ? std::string(inherited) : dir / "killed";
    if (inherited == nullptr) {
        std::filesystem::create_directory(killedFolder);
        fixtures::WriteFile(killedFolder + "/mapa.svg", "earlier");
#ifdef _WIN32
        _putenv_s(kKilledFolder, killedFolder.c_str());
#else
        setenv(kKilledFolder, killedFolder.c_str(), 1);
#endif
    }
    EXPECT_EXIT(
        {
            TReplacingFile killed(killedFolder + "/mapa.svg");
            killed.WriteAll("new", 3);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(fixtures::ReadFile(killedFolder + "/mapa.svg"), "earlier");
    EXPECT_EQ(EntriesOf(killedFolder), std::vector<std::string>{"mapa.svg"});
    std::filesystem::remove_all(killedFolder);

    const std::string longest(250, 'm');  // the hidden name is no longer than a name may be
    for (const std::string& path : {name, dir / "nowa.svg", dir / longest}) {
        SCOPED_TRACE(path);
        TReplacingFile replacing(path);
        replacing.WriteAll("whole", 5);
        replacing.Commit();
        EXPECT_EQ(fixtures::ReadFile(path), "whole");
    }
    EXPECT_EQ(EntriesOf(dir.Path()), (std::vector<std::string>{"mapa.svg", longest, "nowa.svg"}));

    std::filesystem::create_directory(dir / "folder.svg");
    try {
        TReplacingFile folder(dir / "folder.svg");
        ADD_FAILURE() << "a folder's name taken";
    } catch (const TFileError& e) {
        EXPECT_EQ(e.Code(), AccessDeniedCode);
        EXPECT_EQ(e.Path(), dir / "folder.svg");
    }
}

}  // namespace
}  // namespace transformacja
