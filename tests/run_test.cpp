// The conversion run driven through scripted dialogs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>

#include "files/control_file.h"
#include "files/file_error.h"
#include "files/paths.h"
#include "files/point_line.h"
#include "files/result_line.h"
#include "run/transformation_run.h"
#include "test_support.h"

namespace transformacja {
namespace {

using fixtures::GridRecords;
using fixtures::OpenDescriptors;
using fixtures::TScriptedDialogs;
using fixtures::ExpectedResultLine;
using fixtures::ReadFile;
using fixtures::TTempDir;
using fixtures::WriteFile;


class RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        records65 = GridRecords(Profile1965To2000(), ControlCapacity, 0.0, 0.0);
        for (std::size_t i = 0; i < records65.size(); ++i) {
            records65[i].DX = 0.01 * static_cast<double>(i % 17);
            records65[i].DY = -0.02 * static_cast<double>(i % 11);
        }
        WriteFile(base / "dost65.bin", EncodeControlFile(records65));
        WriteFile(base / "dost20.bin", EncodeControlFile(GridRecords(Profile2000To1965(), ControlCapacity, 0.3, -0.1)));
        descriptorsBefore = OpenDescriptors();
    }
    void TearDown() override { EXPECT_EQ(OpenDescriptors(), descriptorsBefore) << "a file stayed open"; }

    // Runs one conversion of the file at path; file failures are returned as their text.
    std::string Run(const TDirectionProfile& profile, std::optional<std::string> path,
                    unsigned threads = 0) {
        dialogs = std::make_unique<TScriptedDialogs>(std::move(path));
        try {
            outcome = RunTransformation(profile, base.Path().string(), *dialogs, threads);
            return "";
        } catch (const TFileError& e) {
            return ErrorBoxText(e.what());
        }
    }

    // The result line the run must write for one input line.
    std::string Expected(const TDirectionProfile& profile, const std::string& inputLine) {
        return ExpectedResultLine(profile, base.Path().string(), inputLine);
    }

    std::vector<std::string> Messages() const { return dialogs->Messages; }

    TTempDir base;   // where the control files lie
    TTempDir input;  // where the point lists lie
    std::vector<TControlRecord> records65;
    std::unique_ptr<TScriptedDialogs> dialogs;
    std::optional<TRunOutcome> outcome;
    std::size_t descriptorsBefore = 0;
};

const std::string kLine1 = "12 5530000.00 4736000.00";
const std::string kLine2 = "A-7   5520000,5   4740000,25   słup graniczny";
const std::string kLine3 = "13 5489342 4760500";

TEST_F(RunTest, ConvertsEveryLineAndSaysWhereTheResultIs) {
    const std::string list = input / "punkty.txt";
    const std::string content = kLine1 + "\r\n" + kLine2 + "\n" + kLine3;
    WriteFile(list, content);
    EXPECT_EQ(Run(Profile1965To2000(), list), "");
    EXPECT_EQ(outcome, TRunOutcome::Converted);
    const std::string result = input / "wynik_2000.txt";
    EXPECT_EQ(Messages(), (std::vector<std::string>{list, "Wynik w pliku :" + result}));
    EXPECT_EQ(ReadFile(result), Expected(Profile1965To2000(), kLine1) + Expected(Profile1965To2000(), kLine2) +
                                    Expected(Profile1965To2000(), kLine3));
    EXPECT_EQ(ReadFile(list), content);
}

TEST_F(RunTest, TwoRunsAndAnyThreadCountGiveIdenticalBytes) {
    const std::string list = input / "punkty.txt";
    std::string content;
    for (int i = 0; i < 9000; ++i)
        content += std::to_string(i) + " " + std::to_string(5490000 + i * 7.125) + " " +
                   std::to_string(4709000 + i * 5.5) + " opis " + std::to_string(i) + "\n";
    WriteFile(list, content);
    ASSERT_EQ(Run(Profile1965To2000(), list, 1), "");
    const std::string first = ReadFile(input / "wynik_2000.txt");
    ASSERT_EQ(Run(Profile1965To2000(), list, 7), "");
    EXPECT_EQ(ReadFile(input / "wynik_2000.txt"), first);
    ASSERT_EQ(Run(Profile1965To2000(), list, 0), "");
    EXPECT_EQ(ReadFile(input / "wynik_2000.txt"), first);
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 9000);
}

struct TRefusalCase {
    const char* name;
    std::string content;
    std::string message;     // UTF-8 text of the last box
    std::size_t linesBefore;  // result lines written before it
};

