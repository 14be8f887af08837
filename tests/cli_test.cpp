// The command-line program end to end: arguments, messages, exit statuses and result
// bytes, run from directories with and without control files.

#include <gtest/gtest.h>

#include <filesystem>

#include "files/control_file.h"
#include "test_support.h"

namespace transformacja {
namespace {

using fixtures::GridRecords;
using fixtures::ReadFile;
using fixtures::RunProcess;
using fixtures::TProcessResult;
using fixtures::TTempDir;
using fixtures::WriteFile;

const std::string kCli = TRANSFORMACJA_CLI_PATH;

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(base / "dost65.bin", EncodeControlFile(GridRecords(Profile1965To2000(), ControlCapacity, 0.1, -0.2)));
        WriteFile(base / "dost20.bin", EncodeControlFile(GridRecords(Profile2000To1965(), ControlCapacity, -0.1, 0.2)));
    }
    TProcessResult Cli(const std::vector<std::string>& args, const std::string& cwd,
                       long fileSizeLimit = -1, const std::string& threads = "") {
        fixtures::TProcessOptions options{cwd, {{"LC_ALL", "pl_PL.UTF-8"}}, fileSizeLimit};
        if (!threads.empty()) options.Environment.emplace_back("TRANSFORMACJA_THREADS", threads);
        return RunProcess(kCli, args, options);
    }
    TTempDir base;
    TTempDir lists;
};

TEST_F(CliTest, ConvertsWithTheControlFilesOfTheCurrentDirectory) {
    WriteFile(lists / "p.txt", "12 5530000.00 4736000.00\r\n13 5520000,5 4740000 opis\n");
    // A relative FILE is made absolute against the current directory.
    std::filesystem::copy_file(lists / "p.txt", base / "rel.txt");
    TProcessResult r = Cli({"1965-2000", lists / "p.txt"}, base.Path().string());
    EXPECT_EQ(r.ExitStatus, 0);
    EXPECT_EQ(r.Out, lists / "p.txt" + "\nWynik w pliku :" + (lists / "wynik_2000.txt") + "\n");
    EXPECT_EQ(r.Err, "");
    const std::string result = ReadFile(lists / "wynik_2000.txt");
    EXPECT_EQ(result.size(), 2 * (2 + 1 + 11 + 1 + 11 + 1 + 2) + 5);
    EXPECT_EQ(result.substr(0, 3), "12 ");
    EXPECT_EQ(result.substr(result.size() - 8), "  opis\r\n");

    r = Cli({"1965-2000", "rel.txt"}, base.Path().string());
    EXPECT_EQ(r.ExitStatus, 0);
    EXPECT_EQ(r.Out.substr(0, r.Out.find('\n')), base / "rel.txt");
    EXPECT_EQ(ReadFile(base / "wynik_2000.txt"), result);

    r = Cli({"2000-1965", lists / "wynik_2000.txt"}, base.Path().string());
    EXPECT_EQ(r.ExitStatus, 0);
    EXPECT_EQ(ReadFile(lists / "wynik_1965.txt").substr(0, 3), "12 ");
}

TEST_F(CliTest, ResultBytesDoNotDependOnTheThreadCount) {
    std::string content;
    for (int i = 0; i < 6000; ++i)
        content += "P" + std::to_string(i) + " " + std::to_string(5633500 + i * 11.0625) + " " +
                   std::to_string(8365900 + i * 9.03125) + "\n";
    WriteFile(lists / "p2000.txt", content);
    ASSERT_EQ(Cli({"2000-1965", lists / "p2000.txt"}, base.Path().string(), -1, "1").ExitStatus, 0);
    const std::string single = ReadFile(lists / "wynik_1965.txt");
    ASSERT_EQ(Cli({"2000-1965", lists / "p2000.txt"}, base.Path().string(), -1, "").ExitStatus, 0);
    EXPECT_EQ(ReadFile(lists / "wynik_1965.txt"), single);
    ASSERT_EQ(Cli({"2000-1965", lists / "p2000.txt"}, base.Path().string(), -1, "3").ExitStatus, 0);
    EXPECT_EQ(ReadFile(lists / "wynik_1965.txt"), single);
}

