// The command-line program end to end: arguments, messages, exit statuses and result
// bytes, run from directories with and without control files.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "files/point_line.h"

#include "cli_fixture.h"
#include "files/result_writer.h"
#include "platform/paths.h"
#include "transformacja_version.h"

namespace transformacja {
namespace {

using namespace fixtures;

class CliTest : public TCliTest {
protected:
    // A run from cwd under a Polish locale (decimal comma), which changes no byte, with
    // TRANSFORMACJA_THREADS set when threads is not empty; the usage in English
    // (LANGUAGE), as written in the source.
    TProcessResult Cli(const std::vector<std::string>& args, const std::string& cwd,
                       long fileSizeLimit = -1, const std::string& threads = "") {
        std::vector<std::pair<std::string, std::string>> environment{{"LC_ALL", "pl_PL.UTF-8"}, {"LANGUAGE", "en"}};
        if (!threads.empty()) environment.emplace_back("TRANSFORMACJA_THREADS", threads);
        return TCliTest::Cli(args, cwd, std::move(environment), fileSizeLimit);
    }
};

TEST_F(CliTest, ConvertsWithTheControlFilesOfTheCurrentDirectory) {
    WriteFile(lists / "p.txt", "12 5530000.00 4736000.00\r\n13 5520000,5 4740000 opis\n");
    // A relative FILE is made absolute against the current directory.
    std::filesystem::copy_file(lists / "p.txt", base / "rel.txt");
    TProcessResult r = Cli({"1965-2000", lists / "p.txt"}, base.Path().string());
    EXPECT_EQ(r.ExitStatus, ExitConverted);
    EXPECT_EQ(r.Out, lists / "p.txt" + "\nWynik w pliku :" + (lists / "wynik_2000.txt") + "\n");
    EXPECT_EQ(r.Err, lists / "wynik_2000.txt" + ": przeliczono 2 punkty\n");
    const std::string result = ReadFile(lists / "wynik_2000.txt");
    EXPECT_EQ(result.size(), 2 * (2 + 1 + 11 + 1 + 11 + 1 + 2) + 5);
    EXPECT_EQ(result.substr(0, 3), "12 ");
    EXPECT_EQ(result.substr(result.size() - 8), "  opis\r\n");

    r = Cli({"1965-2000", "rel.txt"}, base.Path().string());
    EXPECT_EQ(r.ExitStatus, ExitConverted);
    EXPECT_EQ(r.Out.substr(0, r.Out.find('\n')), base / "rel.txt");
    EXPECT_EQ(ReadFile(base / "wynik_2000.txt"), result);

    r = Cli({"2000-1965", lists / "wynik_2000.txt"}, base.Path().string());
    EXPECT_EQ(r.ExitStatus, ExitConverted);
    EXPECT_EQ(ReadFile(lists / "wynik_1965.txt").substr(0, 3), "12 ");
}

TEST_F(CliTest, ResultBytesDoNotDependOnTheThreadCount) {
    std::string content;
    // Appended piece by piece: GCC 12 warns of "P" + ... falsely (-Wrestrict).
    for (int i = 0; i < 6000; ++i) {
        content.append("P").append(std::to_string(i)).append(" ").append(std::to_string(5633500 + i * 11.0625));
        content.append(" ").append(std::to_string(8365900 + i * 9.03125)).append("\n");
    }
    WriteFile(lists / "p2000.txt", content);
    ASSERT_EQ(Cli({"2000-1965", lists / "p2000.txt"}, base.Path().string(), -1, "1").ExitStatus, ExitConverted);
    const std::string single = ReadFile(lists / "wynik_1965.txt");
    ASSERT_EQ(Cli({"2000-1965", lists / "p2000.txt"}, base.Path().string(), -1, "").ExitStatus, ExitConverted);
    EXPECT_EQ(ReadFile(lists / "wynik_1965.txt"), single);
    ASSERT_EQ(Cli({"2000-1965", lists / "p2000.txt"}, base.Path().string(), -1, "3").ExitStatus, ExitConverted);
    EXPECT_EQ(ReadFile(lists / "wynik_1965.txt"), single);
}

TEST_F(CliTest, ExitStatusesAndMessages) {
    WriteFile(lists / "bad.txt", "12 5530000.00 4736000.00\n12 5530000\n");
    WriteFile(lists / "wynik_1965.txt", "stays\n");
    WriteFile(lists / "tabs.txt", "1021\t5497832.04\t4736000\r\n");
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("12 5530000.00 4736000.00\r\n")) utf16 += std::string{c, '\0'};
    WriteFile(lists / "utf16.txt", utf16);
    struct TCase {
        const char* name;
        std::vector<std::string> args;
        bool inBase;  // run from the directory with control files
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        // Before the line that writes the result wynik_2000.txt checked below.
        {"a list pasted from a spreadsheet", {"1965-2000", lists / "tabs.txt"}, true, ExitRefused,
         lists / "tabs.txt" + "\nBłąd w pliku wejściowym. Sprawdź i spróbuj jeszcze raz\n",
         lists / "tabs.txt" + ":1: pola rozdzielone tabulatorami „1021\\x095497832.04\\x094736000”, "
                              "a potrzebne są spacje: nr x y tekst\n"},
        {"a list saved as UTF-16", {"1965-2000", lists / "utf16.txt"}, true, ExitRefused,
         lists / "utf16.txt" + "\nBłąd w pliku wejściowym. Sprawdź i spróbuj jeszcze raz\n",
         lists / "utf16.txt" + ":1: plik zapisany w UTF-16: zapisz go w kodowaniu UTF-8 albo Windows-1250\n"},
        {"bad second line", {"1965-2000", lists / "bad.txt"}, true, ExitRefused,
         lists / "bad.txt" + "\nBłąd w pliku wejściowym. Sprawdź i spróbuj jeszcze raz\n",
         lists / "bad.txt" + ":2: brak pola y\n"},
        {"no control files here", {"2000-1965", lists / "bad.txt"}, false, ExitRefused,
         "Plik sterujący dla układu 2000 nie istnieje!\n",
         lists / "dost20.bin" + ": brak pliku sterującego" + AlsoSoughtInstalled() + "\n"},
        {"own result name", {"2000-1965", lists / "wynik_1965.txt"}, true, ExitRefused,
         lists / "wynik_1965.txt" + "\nWybierz plik w układzie 2000 !\n",
         lists / "wynik_1965.txt" + ": to plik wynikowy tego kierunku transformacji\n"},
        {"missing file", {"1965-2000", lists / "missing.txt"}, true, ExitFileFailure, lists / "missing.txt" + "\n",
         "File not found.\n" + lists / "missing.txt" + ": plik wejściowy, błąd otwarcia\n"},
        // Wrong arguments: what is wrong, then the usage.
        {"unknown direction", {"1965-1992", lists / "bad.txt"}, true, ExitUsage, "",
         "transformacja-cli: unknown direction \"1965-1992\": 1965-2000 or 2000-1965\n"},
        {"file before the direction", {lists / "bad.txt", "1965-2000"}, true, ExitUsage, "",
         "transformacja-cli: unknown direction \"" + lists / "bad.txt" + "\": 1965-2000 or 2000-1965\n"},
        {"no arguments", {}, true, ExitUsage, "", "transformacja-cli: no direction and no FILE given\n"},
        {"missing file argument", {"1965-2000"}, true, ExitUsage, "", "transformacja-cli: no FILE given after 1965-2000\n"},
        {"empty file argument", {"2000-1965", ""}, true, ExitUsage, "", "transformacja-cli: FILE is empty\n"},
        {"too many arguments", {"1965-2000", "a", "b"}, true, ExitUsage, "",
         "transformacja-cli: one FILE only, and \"b\" follows it\n"},
        {"unknown option", {"--pomoc"}, true, ExitUsage, "", "transformacja-cli: unknown option \"--pomoc\"\n"},
        {"check with an unknown argument", {"sprawdz", "mapa.svg"}, true, ExitUsage, "",
         "transformacja-cli: unknown argument \"mapa.svg\" after sprawdz: --katalog DIR, --mapa FILE.svg\n"},
        {"check without its map file", {"sprawdz", "--mapa"}, true, ExitUsage, "",
         "transformacja-cli: no FILE.svg given after --mapa\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProcessResult r = Cli(c.args, c.inBase ? base.Path().string() : lists.Path().string());
        EXPECT_EQ(r.ExitStatus, c.status);
        EXPECT_EQ(r.Out, c.out);
        if (c.status == ExitUsage) {
            EXPECT_EQ(r.Err.rfind(c.err + "usage: transformacja-cli", 0), 0u) << r.Err;
        } else {
            EXPECT_EQ(r.Err, c.err);
        }
    }
    EXPECT_EQ(ReadFile(lists / "wynik_1965.txt"), "stays\n");
    // A refused run writes no result, not even the lines before its bad line.
    EXPECT_FALSE(std::filesystem::exists(lists / "wynik_2000.txt"));