TEST_F(RunTest, FirstFailingLineEndsTheRunAfterTheLinesBeforeIt) {
    const TDirectionProfile& p = Profile1965To2000();
    std::string manyGood;
    for (int i = 0; i < 5000; ++i) manyGood += kLine1 + "\n";
    const TRefusalCase cases[] = {
        {"easting above 8000000 on the third line", kLine1 + "\n" + kLine2 + "\n7 5530000 8395000\n" + kLine3,
         std::string(p.Texts.MsgWrongSystem), 2},
        {"blank line in the middle", kLine1 + "\n\n" + kLine2, std::string(p.Texts.MsgBadNumber), 1},
        {"first line outside the box", "12 5489341.999 4736000\n" + kLine1, "Współrzędne poza powiatem 12", 0},
        {"number with Polish letters outside", kLine1 + "\nżółw-1 5600000 4736000 opis",
         "Współrzędne poza powiatem żółw-1", 1},
        {"tab-separated line", "12\t5530000\t4736000", std::string(p.Texts.MsgBadNumber), 0},
        {"failure past the first block", manyGood + "x 1", std::string(p.Texts.MsgBadNumber), 5000},
        {"a UTF-16 file", std::string("\xFF\xFE" "1\0 \0" "5\0", 8), std::string(p.Texts.MsgBadNumber), 0},
    };
    for (const TRefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string list = input / "lista.txt";
        WriteFile(list, c.content);
        EXPECT_EQ(Run(p, list), "");
        EXPECT_EQ(outcome, TRunOutcome::Refused);
        EXPECT_EQ(Messages(), (std::vector<std::string>{list, c.message}));
        const std::string result = ReadFile(input / "wynik_2000.txt");
        EXPECT_EQ(static_cast<std::size_t>(std::count(result.begin(), result.end(), '\n')), c.linesBefore);
        if (c.linesBefore > 0) {
            EXPECT_EQ(result.substr(0, Expected(p, kLine1).size()), Expected(p, kLine1));
        }
        EXPECT_EQ(ReadFile(list), c.content);
    }
}

TEST_F(RunTest, FailingLineAnywhereInTheBlocksKeepsExactlyTheLinesBeforeIt) {
    // Blocks are read ahead of the conversion and their sizes vary; wherever the failing
    // line falls, the result is the full run's first lines, for any thread count.
    const TDirectionProfile& p = Profile1965To2000();
    std::string content;
    for (int i = 0; i < 40000; ++i)
        content += std::to_string(i) + " " + std::to_string(5490000 + i * 1.625) + " " +
                   std::to_string(4709000 + i * 1.25) + " opis\n";
    const std::string list = input / "punkty.txt";
    WriteFile(list, content);
    ASSERT_EQ(Run(p, list, 1), "");
    const std::string full = ReadFile(input / "wynik_2000.txt");
    for (std::size_t failingLine : {std::size_t{0}, std::size_t{1023}, std::size_t{1024}, std::size_t{1025},
                                    std::size_t{5000}, std::size_t{39999}}) {
        std::size_t start = 0;
        for (std::size_t k = 0; k < failingLine; ++k) start = content.find('\n', start) + 1;
        const std::string broken = content.substr(0, start) + "x 1 y\n" + content.substr(start);
        WriteFile(list, broken);
        for (unsigned threads : {1u, 2u, 0u}) {
            SCOPED_TRACE("failing line " + std::to_string(failingLine) + ", threads " + std::to_string(threads));
            ASSERT_EQ(Run(p, list, threads), "");
            EXPECT_EQ(Messages().back(), p.Texts.MsgBadNumber);
            std::size_t end = 0;
            for (std::size_t k = 0; k < failingLine; ++k) end = full.find('\n', end) + 1;
            EXPECT_EQ(ReadFile(input / "wynik_2000.txt"), full.substr(0, end));
        }
    }
}

TEST_F(RunTest, MissingControlFileIsReportedWithoutADialog) {
    std::filesystem::remove(base / "dost65.bin");
    std::filesystem::create_directory(base / "dost65.bin");
    std::filesystem::remove(base / "dost20.bin");
    for (const TDirectionProfile* p : {&Profile1965To2000(), &Profile2000To1965()}) {
        EXPECT_EQ(Run(*p, input / "x.txt"), "");
        EXPECT_EQ(Messages(), std::vector<std::string>{std::string(p->Texts.MsgNoControlFile)});
        EXPECT_EQ(dialogs->DialogsShown, 0);
        EXPECT_EQ(outcome, TRunOutcome::Refused);
    }
}

TEST_F(RunTest, CancelledDialog) {
    EXPECT_EQ(Run(Profile2000To1965(), std::nullopt), "");
    EXPECT_EQ(Messages(), std::vector<std::string>{"Rezygnacja z wyboru pliku"});
    EXPECT_EQ(outcome, TRunOutcome::Refused);
}