TEST_F(CliTest, ExitStatusesAndMessages) {
    WriteFile(lists / "bad.txt", "12 5530000.00 4736000.00\n12 5530000\n");
    WriteFile(lists / "wynik_1965.txt", "stays\n");
    struct TCase {
        const char* name;
        std::vector<std::string> args;
        bool inBase;  // run from the directory with control files
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {"bad second line", {"1965-2000", lists / "bad.txt"}, true, 1,
         lists / "bad.txt" + "\nBłąd w pliku wejściowym. Sprawdź i spróbuj jeszcze raz\n", ""},
        {"no control files here", {"2000-1965", lists / "bad.txt"}, false, 1,
         "Plik sterujący dla układu 2000 nie istnieje!\n", ""},
        {"own result name", {"2000-1965", lists / "wynik_1965.txt"}, true, 1,
         lists / "wynik_1965.txt" + "\nWybierz plik w układzie 2000 !\n", ""},
        {"missing file", {"1965-2000", lists / "missing.txt"}, true, 2, lists / "missing.txt" + "\n",
         "File not found.\n"},
        {"unknown direction", {"1965-1992", lists / "bad.txt"}, true, 64, "", ""},
        {"missing file argument", {"1965-2000"}, true, 64, "", ""},
        {"too many arguments", {"1965-2000", "a", "b"}, true, 64, "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProcessResult r = Cli(c.args, c.inBase ? base.Path().string() : lists.Path().string());
        EXPECT_EQ(r.ExitStatus, c.status);
        EXPECT_EQ(r.Out, c.out);
        if (c.status == 64) {
            EXPECT_EQ(r.Err.rfind("usage: transformacja-cli", 0), 0u) << r.Err;
        } else {
            EXPECT_EQ(r.Err, c.err);
        }
    }
    EXPECT_EQ(ReadFile(lists / "wynik_1965.txt"), "stays\n");
    EXPECT_EQ(ReadFile(lists / "wynik_2000.txt").find("\r\n"), 2u + 1 + 11 + 1 + 11 + 1);

    TProcessResult help = Cli({"--help"}, base.Path().string());
    EXPECT_EQ(help.ExitStatus, 0);
    EXPECT_EQ(help.Out.rfind("usage: transformacja-cli", 0), 0u);
}

TEST_F(CliTest, WriteFailureIsDiskFullAndNeverTheResultMessage) {
    std::string content;
    for (int i = 0; i < 20000; ++i) content += std::to_string(i) + " 5530000.00 4736000.00 opis\n";
    WriteFile(lists / "p.txt", content);
    for (long limit : {1000L, 200000L, 500000L}) {
        SCOPED_TRACE(limit);
        TProcessResult r = Cli({"1965-2000", lists / "p.txt"}, base.Path().string(), limit);
        EXPECT_EQ(r.ExitStatus, 2);
        EXPECT_EQ(r.Err, "Disk full.\n");
        EXPECT_EQ(r.Out, lists / "p.txt" + "\n");
        EXPECT_LE(std::filesystem::file_size(lists / "wynik_2000.txt"), static_cast<std::uintmax_t>(limit));
        EXPECT_EQ(ReadFile(lists / "p.txt"), content);
    }
}

TEST_F(CliTest, ThreadCountMustBeAWholeNumberFromOne) {
    WriteFile(lists / "p.txt", "12 5530000.00 4736000.00\n");
    struct TCase {
        std::string threads;
        int status;
    } cases[] = {{"1", 0}, {"4096", 0}, {"0", 64}, {"-2", 64}, {"abc", 64}, {"2x", 64},
                 {" 3", 64}, {"1.5", 64}, {"4097", 64}, {"99999999999999999999", 64}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.threads);
        TProcessResult r = Cli({"1965-2000", lists / "p.txt"}, base.Path().string(), -1, c.threads);
        EXPECT_EQ(r.ExitStatus, c.status);
        if (c.status == 64) {
            EXPECT_EQ(r.Out, "");
            EXPECT_NE(r.Err.find("TRANSFORMACJA_THREADS"), std::string::npos) << r.Err;
        }
    }
}

TEST_F(CliTest, RemovedCurrentDirectoryHasNoControlFile) {
    // The directory goes between the start of the shell and that of the program.
    TTempDir gone;
    WriteFile(gone / "dost65.bin", ReadFile(base / "dost65.bin"));
    WriteFile(lists / "p.txt", "12 5530000.00 4736000.00\n");
    TProcessResult r = RunProcess("/bin/sh", {"-c", "rm -r \"$PWD\" && exec \"$0\" 1965-2000 \"$1\"", kCli, lists / "p.txt"},
                                  {gone.Path().string(), {}, -1});
    EXPECT_EQ(r.ExitStatus, 1) << r.Err;
    EXPECT_EQ(r.Out, "Plik sterujący dla układu 1965 nie istnieje!\n");
    EXPECT_FALSE(std::filesystem::exists(lists / "wynik_2000.txt"));
}

}  // namespace
}  // namespace transformacja