    TProcessResult help = Cli({"--help"}, base.Path().string());
    EXPECT_EQ(help.ExitStatus, ExitConverted);
    EXPECT_EQ(help.Out.rfind("usage: transformacja-cli", 0), 0u);
    EXPECT_NE(help.Out.find("--version"), std::string::npos);
    EXPECT_NE(help.Out.find("Version " TRANSFORMACJA_VERSION "."), std::string::npos) << help.Out;
    // No console wraps it: at most 80 characters a line.
    for (std::size_t start = 0, end; (end = help.Out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string_view line = std::string_view(help.Out).substr(start, end - start);
        const auto characters = std::count_if(line.begin(), line.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        EXPECT_LE(characters, 80) << line;
    }

    TProcessResult version = Cli({"--version"}, base.Path().string());
    EXPECT_EQ(version.ExitStatus, ExitConverted);
    EXPECT_EQ(version.Out, "transformacja-cli " TRANSFORMACJA_VERSION "\n");
    EXPECT_EQ(version.Err, "");
}

TEST_F(CliTest, MessagesThatCannotBeWrittenAreAFileFailure) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no /dev/full";
#endif
    const std::string good = "12 5530000.00 4736000.00\n";
    const struct {
        const char* name;
        std::string content;
        std::string detail;
    } cases[] = {
        {"converted", good, lists / "wynik_2000.txt" + ": przeliczono 1 punkt\n"},
        {"refused at a line", good + "13 x 4736000\n", lists / "p.txt" + ":2: pole x „x” nie jest liczbą\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(lists / "p.txt", c.content);
        TProcessResult r = RunCli({"1965-2000", lists / "p.txt"}, {base.Path().string(), {}, -1},
                                      {"", "/dev/full"});
        EXPECT_EQ(r.ExitStatus, 2);
        EXPECT_EQ(r.Err, c.detail + "transformacja-cli: messages not written: Disk full.\n");
        EXPECT_EQ(ReadFile(lists / "p.txt"), c.content);
        EXPECT_EQ(ReadFile(lists / "wynik_2000.txt"),
                  fixtures::ExpectedResultLine(Profile1965To2000(), base.Path().string(), good.substr(0, good.size() - 1)));
    }
    // The usage and the version are no success either when they are not written.
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const TProcessResult r = RunCli({option}, {base.Path().string(), {}, -1}, {"", "/dev/full"});
        EXPECT_EQ(r.ExitStatus, ExitFileFailure);
        EXPECT_EQ(r.Err, std::string("transformacja-cli: ") + (option[2] == 'h' ? "usage" : "version") +
                             " not written: Disk full.\n");
    }
}

// Each detail of a point refused against a bound shows the value with the fewest
// digits that read back as the very double compared and show the comparison, in
// scientific notation far out of range; never the hundreds of digits of a 1e300.
TEST_F(CliTest, DetailsShowTheValueAsItWasCompared) {
    struct TCase {
        const char* direction;
        const char* line;
        const char* detail;
    } cases[] = {
        // The doubles of these texts lie just outside the exact bounds they are written as.
        {"2000-1965", "9 5633489.168 8395000", ":1: x 5633489.1679999996 < 5633489.168: poza obszarem powiatu"},
        {"2000-1965", "9 5701247.7438 8395000", ":1: x 5701247.7438000003 > 5701247.7438: poza obszarem powiatu"},
        {"2000-1965", "9 5650000 8420609.756", ":1: y 8420609.756 > 8420609.7559: poza obszarem powiatu"},
        {"1965-2000", "9 5489341.999 4736000", ":1: x 5489341.999 < 5489342: poza obszarem powiatu"},
        {"1965-2000", "9 5559200.000000001 4736000", ":1: x 5559200.000000001 > 5559200: poza obszarem powiatu"},
        {"1965-2000", "9 5530000 8000000.000000001", ":1: y 8000000.000000001 > 8000000: to nie jest układ 1965"},
        {"1965-2000", "9 1e300 4736000", ":1: x 1e+300 > 5559200: poza obszarem powiatu"},
        {"1965-2000", "9 1e-310 4736000", ":1: x 1e-310 < 5489342: poza obszarem powiatu"},
        {"1965-2000", "9 5530000 1E20", ":1: y 1e+20 > 8000000: to nie jest układ 1965"},
        // The grammar: a lone full stop is 0, an exponent may have no digits, -0 is 0.
        {"1965-2000", "9 . 4736000", ":1: x 0 < 5489342: poza obszarem powiatu"},
        {"1965-2000", "9 5E 4736000", ":1: x 5 < 5489342: poza obszarem powiatu"},
        {"1965-2000", "9 -0 4736000", ":1: x 0 < 5489342: poza obszarem powiatu"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.line);
        WriteFile(lists / "p.txt", std::string(c.line) + "\n");
        const TProcessResult r = Cli({c.direction, lists / "p.txt"}, base.Path().string());
        EXPECT_EQ(r.ExitStatus, ExitRefused);
        EXPECT_EQ(r.Err, lists / "p.txt" + c.detail + "\n");
    }
}

// Each box text is one line of standard output, whatever bytes a file name or a point
// number brings: control bytes are written as the detail writes them.
TEST_F(CliTest, BoxTextsAreOneLineEach) {
    struct TCase {
        const char* name;
        std::string folder;  // under lists
        std::string line;
        int status;
        std::string lastBox;  // with folder's path as {}
    };
    std::vector<TCase> cases = {
        {"an escape sequence in a point number", "", "9\x1b[2J\x1b[31m 5489341 4736000\n", ExitRefused,
         "Współrzędne poza powiatem 9\\x1b[2J\\x1b[31m"},
        {"DEL and a bell in a point number", "", "9\x7f\x07 5489341 4736000\n", ExitRefused,
         "Współrzędne poza powiatem 9\\x7f\\x07"},
    };
#ifndef _WIN32
    cases.push_back({"a line feed in a folder's name", "a\nb", "9 5530000 4736000\n", ExitConverted, ""});
#endif
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = c.folder.empty() ? lists.Path().string() : lists / c.folder;
        std::filesystem::create_directories(folder);
        const std::string list = (std::filesystem::path(folder) / "p.txt").string();
        WriteFile(list, c.line);
        const TProcessResult r = Cli({"1965-2000", list}, base.Path().string());
        EXPECT_EQ(r.ExitStatus, c.status) << r.Err;
        std::string shown = list;
        for (std::size_t at; (at = shown.find('\n')) != std::string::npos;) shown.replace(at, 1, "\\x0a");
        const std::string lastBox =
            c.status == ExitConverted ? "Wynik w pliku :" + shown.substr(0, shown.size() - 5) + "wynik_2000.txt" : c.lastBox;
        EXPECT_EQ(r.Out, shown + "\n" + lastBox + "\n");
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << "the detail is one line too: " << r.Err;
    }
}

TEST_F(CliTest, WriteFailureIsDiskFullAndNeverTheResultMessage) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file size limit for a process to fill the disk with";
#endif
    std::string content;
    for (int i = 0; i < 20000; ++i) content += std::to_string(i) + " 5530000.00 4736000.00 opis\n";
    WriteFile(lists / "p.txt", content);
    ASSERT_EQ(Cli({"1965-2000", lists / "p.txt"}, base.Path().string()).ExitStatus, 0);
    const std::string full = ReadFile(lists / "wynik_2000.txt");
    // The result holds whole lines of the full result, after what a file appended to
    // held before; the limit (a file size limit, SIGXFSZ at its default) counts the
    // file's size, so what it held counts too.
    const std::string before = "earlier\r\n";
    auto expectWholeLines = [&](const std::string& result, const std::string& heldBefore, long limit) {
        EXPECT_LE(result.size(), static_cast<std::size_t>(limit));
        ASSERT_EQ(result.compare(0, heldBefore.size(), heldBefore), 0);
        const std::string written = result.substr(heldBefore.size());
        EXPECT_TRUE(written.empty() || written.ends_with("\r\n")) << "the result ends inside a line";
        EXPECT_EQ(full.compare(0, written.size(), written), 0) << "the result is not the full result's start";
    };
    for (long limit : {1000L, 200000L, 500000L}) {
        SCOPED_TRACE(limit);
        TProcessResult r = Cli({"1965-2000", lists / "p.txt"}, base.Path().string(), limit);
        EXPECT_EQ(r.ExitStatus, ExitFileFailure);
        EXPECT_EQ(r.Err, "Disk full.\n" + lists / "wynik_2000.txt" + ": plik wynikowy, błąd zapisu\n");
        EXPECT_EQ(r.Out, lists / "p.txt" + "\n");
        // The result of the run before stays whole under its name, with no temporary file.
        EXPECT_EQ(ReadFile(lists / "wynik_2000.txt"), full);
        EXPECT_FALSE(std::filesystem::exists(TemporaryResultPath(lists / "wynik_2000.txt")));
        EXPECT_EQ(ReadFile(lists / "p.txt"), content);

        for (const bool append : {false, true}) {
            SCOPED_TRACE(append ? "a filter appending to a file" : "a filter into a file");
            WriteFile(lists / "out.txt", append ? before : "");
            TProcessResult f = RunProcess(
                "/bin/sh", {"-c", append ? "exec \"$0\" 1965-2000 - < \"$1\" >> \"$2\"" : "exec \"$0\" 1965-2000 - < \"$1\" > \"$2\"",
                            CliPath, lists / "p.txt", lists / "out.txt"},
                {base.Path().string(), {}, limit});
            EXPECT_EQ(f.ExitStatus, 2);
            EXPECT_EQ(f.Err, "Disk full.\n-: plik wynikowy, błąd zapisu\n");
            expectWholeLines(ReadFile(lists / "out.txt"), append ? before : "", limit);
        }
    }
}

TEST_F(CliTest, ThreadCountMustBeAWholeNumberFromOne) {
    WriteFile(lists / "p.txt", "12 5530000.00 4736000.00\n");
    struct TCase {
        std::string threads;
        int status;
    } cases[] = {{"1", ExitConverted}, {"4096", ExitConverted}, {"0", ExitUsage}, {"-2", ExitUsage},
                 {"abc", ExitUsage}, {"2x", ExitUsage}, {" 3", ExitUsage}, {"1.5", ExitUsage},
                 {"4097", ExitUsage}, {"99999999999999999999", ExitUsage}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.threads);
        TProcessResult r = Cli({"1965-2000", lists / "p.txt"}, base.Path().string(), -1, c.threads);
        EXPECT_EQ(r.ExitStatus, c.status);
        if (c.status == ExitUsage) {
            EXPECT_EQ(r.Out, "");
            EXPECT_NE(r.Err.find("TRANSFORMACJA_THREADS"), std::string::npos) << r.Err;
        }
    }
}