TEST_F(RunTest, OwnResultFileIsRefusedAndTheOtherDirectionsIsAccepted) {
    const std::string own = input / "wynik_2000.txt";
    WriteFile(own, kLine1 + "\n");
    EXPECT_EQ(Run(Profile1965To2000(), own), "");
    EXPECT_EQ(Messages(), (std::vector<std::string>{own, "Wybierz plik w układzie 1965 !"}));
    EXPECT_EQ(ReadFile(own), kLine1 + "\n");
    EXPECT_FALSE(std::filesystem::exists(input / "wynik_1965.txt"));

    // The 1965 result is a valid 1965 list for the way back... and a 2000 list for this one.
    const std::string other = input / "wynik_1965.txt";
    WriteFile(other, kLine1 + "\n");
    EXPECT_EQ(Run(Profile1965To2000(), other), "");
    EXPECT_EQ(outcome, TRunOutcome::Converted);
    EXPECT_EQ(ReadFile(own), Expected(Profile1965To2000(), kLine1));

    const std::string upper = input / "WYNIK_2000.TXT";
    WriteFile(upper, kLine1 + "\n");
    EXPECT_EQ(Run(Profile1965To2000(), upper), "");
    EXPECT_EQ(outcome, TRunOutcome::Converted);
}

TEST_F(RunTest, ResultOfTheOtherDirectionConvertsBack) {
    const std::string list = input / "punkty.txt";
    WriteFile(list, kLine1 + "\n" + kLine2 + "\n");
    ASSERT_EQ(Run(Profile1965To2000(), list), "");
    ASSERT_EQ(Run(Profile2000To1965(), input / "wynik_2000.txt"), "");
    EXPECT_EQ(outcome, TRunOutcome::Converted);
    const std::string back = ReadFile(input / "wynik_1965.txt");
    EXPECT_EQ(back.substr(0, 3), "12 ");
    EXPECT_NE(back.find("  słup graniczny\r\n"), std::string::npos);  // the added space travels along
}

TEST_F(RunTest, EmptyInputGivesAnEmptyResult) {
    const std::string list = input / "pusty.txt";
    WriteFile(list, "");
    EXPECT_EQ(Run(Profile2000To1965(), list), "");
    EXPECT_EQ(Messages(), (std::vector<std::string>{list, "Wynik w pliku :" + (input / "wynik_1965.txt")}));
    EXPECT_EQ(ReadFile(input / "wynik_1965.txt"), "");
}

TEST_F(RunTest, MissingInputIsAFileFailureAfterThePathIsShown) {
    const std::string list = input / "nie_ma.txt";
    EXPECT_EQ(Run(Profile1965To2000(), list), "File not found.");
    EXPECT_EQ(Messages(), std::vector<std::string>{list});
    EXPECT_FALSE(std::filesystem::exists(input / "wynik_2000.txt"));
    // Own result name that does not exist: the open fails before the name is looked at.
    EXPECT_EQ(Run(Profile1965To2000(), input / "wynik_2000.txt"), "File not found.");
}

TEST_F(RunTest, ResultThatIsTheInputThroughALinkLeavesTheInputIntact) {
    const std::string list = input / "punkty.txt";
    WriteFile(list, kLine1 + "\n");
    std::filesystem::create_symlink(list, input / "wynik_2000.txt");
    EXPECT_EQ(Run(Profile1965To2000(), list), "I/O error 32.");
    EXPECT_EQ(ReadFile(list), kLine1 + "\n");

    std::filesystem::remove(input / "wynik_2000.txt");
    std::filesystem::create_hard_link(list, input / "wynik_2000.txt");
    EXPECT_EQ(Run(Profile1965To2000(), list), "I/O error 32.");
    EXPECT_EQ(ReadFile(list), kLine1 + "\n");

    // A link chosen as input that leads to the result file itself.
    std::filesystem::remove(input / "wynik_2000.txt");
    WriteFile(input / "wynik_2000.txt", kLine2 + "\n");
    std::filesystem::create_symlink(input / "wynik_2000.txt", input / "skrot.txt");
    EXPECT_EQ(Run(Profile1965To2000(), input / "skrot.txt"), "I/O error 32.");
    EXPECT_EQ(ReadFile(input / "wynik_2000.txt"), kLine2 + "\n");
    EXPECT_EQ(Messages(), std::vector<std::string>{input / "skrot.txt"});
}

TEST_F(RunTest, ControlFileChosenAsInputIsReadLikeAnyList) {
    const std::string control = base / "dost65.bin";
    const std::string before = ReadFile(control);
    EXPECT_EQ(Run(Profile1965To2000(), control), "");
    EXPECT_EQ(Messages().back(), "Błąd w pliku wejściowym. Sprawdź i spróbuj jeszcze raz");
    EXPECT_EQ(ReadFile(control), before);
    EXPECT_EQ(ReadFile(base / "wynik_2000.txt"), "");
}