TEST_F(CliTest, CurrentDirectoryDeeperThanThePathLimitFindsItsControlFiles) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows current directory is no longer than 259 characters";
#else
    // Made one level at a time, relative to the one before, and entered so: no path to it
    // is shorter than 4400 bytes, more than the system takes. The program starts there.
    const int back = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(back, 0);
    ASSERT_EQ(::chdir(lists.Path().c_str()), 0);
    const std::string level(200, 'k');
    for (int i = 0; i < 22; ++i) {
        ASSERT_EQ(::mkdir(level.c_str(), 0755), 0);
        ASSERT_EQ(::chdir(level.c_str()), 0);
    }
    const std::string line = "12 5530000.00 4736000.00";
    WriteFile("p.txt", line + "\n");
    WriteFile("dost65.bin", ReadFile(base / "dost65.bin"));
    TProcessResult r = RunCli({"1965-2000", "p.txt"}, {"", {}, -1});
    const std::string result = ReadFile("wynik_2000.txt");
    ASSERT_EQ(::fchdir(back), 0);
    ::close(back);
    EXPECT_EQ(r.ExitStatus, ExitConverted) << r.Err;
    EXPECT_EQ(r.Out, "p.txt\nWynik w pliku :wynik_2000.txt\n");
    EXPECT_EQ(r.Err, "wynik_2000.txt: przeliczono 1 punkt\n");
    EXPECT_EQ(result, fixtures::ExpectedResultLine(Profile1965To2000(), base.Path().string(), line));
#endif
}

TEST_F(CliTest, RemovedCurrentDirectoryHasNoControlFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows does not let the current directory of a process be removed";
#endif
    // The directory goes between the start of the shell and that of the program.
    TTempDir gone;
    WriteFile(gone / "dost65.bin", ReadFile(base / "dost65.bin"));
    WriteFile(lists / "p.txt", "12 5530000.00 4736000.00\n");
    TProcessResult r = RunProcess("/bin/sh", {"-c", "rm -r \"$PWD\" && exec \"$0\" 1965-2000 \"$1\"", CliPath, lists / "p.txt"},
                                  {gone.Path().string(), {}, -1});
    EXPECT_EQ(r.ExitStatus, ExitRefused) << r.Err;
    EXPECT_EQ(r.Out, "Plik sterujący dla układu 1965 nie istnieje!\n");
    EXPECT_FALSE(std::filesystem::exists(lists / "wynik_2000.txt"));
}

// A list deep in an office's folders, its path over 300 characters with Polish letters,
// is converted where it lies; a name longer than the system takes fails saying so.
TEST_F(CliTest, LongPathIsConvertedWhereTheSystemOpensIt) {
    const std::string separator(1, PathSeparator);
    std::string folder = lists.Path().string() + separator + "Pomiary" + separator + "Operaty techniczne 2024";
    while (folder.size() < 320) folder += separator + "Zgłoszenie GKN.6640.1234.2024 – Gmina Łąka";
    std::filesystem::create_directories(PathFromUtf8(folder));
    const std::string list = folder + separator + "punkty_1965.txt";
    WriteFile(list, "12 5530000.00 4736000.00 słup\n");
    WriteFile(lists / "p.txt", "12 5530000.00 4736000.00 słup\n");
    ASSERT_EQ(Cli({"1965-2000", lists / "p.txt"}, base.Path().string()).ExitStatus, ExitConverted);
    TProcessResult r = Cli({"1965-2000", list}, base.Path().string());
    EXPECT_EQ(r.ExitStatus, ExitConverted) << r.Err;
    EXPECT_EQ(r.Out, list + "\nWynik w pliku :" + folder + separator + "wynik_2000.txt\n");
    EXPECT_EQ(ReadFile(folder + separator + "wynik_2000.txt"), ReadFile(lists / "wynik_2000.txt"));

    const std::string tooLong = folder + separator + std::string(300, 'p') + ".txt";
    r = Cli({"1965-2000", tooLong}, base.Path().string());
    EXPECT_EQ(r.ExitStatus, ExitFileFailure);
    EXPECT_EQ(r.Out, tooLong + "\n");
    EXPECT_EQ(r.Err, "Invalid filename.\n" + tooLong +
                         ": plik wejściowy: nazwa „pppppppppppppppppppp…” ma 304 " +
                         (PathSeparator == '/' ? "bajtów" : "znaków") + ", system przyjmuje najwyżej 255\n");
}

TEST_F(CliTest, SpreadsheetOptionStandsAnywhereBeforeFileAndFiltersToo) {
    const std::string list = lists / "arkusz.csv";
    WriteFile(list, "Nr;X;Y;Opis\r\n12;5530000,00;4736000,00;\"a;b\"\r\n");
    const std::string result = lists / "wynik_2000.csv";
    const std::string form = "przeliczono 1 punkt; arkusz: średniki, przecinek dziesiętny, wiersz nagłówka\n";
    std::string first;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"1965-2000", "--arkusz", list},
                                                 std::vector<std::string>{"--arkusz", "1965-2000", list}}) {
        SCOPED_TRACE(args[0]);
        TProcessResult r = Cli(args, base.Path().string());
        EXPECT_EQ(r.ExitStatus, ExitConverted);
        EXPECT_EQ(r.Out, list + "\nWynik w pliku :" + result + "\n");
        EXPECT_EQ(r.Err, result + ": " + form);
        if (first.empty()) first = ReadFile(result);
        EXPECT_EQ(ReadFile(result), first);
    }
    EXPECT_EQ(first.substr(0, 16), "Nr;X;Y;Opis\r\n12;");
    EXPECT_EQ(first.substr(first.size() - 8), ";\"a;b\"\r\n");

    TTempDir output;
    TProcessResult filter = RunCli({"1965-2000", "--arkusz", "-"}, {base.Path().string(), {}, -1}, {list, output / "out"});
    EXPECT_EQ(filter.ExitStatus, ExitConverted);
    EXPECT_EQ(ReadFile(output / "out"), first);
    EXPECT_EQ(filter.Err, "Wynik w pliku :-\n-: " + form);

    TProcessResult after = Cli({"1965-2000", list, "--arkusz"}, base.Path().string());
    EXPECT_EQ(after.ExitStatus, ExitUsage);
    EXPECT_EQ(after.Err.rfind("transformacja-cli: one FILE only, and \"--arkusz\" follows it\nusage:", 0), 0u);
}

// ---- the filter: FILE - ------------------------------------------------------------------

// The lines of text, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The cells of a spreadsheet's line, quotes undone.
std::vector<std::string> Cells(const std::string& line, char separator) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') cells.back() += line[++i];
        else if (c == '"') quoted = !quoted;
        else if (c == separator && !quoted) cells.emplace_back();
        else if (c != '\r' || quoted) cells.back() += c;
    }
    return cells;
}