TEST_F(RunTest, EmptyControlFileIsReadBeyondEndOfFileAfterTheResultIsCreated) {
    WriteFile(base / "dost65.bin", "");
    const std::string list = input / "punkty.txt";
    WriteFile(list, kLine1 + "\n");
    EXPECT_EQ(Run(Profile1965To2000(), list), "Read beyond end of file.");
    EXPECT_EQ(ReadFile(input / "wynik_2000.txt"), "");
}

TEST_F(RunTest, LongDirectoryIsHandledInFull) {
    std::filesystem::path dir = input.Path();
    while (dir.string().size() < 400) dir /= std::string(60, 'k');
    std::filesystem::create_directories(dir);
    const std::string list = (dir / "p.txt").string();
    WriteFile(list, kLine1 + "\n");
    EXPECT_EQ(Run(Profile1965To2000(), list), "");
    EXPECT_EQ(Messages().back(), "Wynik w pliku :" + (dir / "wynik_2000.txt").string());
    EXPECT_EQ(ReadFile((dir / "wynik_2000.txt").string()), Expected(Profile1965To2000(), kLine1));
}

TEST_F(RunTest, ResultAnotherRunIsWritingIsASharingViolation) {
    const std::string list = input / "punkty.txt";
    WriteFile(list, kLine1 + "\n");
    WriteFile(input / "wynik_2000.txt", "the other run's line\r\n");
    {
        TSystemFile otherRun(input / "wynik_2000.txt", TFileAccess::WriteExclusive);
        EXPECT_EQ(Run(Profile1965To2000(), list), "I/O error 32.");
        EXPECT_EQ(Messages(), std::vector<std::string>{list});
        EXPECT_EQ(ReadFile(input / "wynik_2000.txt"), "the other run's line\r\n");
    }
    EXPECT_EQ(Run(Profile1965To2000(), list), "");  // once it has closed it
    EXPECT_EQ(ReadFile(input / "wynik_2000.txt"), Expected(Profile1965To2000(), kLine1));
}

TEST(PathParts, SplitAtTheLastSeparator) {
    EXPECT_EQ(FileNamePart("/a/b/wynik_2000.txt"), "wynik_2000.txt");
    EXPECT_EQ(DirectoryPart("/a/b/wynik_2000.txt"), "/a/b/");
    EXPECT_EQ(FileNamePart("plik"), "plik");
    EXPECT_EQ(DirectoryPart("plik"), "");
    EXPECT_EQ(DirectoryPart("/x"), "/");
}

TEST_F(RunTest, DamagedControlFileEndsTheRunWithAnEmptyResult) {
    records65[5000].DY = std::numeric_limits<double>::quiet_NaN();
    WriteFile(base / "dost65.bin", EncodeControlFile(records65));
    const std::string list = input / "punkty.txt";
    WriteFile(list, kLine1 + "\n" + kLine2 + "\n");
    EXPECT_EQ(Run(Profile1965To2000(), list), "Invalid numeric input.");
    EXPECT_EQ(Messages(), std::vector<std::string>{list});
    EXPECT_EQ(ReadFile(input / "wynik_2000.txt"), "");
}

TEST_F(RunTest, PointWithANonFiniteResultEndsTheRunAfterTheLinesBeforeIt) {
    // A correction so large that the weight 1e18 of a point lying on its control point
    // overflows: that point alone comes out infinite.
    records65[4321].DX = 1e300;
    WriteFile(base / "dost65.bin", EncodeControlFile(records65));
    const auto shortest = [](double v) {
        char text[32];
        return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
    };
    const std::string onControlPoint = "Z " + shortest(records65[4321].X) + " " + shortest(records65[4321].Y);
    ASSERT_EQ(std::get<TPointLine>(ParsePointLine(onControlPoint)).X, records65[4321].X);
    ASSERT_EQ(std::get<TPointLine>(ParsePointLine(onControlPoint)).Y, records65[4321].Y);
    for (std::size_t before : {std::size_t{0}, std::size_t{1500}, std::size_t{5000}}) {
        SCOPED_TRACE(before);
        std::string content;
        for (std::size_t i = 0; i < before; ++i) content += kLine1 + "\n";
        content += onControlPoint + "\n" + kLine2 + "\n";
        const std::string list = input / "punkty.txt";
        WriteFile(list, content);
        for (unsigned threads : {1u, 0u}) {
            EXPECT_EQ(Run(Profile1965To2000(), list, threads), "Invalid numeric input.");
            const std::string result = ReadFile(input / "wynik_2000.txt");
            EXPECT_EQ(static_cast<std::size_t>(std::count(result.begin(), result.end(), '\n')), before);
            if (before > 0) {
                EXPECT_EQ(result.substr(0, result.find('\n') + 1), Expected(Profile1965To2000(), kLine1));
            }
            EXPECT_EQ(result.find("inf"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace transformacja