std::string DecimalComma(std::string number) {
    std::replace(number.begin(), number.end(), '.', ',');
    return number;
}

// The sample points as LibreOffice Calc saves them under a Polish locale (tests/data,
// made once from an .ods of punkty_1965.txt; header, quoted texts, decimal commas, LF)
// convert to the coordinates the sample point list does, every other cell as it was;
// and, where Calc is installed, the result opens in it again with its cells intact.
TEST_F(CliTest, SampleListSavedByASpreadsheetConvertsToThePointListsCoordinates) {
    TTempDir data;
    for (const char* name : {"dost65.bin", "dost20.bin", "punkty_1965.txt"})
        std::filesystem::copy_file(std::string(TRANSFORMACJA_DATA_DIR) + "/" + name, data / name);
    ASSERT_EQ(Cli({"1965-2000", data / "punkty_1965.txt"}, data.Path().string()).ExitStatus, ExitConverted);
    const std::vector<std::string> textLines = Lines(ReadFile(data / "wynik_2000.txt"));
    ASSERT_EQ(textLines.size(), 50u);
    for (const auto& [name, separator] : {std::pair{"punkty_1965_calc.csv", ';'}, std::pair{"punkty_1965_calc_tab.csv", '\t'}}) {
        SCOPED_TRACE(name);
        std::filesystem::copy_file(std::string(TRANSFORMACJA_TEST_DATA_DIR) + "/" + name, data / "arkusz.csv",
                                   std::filesystem::copy_options::overwrite_existing);
        TProcessResult r = Cli({"1965-2000", "--arkusz", data / "arkusz.csv"}, data.Path().string());
        ASSERT_EQ(r.ExitStatus, ExitConverted) << r.Err;
        const std::string form = separator == ';' ? "średniki" : "tabulatory";
        EXPECT_EQ(r.Err, data / "wynik_2000.csv" + ": przeliczono 50 punktów; arkusz: " + form +
                             ", przecinek dziesiętny, wiersz nagłówka; to przykładowe pliki sterujące: nie do "
                             "prac geodezyjnych\n");
        const std::vector<std::string> input = Lines(ReadFile(data / "arkusz.csv"));
        const std::vector<std::string> output = Lines(ReadFile(data / "wynik_2000.csv"));
        ASSERT_EQ(output.size(), 51u);
        EXPECT_EQ(output[0], input[0]);
        for (std::size_t i = 0; i < textLines.size(); ++i) {
            std::string number, x, y;
            std::istringstream(textLines[i]) >> number >> x >> y;
            std::vector<std::string> expected = Cells(input[i + 1], separator);
            expected[1] = DecimalComma(x);
            expected[2] = DecimalComma(y);
            EXPECT_EQ(Cells(output[i + 1], separator), expected) << "line " << i + 2;
        }
    }

#ifndef _WIN32
    if (!std::filesystem::exists("/usr/bin/soffice")) {
        std::printf("[   NOTE   ] no LibreOffice (scripts/setup spreadsheet): the result is not opened in it\n");
        return;
    }
    // Saved again by Calc from the .ods it makes of the result: the same cells, the
    // coordinates the same numbers.
    TTempDir office;
    const TProcessOptions polish{office.Path().string(),
                                 {{"HOME", office.Path().string()}, {"LC_ALL", "pl_PL.UTF-8"}, {"LANG", "pl_PL.UTF-8"}},
                                 -1};
    ASSERT_EQ(RunProcess("/usr/bin/soffice",
                         {"--headless", "--infilter=CSV:9,34,76,1,,1045", "--convert-to", "ods", "--outdir",
                          office.Path().string(), data / "wynik_2000.csv"},
                         polish)
                  .ExitStatus,
              0);
    ASSERT_EQ(RunProcess("/usr/bin/soffice",
                         {"--headless", "--convert-to", "csv:Text - txt - csv (StarCalc):9,34,76,1", "--outdir",
                          office / "again", office / "wynik_2000.ods"},
                         polish)
                  .ExitStatus,
              0);
    const std::vector<std::string> saved = Lines(ReadFile(data / "wynik_2000.csv"));
    const std::vector<std::string> again = Lines(ReadFile(office / "again/wynik_2000.csv"));
    ASSERT_EQ(again.size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        std::vector<std::string> ours = Cells(saved[i], '\t'), calcs = Cells(again[i], '\t');
        ASSERT_EQ(calcs.size(), ours.size()) << "line " << i + 1;
        for (std::size_t c = 0; c < ours.size(); ++c) {
            if (i > 0 && (c == 1 || c == 2))
                EXPECT_EQ(ConvertCoordinate(calcs[c]), ConvertCoordinate(ours[c])) << "line " << i + 1;
            else
                EXPECT_EQ(calcs[c], ours[c]) << "line " << i + 1 << ", column " << c + 1;
        }
    }
#endif
}

class CliFilterTest : public CliTest {
protected:
    // The run of list in file mode, from cwd: what it printed and the result it wrote.
    struct TBothWays {
        TProcessResult File;
        std::string FileResult;  // "<none>" when no result file was written
        TProcessResult Filter;
        std::string FilterResult;
    };
    TBothWays RunBothWays(const std::string& direction, const std::string& list, const std::string& cwd,
                          const std::string& filterOutput = "") {
        TBothWays both;
        const std::string resultPath = lists / (direction == "1965-2000" ? "wynik_2000.txt" : "wynik_1965.txt");
        std::filesystem::remove(resultPath);
        both.File = Cli({direction, list}, cwd);
        both.FileResult = std::filesystem::exists(resultPath) ? ReadFile(resultPath) : "<none>";
        std::filesystem::remove(resultPath);
        const std::string out = filterOutput.empty() ? output / "out" : filterOutput;
        both.Filter = RunCli({direction, "-"}, {cwd, {{"LC_ALL", "pl_PL.UTF-8"}}, -1}, {list, out});
        both.FilterResult = filterOutput.empty() ? ReadFile(out) : "";
        EXPECT_FALSE(std::filesystem::exists(resultPath)) << "the filter wrote a result file";
        return both;
    }
    TTempDir output;  // where the filter's standard output goes
};

TEST_F(CliFilterTest, SampleListsGiveTheFileModeBytes) {
    TTempDir data;
    for (const char* name : {"dost65.bin", "dost20.bin", "punkty_1965.txt", "punkty_2000.txt"})
        std::filesystem::copy_file(std::string(TRANSFORMACJA_DATA_DIR) + "/" + name, data / name);
    for (const auto& [direction, list] : {std::pair{"1965-2000", "punkty_1965.txt"}, std::pair{"2000-1965", "punkty_2000.txt"}}) {
        SCOPED_TRACE(direction);
        const std::string resultName = std::string_view(direction) == "1965-2000" ? "wynik_2000.txt" : "wynik_1965.txt";
        TProcessResult file = Cli({direction, data / list}, data.Path().string());
        ASSERT_EQ(file.ExitStatus, ExitConverted) << file.Err;
        const std::string expected = ReadFile(data / resultName);
        std::filesystem::remove(data / resultName);
        TProcessResult filter = RunCli({direction, "-"}, {data.Path().string(), {}, -1}, {data / list, output / "out"});
        EXPECT_EQ(filter.ExitStatus, ExitConverted);
        EXPECT_EQ(ReadFile(output / "out"), expected);
        const std::string points = std::to_string(Lines(ReadFile(data / list)).size());
        // Converted with the samples, which the detail says.
        EXPECT_EQ(filter.Err, "Wynik w pliku :-\n-: przeliczono " + points +
                                  " punktów; to przykładowe pliki sterujące: nie do prac geodezyjnych\n");
        EXPECT_FALSE(std::filesystem::exists(data / resultName));
    }
    // A refusal's detail says it of the samples too.
    WriteFile(data / "zla.txt", "1 5530000,00x 4736000\n");
    const TProcessResult bad = Cli({"1965-2000", data / "zla.txt"}, data.Path().string());
    EXPECT_EQ(bad.ExitStatus, ExitRefused);
    EXPECT_EQ(bad.Err, data / "zla.txt" + ":1: pole x „5530000,00x” nie jest liczbą; to przykładowe pliki sterujące: "
                                            "nie do prac geodezyjnych\n");
}

// True when the two files hold the same bytes, read a piece at a time.
bool SameBytes(const std::string& a, const std::string& b) {
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    std::vector<char> x(1 << 20), y(1 << 20);
    while (first && second) {
        first.read(x.data(), static_cast<std::streamsize>(x.size()));
        second.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (first.gcount() != second.gcount() || !std::equal(x.begin(), x.begin() + first.gcount(), y.begin()))
            return false;
    }
    return first.eof() && second.eof();
}

// Sanitizers change what a process holds and make a million points slow; the filter's
// other tests run under them, this one in the plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST_F(CliFilterTest, MillionPointsGiveTheFileModeBytesInMemoryThatDoesNotGrowWithTheList) {
    if (kSanitized) GTEST_SKIP() << "memory and speed of a sanitized build are not the program's";
    // A child's peak memory counts the test process it was forked from, so this test
    // holds neither the lists nor the results in memory. Points spread over the box, with
    // descriptions of varying length, so that blocks of every size are read.
    auto writeList = [](const std::string& path, int points) {
        std::ofstream out(path, std::ios::binary);
        std::string line;
        for (int i = 0; i < points; ++i) {
            line = std::to_string(i) + " " + std::to_string(5489400 + (i % 6971) * 10.001) + " " +
                   std::to_string(4708600 + (i % 5153) * 10.003);
            if (i % 3 == 0) line += " opis " + std::string(static_cast<std::size_t>(i % 40), 'o');
            line += "\n";
            out << line;
        }
        return out.good();
    };
    const std::string quarter = lists / "cwierc.txt", list = lists / "milion.txt";
    ASSERT_TRUE(writeList(quarter, 250'000));
    ASSERT_TRUE(writeList(list, 1'000'000));
    TProcessResult small = Cli({"1965-2000", quarter}, base.Path().string());
    ASSERT_EQ(small.ExitStatus, 0) << small.Err;
    std::filesystem::remove(lists / "wynik_2000.txt");

    TProcessResult file = Cli({"1965-2000", list}, base.Path().string());
    ASSERT_EQ(file.ExitStatus, ExitConverted) << file.Err;
    std::filesystem::rename(lists / "wynik_2000.txt", output / "wynik_2000.txt");
    TProcessResult filter = RunCli({"1965-2000", "-"}, {base.Path().string(), {}, -1}, {list, output / "out"});
    ASSERT_EQ(filter.ExitStatus, ExitConverted) << filter.Err;
    EXPECT_FALSE(std::filesystem::exists(lists / "wynik_2000.txt"));
    EXPECT_EQ(std::filesystem::file_size(output / "out"), std::filesystem::file_size(output / "wynik_2000.txt"));
    EXPECT_TRUE(SameBytes(output / "out", output / "wynik_2000.txt")) << "the filter's bytes differ from the result file's";
    EXPECT_EQ(filter.Err, "Wynik w pliku :-\n-: przeliczono 1000000 punktów\n");
    std::vector<std::pair<const char*, long>> peaks = {{"file mode", file.PeakResidentKiB},
                                                       {"filter", filter.PeakResidentKiB}};

    // From a pipe the size is unknown (blocks of the largest size from the start, where
    // a file's blocks grow to it): the bytes are the same.
#ifdef _WIN32
    std::printf("[   NOTE   ] no pipe from a shell on Windows: the filter from a pipe is left out\n");
#else
    TProcessResult piped = RunProcess(
        "/bin/sh", {"-c", "cat \"$1\" | \"$0\" 1965-2000 - > \"$2\"", CliPath, list, output / "piped"},
        {base.Path().string(), {}, -1});
    ASSERT_EQ(piped.ExitStatus, ExitConverted) << piped.Err;
    EXPECT_TRUE(SameBytes(output / "piped", output / "wynik_2000.txt")) << "the bytes from a pipe differ";
    peaks.emplace_back("filter from a pipe", piped.PeakResidentKiB);
#endif

    // Memory does not grow with the list: four times the points (22 MB more of list, 30 MB
    // more of result) take no more than a quarter of them, give or take a margin wide
    // enough for the block sizes, which follow the threads' timing (bench/run_bench.cpp,
    // BM_CommandLinePeakMemory, has the figures).
    constexpr long kMarginKiB = 16 * 1024;
    for (const auto& [name, peak] : peaks) {
        SCOPED_TRACE(name);
        // No process runs in no memory: a zero is a peak the system did not report.
        if (peak == 0 || small.PeakResidentKiB == 0) {
            std::printf("[   NOTE   ] peak memory, %s: not reported by the system, not compared\n", name);
            continue;
        }
        std::printf("[   NOTE   ] peak memory, %s: %ld KiB for a million points, %ld KiB for a quarter million\n",
                    name, peak, small.PeakResidentKiB);
        EXPECT_LE(peak, small.PeakResidentKiB + kMarginKiB);
    }
}

TEST_F(CliFilterTest, EveryEndingHasTheFileModeStatus) {
    const std::string good = "12 5530000.00 4736000.00 opis\n13 5520000,5 4740000\n";
    struct TCase {
        const char* name;
        std::string content;
        bool inBase;  // run where the control files are
        std::string filterDetail;
    } cases[] = {
        {"converted", good, true, "-: przeliczono 2 punkty"},
        {"bad line", good + "14 55x0000.00 4736000\n" + good, true, "-:3: pole x „55x0000.00” nie jest liczbą"},
        {"other system", good + "14 5530000 8395000\n", true, "-:3: y 8395000 > 8000000: to nie jest układ 1965"},
        {"outside, last line without LF", good + "14 5489341.215 4736000", true,
         "-:3: x 5489341.215 < 5489342: poza obszarem powiatu"},
        {"no control file", good, false, lists / "dost65.bin" + ": brak pliku sterującego" + AlsoSoughtInstalled()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string list = lists / "p.txt";
        WriteFile(list, c.content);
        TBothWays both = RunBothWays("1965-2000", list, c.inBase ? base.Path().string() : lists.Path().string());
        EXPECT_EQ(both.Filter.ExitStatus, both.File.ExitStatus);
        // The file mode's last box, the filter's first line on standard error.
        const std::vector<std::string> fileBoxes = Lines(both.File.Out);
        ASSERT_FALSE(fileBoxes.empty());
        const std::string lastBox = both.File.ExitStatus == ExitConverted ? "Wynik w pliku :-" : fileBoxes.back();
        EXPECT_EQ(both.Filter.Err, lastBox + "\n" + c.filterDetail + "\n");
        // A refused file run leaves no result; the filter's lines before the refused one
        // are the stream's already.
        if (both.File.ExitStatus == ExitConverted) {
            EXPECT_EQ(both.FilterResult, both.FileResult);
        } else {
            EXPECT_EQ(both.FileResult, "<none>");
            EXPECT_EQ(std::count(both.FilterResult.begin(), both.FilterResult.end(), '\n'), c.inBase ? 2 : 0);
        }
        EXPECT_EQ(ReadFile(list), c.content);
    }

    // File failures: an empty control file, a full disk, an input that cannot be read.
    const std::string list = lists / "p.txt";
    WriteFile(list, good);
    TTempDir emptyControl;
    WriteFile(emptyControl / "dost65.bin", "");
    TBothWays both = RunBothWays("1965-2000", list, emptyControl.Path().string());
    EXPECT_EQ(both.File.ExitStatus, ExitFileFailure);
    EXPECT_EQ(both.Filter.ExitStatus, ExitFileFailure);
    EXPECT_EQ(both.Filter.Err, "Read beyond end of file.\n" + emptyControl / "dost65.bin" +
                                   ": plik sterujący: 0 rekordów zamiast 10121\n");

#ifdef _WIN32
    std::printf("[   NOTE   ] Windows has no /dev/full, no folder as standard input, no shell to open the "
                "list as both standard streams: those filter failures are left out\n");
#else
    TProcessResult full = RunCli({"1965-2000", "-"}, {base.Path().string(), {}, -1}, {list, "/dev/full"});
    EXPECT_EQ(full.ExitStatus, ExitFileFailure);
    EXPECT_EQ(full.Err, "Disk full.\n-: plik wynikowy, błąd zapisu\n");

    TProcessResult folder =
        RunCli({"1965-2000", "-"}, {base.Path().string(), {}, -1}, {lists.Path().string(), output / "out"});
    EXPECT_EQ(folder.ExitStatus, ExitFileFailure);
    EXPECT_EQ(folder.Err, "File access denied.\n-: plik wejściowy, błąd odczytu\n");
    EXPECT_EQ(ReadFile(output / "out"), "");

    // Output into the very list read would be read again without end; output into a
    // control file of the current directory would destroy it. Neither is opened by the
    // shell in a way that empties it.
    const std::string control65 = ReadFile(base / "dost65.bin"), control20 = ReadFile(base / "dost20.bin");
    for (const char* script : {"exec \"$0\" 1965-2000 - < \"$1\" 1<> \"$1\"", "exec \"$0\" 1965-2000 - < \"$1\" 1<> dost65.bin",
                               "exec \"$0\" 1965-2000 - < \"$1\" >> dost20.bin"}) {
        SCOPED_TRACE(script);
        TProcessResult same = RunProcess("/bin/sh", {"-c", script, CliPath, list}, {base.Path().string(), {}, -1});
        EXPECT_EQ(same.ExitStatus, ExitFileFailure);
        EXPECT_EQ(same.Err, "I/O error 32.\n-: plik wynikowy, błąd otwarcia\n");
        EXPECT_EQ(ReadFile(list), good);
        EXPECT_TRUE(ReadFile(base / "dost65.bin") == control65 && ReadFile(base / "dost20.bin") == control20)
            << "a control file changed";
    }

    // A control file or the list itself as the output, emptied by the shell before the
    // program starts, is refused all the same, so that the office learns at once.
    for (const char* script : {"exec \"$0\" 1965-2000 - < \"$1\" > dost20.bin", "exec \"$0\" 1965-2000 - < \"$1\" > dost65.bin",
                               "cp \"$1\" kopia.txt; exec \"$0\" 1965-2000 - < kopia.txt > kopia.txt"}) {
        SCOPED_TRACE(script);
        TProcessResult emptied = RunProcess("/bin/sh", {"-c", script, CliPath, list}, {base.Path().string(), {}, -1});
        EXPECT_EQ(emptied.ExitStatus, ExitFileFailure);
        EXPECT_EQ(emptied.Err, "I/O error 32.\n-: plik wynikowy, błąd otwarcia\n");
        WriteControlFiles(base.Path().string());
    }
    // A closed standard stream is said to be closed; the program's own files never take
    // its descriptor (the control file would otherwise be read as the list, or written).
    struct TClosed {
        const char* script;
        std::string err;
    } closed[] = {
        {"exec \"$0\" 1965-2000 - <&- > \"$2\"", "I/O error 9.\n-: plik wejściowy: standardowe wejście jest zamknięte\n"},
        {"exec \"$0\" 1965-2000 - < \"$1\" >&-", "I/O error 9.\n-: plik wynikowy: standardowe wyjście jest zamknięte\n"},
    };
    for (const TClosed& c : closed) {
        SCOPED_TRACE(c.script);
        TProcessResult r = RunProcess("/bin/sh", {"-c", c.script, CliPath, list, output / "out"}, {base.Path().string(), {}, -1});
        EXPECT_EQ(r.ExitStatus, ExitFileFailure);
        EXPECT_EQ(r.Err, c.err);
        EXPECT_TRUE(ReadFile(base / "dost65.bin") == control65 && ReadFile(base / "dost20.bin") == control20)
            << "a control file changed";
    }

    // With SIGPIPE ignored, a reader gone is Windows' broken pipe, not the sharing
    // violation that Linux's EPIPE (32) would read as.
    std::string many;
    for (int i = 0; i < 20000; ++i) many += good;
    WriteFile(list, many);
    ASSERT_EQ(RunProcess("/bin/sh",
                         {"-c", "trap '' PIPE; { \"$0\" 1965-2000 - < \"$1\" 2> \"$2\"; echo $? > \"$3\"; } | { exec 0<&-; }",
                          CliPath, list, output / "err", output / "status"},
                         {base.Path().string(), {}, -1})
                  .ExitStatus,
              0);
    EXPECT_EQ(ReadFile(output / "status"), "2\n");
    EXPECT_EQ(ReadFile(output / "err"), "I/O error 109.\n-: plik wynikowy, błąd zapisu\n");
#endif
}

// Memory is bounded in bytes whatever the input: a line of 1 GB, an endless one, long
// descriptions; one thread, so that no block is cut short by a conversion finishing.
TEST_F(CliFilterTest, NoInputTakesMoreThanAFixedPeakOfMemory) {
    if (kSanitized) GTEST_SKIP() << "memory of a sanitized build is not the program's";
#ifdef _WIN32
    GTEST_SKIP() << "no shell to make the inputs from on Windows";
#else
    const std::string description(30000, 'o');
    struct TCase {
        const char* meaning;
        std::string script;  // $0 the program, $1 the description, $2 the result
        int status;
        std::string endOfErr;
        int resultLines;  // -1: the result goes to /dev/null
    };
    const TCase cases[] = {
        {"a description of 1 GB",
         "{ printf '1 5500000 4720000 a\\n2 5500000 4720000 '; head -c 1073741824 /dev/zero | tr '\\0' x; } | "
         "\"$0\" 1965-2000 - > \"$2\"",
         1, "-:2: wiersz dłuższy niż 128 MiB\n", 1},
        {"no line end ever", "\"$0\" 1965-2000 - < /dev/zero > \"$2\"", 1, "-:1: wiersz dłuższy niż 128 MiB\n", 0},
        // Its box text is cut as a quoted field is: the first line of standard error.
        {"a point number of 128 MiB outside the county",
         "{ head -c 134217000 /dev/zero | tr '\\0' 7; printf ' 5600000 4736000\\n'; } | \"$0\" 1965-2000 - > \"$2\"", 1,
         "-:1: x 5600000 > 5559200: poza obszarem powiatu\n", 0},
        {"100 000 descriptions of 30 KB",
         "yes \"7 5500000.5 4720000.25 $1\" | head -n 100000 | \"$0\" 1965-2000 - > /dev/null", 0,
         "-: przeliczono 100000 punktów\n", -1},
    };
    constexpr long kCeilingKiB = 256 * 1024;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.meaning);
        TProcessResult r = RunProcess("/bin/sh", {"-c", c.script, CliPath, description, output / "out"},
                                      {base.Path().string(), {{"TRANSFORMACJA_THREADS", "1"}}, -1});
        EXPECT_EQ(r.ExitStatus, c.status) << r.Err;
        EXPECT_TRUE(r.Err.ends_with(c.endOfErr)) << r.Err;
        if (c.resultLines >= 0) {
            const std::string result = ReadFile(output / "out");
            EXPECT_EQ(std::count(result.begin(), result.end(), '\n'), c.resultLines);
        }
        std::printf("[   NOTE   ] peak memory, %s: %ld KiB\n", c.meaning, r.PeakResidentKiB);
        EXPECT_LT(r.PeakResidentKiB, kCeilingKiB);
        EXPECT_LT(r.Err.find('\n'), 200u) << "a box text that long";
    }
#endif
}

}  // namespace
}  // namespace transformacja

#ifndef _WIN32
namespace transformacja {
namespace {

using namespace fixtures;

// A conversion started from base with the list at path, its standard output and error
// into files of folder; stopped by stop once its first box (the path) is out, however
// far it has got then: a FIFO no writer has opened, or 2 million points on one thread.
struct TStoppedCli {
    int Status = -1;
    std::string Out, Err;
};

TStoppedCli StopCli(const std::string& base, const std::string& path, const std::string& folder, int stop) {
    const std::string out = folder + "/out", err = folder + "/err";
    WriteFile(out, "");
    WriteFile(err, "");
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(base.c_str()) != 0) ::_exit(127);
        ::setenv("PWD", base.c_str(), 1);
        ::dup2(::open(out.c_str(), O_WRONLY), 1);
        ::dup2(::open(err.c_str(), O_WRONLY), 2);
        ::setenv("TRANSFORMACJA_THREADS", "1", 1);
        ::execl(CliPath.c_str(), CliPath.c_str(), "1965-2000", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The path is printed once the interrupts have been turned into a stop.
    for (int i = 0; i < 60000 && ReadFile(out).find('\n') == std::string::npos; ++i) ::usleep(1000);
    ::kill(child, stop);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

TEST(CliStop, InterruptLeavesTheResultAsItWas) {
    struct TCase {
        const char* Name;
        bool Fifo;
        int Signal;
        int Status;
    };
    for (const TCase& c : {TCase{"FIFO without a writer, SIGINT", true, SIGINT, 130},
                           TCase{"2 million points, SIGINT", false, SIGINT, 130},
                           TCase{"2 million points, SIGTERM", false, SIGTERM, 143}}) {
        SCOPED_TRACE(c.Name);
        TTempDir base, lists, streams;
        WriteControlFiles(base.Path().string());
        const std::string path = lists / "punkty.txt", result = lists / "wynik_2000.txt";
        WriteFile(result, "stary wynik\r\n");
        if (c.Fifo) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else {
            std::string content;
            for (int i = 0; i < 2000000; ++i) content += std::to_string(i) + " 5530000.00 4736000.00 opis\n";
            WriteFile(path, content);
        }
        const TStoppedCli run = StopCli(base.Path().string(), path, streams.Path().string(), c.Signal);
        EXPECT_EQ(run.Status, c.Status);
        EXPECT_EQ(run.Out, path + "\nPrzerwano; wynik_2000.txt bez zmian\n");
        EXPECT_EQ(run.Err, result + ": przerwano przed końcem przeliczenia; plik pozostał taki, jaki był\n");
        EXPECT_EQ(ReadFile(result), "stary wynik\r\n");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(lists.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"punkty.txt", "wynik_2000.txt"}));
    }
}

}  // namespace
}  // namespace transformacja
#endif
