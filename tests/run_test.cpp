// The conversion run driven through scripted dialogs.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <utility>

#include "files/control_file.h"
#include "files/point_line.h"
#include "files/result_line.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "files/point_list_reader.h"
#include "files/result_writer.h"
#include "run/block_pipeline.h"
#include "run/ending_detail.h"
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
using fixtures::WriteControlFiles;
using fixtures::WriteFile;

// Each test gets two folders of its own, because a result is written beside its list: with the
// lists kept apart from the control files, a result that turns up in base is a mistake a test can
// see. Run leaves what it found in the members below, and a second call replaces only what its own
// way of ending sets. A test that looks at dialogs must have called Run first, since until then
// the pointer is null.
class RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The 1965 control file with corrections that vary from point to point, kept in
        // records65 for the cases that rewrite it.
        WriteControlFiles(base.Path().string());
        // The corrections go from 0 to 0.16 in DX and from 0 to -0.20 in DY. As 17 and 11 share no
        // factor, a pair comes back only after 187 records: index 4321 gets 3 * 0.01 = 0.03 and 9
        // * -0.02 = -0.18. With equal corrections everywhere, a mix-up of neighbouring control
        // points could go unseen.
        records65 = GridRecords(Profile1965To2000(), ControlCapacity, 0.0, 0.0);
        for (std::size_t i = 0; i < records65.size(); ++i) {
            records65[i].DX = 0.01 * static_cast<double>(i % 17);
            records65[i].DY = -0.02 * static_cast<double>(i % 11);
        }
        WriteFile(base / "dost65.bin", EncodeControlFile(records65));
        // Counted last, once the fixture's own files are written. TearDown counts again after the
        // test's body has ended and its local readers and writers are destroyed, so a difference
        // points at a file that a run left open, on its refusing and failing paths too.
        descriptorsBefore = OpenDescriptors();
    }
    void TearDown() override { EXPECT_EQ(OpenDescriptors(), descriptorsBefore) << "a file stayed open"; }

    // Runs one conversion of the file at path; file failures are returned as their text.
    std::string Run(const TDirectionProfile& profile, std::optional<std::string> path,
                    unsigned threads = 0, TListKind form = TListKind::PointList) {
        // Made anew before the try block, so that Messages and Detail belong to this run even when
        // it raises. The path is what the scripted dialog answers; nullopt plays a cancelled
        // choice.
        dialogs = std::make_unique<TScriptedDialogs>(std::move(path));
        try {
            // The empty text returned next says only that no TFileError was raised: the run may
            // have converted the list or refused it, and outcome tells which. When a failure is
            // raised the assignment does not happen, and outcome still holds the value of an
            // earlier run.
            outcome = RunTransformation(profile, base.Path().string(), *dialogs, threads, form);
            return "";
        } catch (const TFileError& e) {
            // The returned text is what the error box shows, while this detail says which file and
            // why. A later run that raises nothing does not clear it, so a test reads it right
            // after a run that returned a text.
            failureDetail = FileFailureDetail(e);
            return ErrorBoxText(e.what());
        }
    }

    // The result line the run must write for one input line.
    std::string Expected(const TDirectionProfile& profile, const std::string& inputLine) {
        return ExpectedResultLine(profile, base.Path().string(), inputLine);
    }

    std::vector<std::string> Messages() const { return dialogs->Messages; }

    // The lines of the list at path converted with records as the table, past the
    // refusal of unusable control data that a run's loading makes (for the pipeline's
    // own guards against extreme tables); the result beside it, the failure's text.
    std::string ConvertWithTable(const std::vector<TControlRecord>& records, const std::string& path) {
        // Built straight from the records, without a control file, so values that a run would turn
        // away at loading reach the conversion. The direction and the result's name are fixed:
        // 1965 to 2000, into wynik_2000.txt in the folder of path.
        const std::unique_ptr<TControlTable> table = fixtures::TableFromRecords(records);
        TScriptedDialogs quiet(std::nullopt);
        try {
            TPointListReader reader(path);
            TResultWriter writer(OpenResultFile(DirectoryPart(path) + "wynik_2000.txt",
                                                {reader.File(), reader.File(), base / "dost20.bin"}));
            // The ending that ConvertLines returns is not looked at, so the lists given here must
            // hold only lines that it accepts or that make it raise: a refused line would still
            // return an empty text. When it raises, Close is not reached and the writer is
            // destroyed uncommitted, which is how the result's name stays free.
            ConvertLines(Profile1965To2000(), *table, reader, writer, quiet, 0);
            writer.Close();
            return "";
        } catch (const TFileError& e) {
            failureDetail = FileFailureDetail(e);
            return ErrorBoxText(e.what());
        }
    }

    // Rewrites the 1965 control file so that the line returned, a point lying on one of
    // its control points, comes out infinite: a correction so large that the weight 1e18
    // of that point overflows.
    std::string LineWithAnInfiniteResult() {
        // The product 1e300 * 1e18 = 1e318 is past the largest double, about 1.8e308, so it
        // becomes infinite. The change stays in records65, so a caller must build its table after
        // this call, not before it.
        records65[4321].DX = 1e300;
        WriteFile(base / "dost65.bin", EncodeControlFile(records65));  // for a run, which refuses it
        // to_chars without a precision writes the shortest text that reads back as the very same
        // double. That exactness matters: the point must coincide with the control point, since a
        // point even slightly off it would get another weight and might come out finite. The
        // characters have no closing NUL, so the string ends at the returned ptr; 32 bytes hold
        // any double in this form.
        const auto shortest = [](double v) {
            char text[32];
            return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
        };
        return "Z " + shortest(records65[4321].X) + " " + shortest(records65[4321].Y);
    }

    TTempDir base;   // where the control files lie
    TTempDir input;  // where the point lists lie
    std::vector<TControlRecord> records65;
    std::unique_ptr<TScriptedDialogs> dialogs;
    // Empty until a run first returns. Read it only after Run gave an empty text, since after a
    // raised failure it describes an earlier run.
    std::optional<TRunOutcome> outcome;
    std::optional<TEndingDetail> failureDetail;  // of the last run that raised
    std::size_t descriptorsBefore = 0;
};

// The result line, with its CR LF, of inputLine converted 1965 to 2000 with table.
std::string ExpectedWithTable(const TControlTable& table, const std::string& inputLine) {
    // std::get throws when inputLine does not parse, so a mistyped test line fails its test
    // instead of giving an odd expectation. The steps are the library's own functions called one
    // after another, which means that comparisons with this text check how the pipeline cuts,
    // orders and joins the lines, not the arithmetic of the transformation.
    const TPointLine line = std::get<TPointLine>(ParsePointLine(inputLine));
    const TPlanePoint p = TransformPoint(Profile1965To2000().Params, table, line.X, line.Y);
    return FormatResultLine(Profile1965To2000(), line, p.X, p.Y) + "\r\n";
}

// A detail as a test expects it.
std::string Shown(const std::optional<TEndingDetail>& detail) {
    // The placeholder keeps two endings apart: a detail that was never set, and one that is set
    // but has nothing to say, which shows as an empty text, as after a cancelled dialog.
    return detail ? DetailLine(*detail) : std::string("<no detail>");
}

// The three good lines differ in form on purpose of the tests below: full stops with two decimals,
// then decimal commas with runs of spaces and a text in Polish letters, then whole numbers without
// a text.
const std::string kLine1 = "12 5530000.00 4736000.00";
const std::string kLine2 = "A-7   5520000,5   4740000,25   słup graniczny";
// This point lies on the corner of the 1965 box, with the smallest x and the largest y that are
// accepted. As it converts, the bounds belong to the box; 5489341.999, a millimetre less, is
// refused further down.
const std::string kLine3 = "13 5489342 4760500";

TEST_F(RunTest, ConvertsEveryLineAndSaysWhereTheResultIs) {
    const std::string list = input / "punkty.txt";
    // One line ends in CR LF, one in LF and the last in nothing, and all three must come out. The
    // expected result has one line end throughout, whatever the list had.
    const std::string content = kLine1 + "\r\n" + kLine2 + "\n" + kLine3;
    WriteFile(list, content);
    EXPECT_EQ(Run(Profile1965To2000(), list), "");
    EXPECT_EQ(outcome, TRunOutcome::Converted);
    const std::string result = input / "wynik_2000.txt";
    // The order counts as well: the chosen path is shown first, before the files are opened, and
    // the closing message comes last. A run that fails in between therefore leaves the path alone
    // in the messages.
    EXPECT_EQ(Messages(), (std::vector<std::string>{list, "Wynik w pliku :" + result}));
    EXPECT_EQ(ReadFile(result), Expected(Profile1965To2000(), kLine1) + Expected(Profile1965To2000(), kLine2) +
                                    Expected(Profile1965To2000(), kLine3));
    EXPECT_EQ(ReadFile(list), content);
}

TEST_F(RunTest, TwoRunsAndAnyThreadCountGiveIdenticalBytes) {
    const std::string list = input / "punkty.txt";
    std::string content;
    // 9000 lines go past the first block of 1024, so more than one block is shared among the
    // threads. The steps keep the last point inside the box: x ends at 5490000 + 8999 * 7.125 =
    // 5554117.875 and y at 4709000 + 8999 * 5.5 = 4758494.5.
    for (int i = 0; i < 9000; ++i)
        content += std::to_string(i) + " " + std::to_string(5490000 + i * 7.125) + " " +
                   std::to_string(4709000 + i * 5.5) + " opis " + std::to_string(i) + "\n";
    WriteFile(list, content);
    ASSERT_EQ(Run(Profile1965To2000(), list, 1), "");
    const std::string first = ReadFile(input / "wynik_2000.txt");
    ASSERT_EQ(Run(Profile1965To2000(), list, 7), "");
    EXPECT_EQ(ReadFile(input / "wynik_2000.txt"), first);
    // A thread count of 0 asks for every thread of the machine, so this comparison covers a number
    // that differs from one machine to another.
    ASSERT_EQ(Run(Profile1965To2000(), list, 0), "");
    EXPECT_EQ(ReadFile(input / "wynik_2000.txt"), first);
    // Equal bytes alone would also pass if every run lost the same lines; the count of line ends
    // rules that out.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 9000);
}

TEST_F(RunTest, ResultLinesLongerThanTheRoomTheirUnitHasAreWrittenWhole) {
    // A correction so large near the points that every x comes out far beyond 2^53,
    // written with all its digits: result lines much longer than the lines read, among
    // lines of every length, over several blocks.
    records65[4321].DX = 1e200;
    // Built after the correction was changed, since the expected lines below are computed from
    // this table and must know the same huge value that ConvertWithTable gets through records65.
    const std::unique_ptr<TControlTable> table = fixtures::TableFromRecords(records65);
    const std::string list = input / "punkty.txt";
    std::string content, expected;
    for (int i = 0; i < 3000; ++i) {
        // The text after the coordinates has 0 to 39 letters, so the room that a unit of lines has
        // varies from one to the next. Every fortieth line has no letters and ends in a blank
        // after y, which covers the trimming of trailing blanks on the way.
        const std::string line = std::to_string(i) + " " + std::to_string(5490000 + i * 11) + " " +
                                 std::to_string(4709000 + i * 7) + " " + std::string(static_cast<std::size_t>(i % 40), 'o');
        content += line + "\n";
        expected += ExpectedWithTable(*table, line);
    }
    WriteFile(list, content);
    ASSERT_EQ(ConvertWithTable(records65, list), "");
    const std::string result = ReadFile(input / "wynik_2000.txt");
    // Proves that the case is the one meant: the result must exceed the list by more than 100
    // bytes a line on average. Without it, the comparison below would also pass with lines that
    // fit their room, and test nothing new.
    EXPECT_GT(result.size(), content.size() + 3000 * 100);
    EXPECT_EQ(result, expected);
}

struct TRefusalCase {
    const char* name;
    std::string content;
    std::string message;     // UTF-8 text of the last box
    std::size_t linesBefore;  // good lines before it
};

// A refused run writes no result: the name keeps what it held, nothing or the last
// whole result, and no temporary file stays beside it.
TEST_F(RunTest, FirstFailingLineEndsTheRunAndTheResultNameKeepsWhatItHeld) {
    const TDirectionProfile& p = Profile1965To2000();
    // 5000 good lines fill the first block of 1024 and run on into the second, so the line after
    // them, number 5001, is refused when whole blocks lie before it.
    std::string manyGood;
    for (int i = 0; i < 5000; ++i) manyGood += kLine1 + "\n";
    // The UTF-16 content is built with its length, 8, because it holds NUL bytes at which a plain
    // literal would end: two bytes of mark, then a digit, a space and a digit with a NUL each. Its
    // literal is cut after the mark since a hex escape takes in every hex digit that follows it.
    // The UTF-16 list needs no rule of its own to be refused: it gets the message of a bad number.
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
    const std::string result = input / "wynik_2000.txt";
    // Every case runs once with the name free and once with a whole result under it. The first
    // shows that nothing is created, the second that nothing is overwritten or removed; either
    // alone would miss half of the promise.
    for (const bool oldResult : {false, true}) {
        for (const TRefusalCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (oldResult ? ", over an old result" : ""));
            const std::string list = input / "lista.txt";
            WriteFile(list, c.content);
            // Clears what the case before may have left, so a file found after this run can only
            // come from this run or from the next statement.
            std::filesystem::remove(result);
            if (oldResult) WriteFile(result, Expected(p, kLine2));
            EXPECT_EQ(Run(p, list), "");
            EXPECT_EQ(outcome, TRunOutcome::Refused);
            // The refusal's box comes instead of the closing message, and the run returned an
            // empty text above: a bad line is an ordinary ending, not a file failure.
            EXPECT_EQ(Messages(), (std::vector<std::string>{list, c.message}));
            if (oldResult) {
                EXPECT_EQ(ReadFile(result), Expected(p, kLine2));
            } else {
                EXPECT_FALSE(std::filesystem::exists(result));
            }
            // The temporary file lies under a name derived from the result's, in the same folder.
            // One left behind would clutter the user's folder, so a refusal has to remove it as
            // well as to spare the result.
            EXPECT_FALSE(std::filesystem::exists(TemporaryResultPath(result)));
            EXPECT_EQ(ReadFile(list), c.content);
        }
    }
}

TEST_F(RunTest, FailingLineAnywhereInTheBlocksLeavesTheLastResultWhole) {
    // Blocks are read ahead of the conversion and their sizes vary, and lines before the
    // failing one are written: wherever it falls, for any thread count, the last whole
    // result stays under the name (the lines before it are what the model test checks).
    const TDirectionProfile& p = Profile1965To2000();
    // 40000 lines make three blocks: 1024, then 32768, then the remaining 6208. The largest x is
    // 5490000 + 39999 * 1.625 = 5554998.375 and the largest y 4758998.75, so the inserted line is
    // the only one that can be refused.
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
            EXPECT_EQ(Shown(dialogs->Detail), list + ":" + std::to_string(failingLine + 1) + ": pole y „y” nie jest liczbą");
            // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both texts on a
            // mismatch, 40000 lines each. The good result was written once, before the loops: as
            // every run since was refused, any change to it is the work of one of them.
            EXPECT_TRUE(ReadFile(input / "wynik_2000.txt") == full) << "the last result changed";
        }
    }
}

TEST_F(RunTest, MissingControlFileIsReportedWithoutADialog) {
    // Two ways of having no control file: for 1965 a folder bears its name, for 2000 nothing does.
    // Both must give the same message, so it is not enough for the run to ask whether the name
    // exists.
    std::filesystem::remove(base / "dost65.bin");
    std::filesystem::create_directory(base / "dost65.bin");
    std::filesystem::remove(base / "dost20.bin");
    for (const TDirectionProfile* p : {&Profile1965To2000(), &Profile2000To1965()}) {
        EXPECT_EQ(Run(*p, input / "x.txt"), "");
        // The control file is looked for before the user is asked for a list. That is why no path
        // stands in front of the message, unlike in the other refusals, and why the count of
        // dialogs is 0.
        EXPECT_EQ(Messages(), std::vector<std::string>{std::string(p->Texts.MsgNoControlFile)});
        EXPECT_EQ(dialogs->DialogsShown, 0);
        EXPECT_EQ(outcome, TRunOutcome::Refused);
    }
}

TEST_F(RunTest, CancelledDialog) {
    // A cancelled choice counts as refused and raises nothing. There is no path to show, so the
    // message stands alone.
    EXPECT_EQ(Run(Profile2000To1965(), std::nullopt), "");
    EXPECT_EQ(Messages(), std::vector<std::string>{"Rezygnacja z wyboru pliku"});
    EXPECT_EQ(outcome, TRunOutcome::Refused);
}

TEST_F(RunTest, OwnResultFileIsRefusedAndTheOtherDirectionsIsAccepted) {
    const std::string own = input / "wynik_2000.txt";
    // The content would convert without trouble, so only the name can bring about the refusal.
    // This guards against the likely slip of choosing the last result again as the source.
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
    // The name that was refused as a list a moment ago is now the place of the result, and its
    // former content is replaced by the converted line.
    EXPECT_EQ(ReadFile(own), Expected(Profile1965To2000(), kLine1));

    // The name check heeds letter case, so this list gets past it on every system. Where names
    // differ by case it is simply another file, and the result goes beside it. On Windows it is
    // the result's own file, which the run already holds as its input, and the clash of the two
    // openings is what keeps the list from being overwritten.
    const std::string upper = input / "WYNIK_2000.TXT";
    WriteFile(upper, kLine1 + "\n");
#ifdef _WIN32
    // Names differing only in letter case are one file on Windows: the result itself.
    EXPECT_EQ(Run(Profile1965To2000(), upper), "I/O error 32.");
    EXPECT_EQ(ReadFile(upper), kLine1 + "\n");
#else
    EXPECT_EQ(Run(Profile1965To2000(), upper), "");
    EXPECT_EQ(outcome, TRunOutcome::Converted);
#endif
}

TEST_F(RunTest, ResultOfTheOtherDirectionConvertsBack) {
    const std::string list = input / "punkty.txt";
    WriteFile(list, kLine1 + "\n" + kLine2 + "\n");
    ASSERT_EQ(Run(Profile1965To2000(), list), "");
    // The result of one direction is given to the other as it was written, CR LF and padded fields
    // included. This holds the writer and the parser to the same format.
    ASSERT_EQ(Run(Profile2000To1965(), input / "wynik_2000.txt"), "");
    EXPECT_EQ(outcome, TRunOutcome::Converted);
    const std::string back = ReadFile(input / "wynik_1965.txt");
    EXPECT_EQ(back.substr(0, 3), "12 ");
    EXPECT_NE(back.find("  słup graniczny\r\n"), std::string::npos);  // the added space travels along
}

TEST_F(RunTest, EmptyInputGivesAnEmptyResult) {
    const std::string list = input / "pusty.txt";
    // No line means no bad line: the run converts nothing, shows the closing message and leaves an
    // empty result.
    WriteFile(list, "");
    EXPECT_EQ(Run(Profile2000To1965(), list), "");
    EXPECT_EQ(Messages(), (std::vector<std::string>{list, "Wynik w pliku :" + (input / "wynik_1965.txt")}));
    EXPECT_EQ(ReadFile(input / "wynik_1965.txt"), "");
}

TEST_F(RunTest, MissingInputIsAFileFailureAfterThePathIsShown) {
    const std::string list = input / "nie_ma.txt";
    EXPECT_EQ(Run(Profile1965To2000(), list), "File not found.");
    // The path was shown before the open was tried; the failure itself travels as an exception and
    // is not among the messages. Since the list is opened before the result, a missing list leaves
    // no empty result behind, as the next check shows.
    EXPECT_EQ(Messages(), std::vector<std::string>{list});
    EXPECT_FALSE(std::filesystem::exists(input / "wynik_2000.txt"));
    // Own result name that does not exist: the open fails before the name is looked at.
    EXPECT_EQ(Run(Profile1965To2000(), input / "wynik_2000.txt"), "File not found.");
}

TEST_F(RunTest, ResultThatIsTheInputThroughALinkLeavesTheInputIntact) {
    const std::string list = input / "punkty.txt";
    WriteFile(list, kLine1 + "\n");
    if (fixtures::SymlinksPossible()) {
        // The result's name now leads to the list, and writing to it would destroy the list while
        // it is read. The two paths differ as text, so the run has to compare the files
        // themselves, not their names.
        std::filesystem::create_symlink(list, input / "wynik_2000.txt");
        EXPECT_EQ(Run(Profile1965To2000(), list), "I/O error 32.");
        EXPECT_EQ(ReadFile(list), kLine1 + "\n");
        std::filesystem::remove(input / "wynik_2000.txt");
    }

    // A hard link does the same with no link to follow: both names belong to one file in equal
    // right. It also covers systems where the test may not create symbolic links.
    std::filesystem::create_hard_link(list, input / "wynik_2000.txt");
    EXPECT_EQ(Run(Profile1965To2000(), list), "I/O error 32.");
    EXPECT_EQ(ReadFile(list), kLine1 + "\n");

    // A link chosen as input that leads to the result file itself.
    std::filesystem::remove(input / "wynik_2000.txt");
    if (!fixtures::SymlinksPossible()) return;
    WriteFile(input / "wynik_2000.txt", kLine2 + "\n");
    // The reverse: the chosen name is harmless, but the file behind it is the result. The name
    // check passes it, so it ends as a file failure and not with the message that asks for another
    // list, and the result's content must survive.
    std::filesystem::create_symlink(input / "wynik_2000.txt", input / "skrot.txt");
    EXPECT_EQ(Run(Profile1965To2000(), input / "skrot.txt"), "I/O error 32.");
    EXPECT_EQ(ReadFile(input / "wynik_2000.txt"), kLine2 + "\n");
    EXPECT_EQ(Messages(), std::vector<std::string>{input / "skrot.txt"});
}

TEST_F(RunTest, ControlFileChosenAsInputIsReadLikeAnyList) {
    // The list lies in base here, so the result would be written among the control files, where
    // the last check looks for it. The run has the same file open twice, as the control file and
    // as the list, and both openings must go together.
    const std::string control = base / "dost65.bin";
    const std::string before = ReadFile(control);
    EXPECT_EQ(Run(Profile1965To2000(), control), "");
    EXPECT_EQ(Messages().back(), "Błąd w pliku wejściowym. Sprawdź i spróbuj jeszcze raz");
    EXPECT_EQ(ReadFile(control), before);
    EXPECT_FALSE(std::filesystem::exists(base / "wynik_2000.txt"));
}

TEST_F(RunTest, ShortControlFileIsReadBeyondEndOfFileAndTheOldResultStays) {
    const std::string full = EncodeControlFile(records65);
    // A record takes 32 bytes and the count in the detail is that of whole ones. 1000 bytes give
    // 31 and 8 bytes over; half of 10121 * 32 = 323872 bytes is 161936, which gives 5060 and half
    // a record; 20 bytes off the end leave 10120 and a tail of 12. The word changes with the
    // number, since Polish has one form for 1 and others for the rest.
    const struct {
        const char* name;
        std::string bytes;
        const char* detail;
    } cases[] = {
        {"empty", "", "0 rekordów zamiast 10121"},
        {"one record", full.substr(0, 32), "1 rekord zamiast 10121"},
        {"1000 bytes", full.substr(0, 1000), "31 rekordów zamiast 10121"},
        {"half", full.substr(0, full.size() / 2), "5060 rekordów zamiast 10121"},
        {"one record short, with a tail", full.substr(0, full.size() - 20), "10120 rekordów zamiast 10121"},
    };
    const std::string list = input / "punkty.txt";
    WriteFile(list, kLine1 + "\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(base / "dost65.bin", c.bytes);
        // Written again in each round, so that the check after the run speaks of this run. The
        // control file is found short before the result is touched, and the damaged file is left
        // as it was for whoever has to examine it.
        WriteFile(input / "wynik_2000.txt", "earlier result\r\n");
        EXPECT_EQ(Run(Profile1965To2000(), list), "Read beyond end of file.");
        EXPECT_EQ(Shown(failureDetail), base / "dost65.bin" + ": plik sterujący: " + c.detail);
        EXPECT_EQ(ReadFile(input / "wynik_2000.txt"), "earlier result\r\n");
        EXPECT_EQ(ReadFile(base / "dost65.bin"), c.bytes);
        EXPECT_EQ(ReadFile(list), kLine1 + "\n");
    }
}

TEST_F(RunTest, LongDirectoryIsHandledInFull) {
    // Each part has 60 letters, well within the 255 that a name may have, while the whole passes
    // 400 and with it the 260 of the short path form on Windows. A fixed buffer for paths would
    // cut the name here, in opening the list or in the closing message.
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
        // The other run holds the file its result is written to until it is whole.
        TSystemFile otherRun(TemporaryResultPath(input / "wynik_2000.txt"), TFileAccess::WriteExclusive);
        // Both runs derive the same temporary name from the result's, so the second meets the
        // first there and is turned away before it has written anything. The result's own name is
        // free meanwhile and keeps its content.
        EXPECT_EQ(Run(Profile1965To2000(), list), "I/O error 32.");
        EXPECT_EQ(Messages(), std::vector<std::string>{list});
        EXPECT_EQ(ReadFile(input / "wynik_2000.txt"), "the other run's line\r\n");
    }
    // The block's end destroyed otherRun and released its hold. A temporary name used before is no
    // obstacle by itself; only a file still held is.
    EXPECT_EQ(Run(Profile1965To2000(), list), "");  // once it has closed it
    EXPECT_EQ(ReadFile(input / "wynik_2000.txt"), Expected(Profile1965To2000(), kLine1));
}

// The directory keeps its last separator, so that directory and name joined give the path again
// and a result's path is made by appending a name. A path without a separator has an empty
// directory, not a dot, and the root stays a single slash.
TEST(PathParts, SplitAtTheLastSeparator) {
    EXPECT_EQ(FileNamePart("/a/b/wynik_2000.txt"), "wynik_2000.txt");
    EXPECT_EQ(DirectoryPart("/a/b/wynik_2000.txt"), "/a/b/");
    EXPECT_EQ(FileNamePart("plik"), "plik");
    EXPECT_EQ(DirectoryPart("plik"), "");
    EXPECT_EQ(DirectoryPart("/x"), "/");
}

TEST_F(RunTest, NonFiniteControlValueIsRefusedAtLoadingWithItsRecord) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string list = input / "punkty.txt";
    WriteFile(list, kLine1 + "\n" + kLine2 + "\n");
    // Every round starts from this copy, because the one before left a damaged value in records65.
    // Without it the second field would be tested with the first still broken, and the detail
    // would name the wrong cause.
    const std::vector<TControlRecord> sound = records65;
    for (int field = 0; field < 4; ++field) {
        for (double bad : {nan, inf, -inf}) {
            SCOPED_TRACE(testing::Message() << "field " << field << ": " << bad);
            records65 = sound;
            // The four addresses are taken after the copy above, as assigning to a vector may move
            // its elements. Index 5000 lies in the middle of the table, and the detail counts from
            // 1, hence record 5001.
            double* values[] = {&records65[5000].X, &records65[5000].Y, &records65[5000].DX, &records65[5000].DY};
            *values[field] = bad;
            WriteFile(base / "dost65.bin", EncodeControlFile(records65));
            WriteFile(input / "wynik_2000.txt", "poprzedni wynik\r\n");
            EXPECT_EQ(Run(Profile1965To2000(), list), "Invalid numeric input.");
            EXPECT_EQ(Messages(), std::vector<std::string>{list});
            const std::string detail = Shown(failureDetail);
            // rfind with position 0 can only match at the start, so this is a test of the
            // beginning. What follows it differs with the field and the value and is left open;
            // the ending, which tells the user what to run, is checked next.
            EXPECT_EQ(detail.rfind(base / "dost65.bin" + ": plik sterujący: rekord 5001: wartość nieskończona lub NaN", 0), 0u)
                << detail;
            EXPECT_TRUE(detail.ends_with("; sprawdź pliki sterujące: transformacja-cli sprawdz")) << detail;
            EXPECT_EQ(ReadFile(input / "wynik_2000.txt"), "poprzedni wynik\r\n");
        }
    }
    // Past the records that are kept, a damaged value does not matter.
    std::vector<TControlRecord> longer = sound;
    // One record more than the table keeps, appended to a sound file. It shows that a file may be
    // longer than needed, and that checking stops where keeping does.
    longer.push_back({nan, nan, nan, nan});
    WriteFile(base / "dost65.bin", EncodeControlFile(longer));
    EXPECT_EQ(Run(Profile1965To2000(), list), "");
    EXPECT_EQ(outcome, TRunOutcome::Converted);
}

// The pipeline's own guard, for tables past the loading's refusal: a result that is not
// a finite number ends the run at its point, and nothing is written.
TEST_F(RunTest, PointWithANonFiniteResultEndsTheRunAtItsLine) {
    const std::string onControlPoint = LineWithAnInfiniteResult();
    // Confirms the premise before it is used: the text reads back as the control point's exact
    // coordinates. Should the parser or the formatting lose a bit, these lines fail and say so,
    // instead of the missing failure further down being a riddle.
    ASSERT_EQ(std::get<TPointLine>(ParsePointLine(onControlPoint)).X, records65[4321].X);
    ASSERT_EQ(std::get<TPointLine>(ParsePointLine(onControlPoint)).Y, records65[4321].Y);
    const std::string list = input / "punkty.txt";
    for (std::size_t before : {std::size_t{0}, std::size_t{1500}, std::size_t{5000}}) {
        SCOPED_TRACE(before);
        std::string content;
        for (std::size_t i = 0; i < before; ++i) content += kLine1 + "\r\n";
        WriteFile(list, content + onControlPoint + "\n" + kLine2 + "\n");
        // Unlike a bad line, this ends as a raised failure: the list is in order and the control
        // data are to blame, which the detail says, though it still names the point's line in the
        // list.
        EXPECT_EQ(ConvertWithTable(records65, list), "Invalid numeric input.");
        EXPECT_EQ(Shown(failureDetail), list + ":" + std::to_string(before + 1) +
                                            ": wynik punktu nie jest liczbą skończoną: sprawdź plik sterujący");
        EXPECT_FALSE(std::filesystem::exists(input / "wynik_2000.txt"));
    }
    // A run loading such a table refuses it before its first point.
    EXPECT_EQ(Run(Profile1965To2000(), list), "Invalid numeric input.");
    // The same records, now through the file that LineWithAnInfiniteResult wrote. Index 4321 is
    // record 4322 to the user. Here the control file is named as the culprit and no line of the
    // list is, since none was converted.
    EXPECT_NE(Shown(failureDetail).find("rekord 4322 nie jest punktem dostosowania"), std::string::npos)
        << Shown(failureDetail);
}

// Scripted dialogs that do something to the files while the run converts: at the first
// report of progress, between its first blocks.
class TDialogsMeddlingMidway : public TScriptedDialogs {
public:
    // The choice goes to the scripted dialogs as usual; meddle runs on the thread that reports
    // progress, while the run has its files open.
    TDialogsMeddlingMidway(std::string choice, std::function<void()> meddle)
        : TScriptedDialogs(std::move(choice)), meddle_(std::move(meddle)) {}
    void ShowProgress(std::uint64_t, std::uint64_t) override {
        // exchange empties the member before the function is called, so it acts at the first
        // report only and later reports do nothing. Removing a folder or renaming a list twice
        // would fail in the test itself.
        if (meddle_) std::exchange(meddle_, nullptr)();
    }

private:
    std::function<void()> meddle_;
};

// What changes under a run that holds its files (a folder removed, a list cut short by a
// program that takes no lock) ends it with a file failure that says so, never with the
// closing message, and the old result stays where it was.
TEST_F(RunTest, FilesChangedUnderTheRunEndItWithTheReason) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows refuses to remove or rename a folder, or to write a list, that a run holds open";
#endif
    namespace fs = std::filesystem;
    std::string content;
    // 6000 lines are several blocks' worth of work, so something is left to be read and written
    // after the first report. With a list of one block the change could come too late to matter.
    for (int i = 0; i < 6000; ++i) content += std::to_string(i) + " 5530000.00 4736000.00 opis\n";
    const std::string folder = input / "pomiary";
    const std::string list = folder + "/punkty.txt", result = folder + "/wynik_2000.txt";
    // The functions refer to folder, list, result and content by reference, so these must stay as
    // they are until the loop is over. Each case says where the list is afterwards, since the old
    // result lies beside it and has to be looked for there.
    struct TCase {
        const char* name;
        std::function<void()> meddle;
        std::string error;
        std::string detail;  // after the path
        std::string listAfter;  // where the list is to be found afterwards ("" for nowhere)
    } cases[] = {
        {"the result's folder is removed", [&] { fs::remove_all(folder); }, "File not found.",
         result + ": plik wynikowy: folderu wyniku już nie ma: usunięty lub przemianowany w czasie przeliczania", ""},
        {"the result's folder is renamed", [&] { fs::rename(folder, input / "inne"); }, "File not found.",
         result + ": plik wynikowy: folderu wyniku już nie ma: usunięty lub przemianowany w czasie przeliczania",
         input / "inne/punkty.txt"},
        {"the list is cut short", [&] { fs::resize_file(list, content.size() / 2 + 7); }, "I/O error 32.",
         list + ": plik wejściowy: lista zmieniła się w czasie odczytu (zapisuje ją inny program?): spróbuj jeszcze raz",
         list},
        {"the list is replaced by another", [&] {
             // The new list has the same bytes as the old. rename puts another file under the name
             // while the run still holds the former one, so what was read is in itself whole; the
             // run must notice that the name no longer leads to its file.
             WriteFile(folder + "/nowa.txt", content);
             fs::rename(folder + "/nowa.txt", list);
         },
         "I/O error 32.",
         list + ": plik wejściowy: lista zmieniła się w czasie odczytu (zapisuje ją inny program?): spróbuj jeszcze raz",
         list},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are cleared, since the case before may have moved or removed either.
        // remove_all on a name that does not exist is no error, so the first round needs no
        // exception; a leftover renamed folder, however, would make the next rename fail.
        fs::remove_all(folder);
        fs::remove_all(input / "inne");
        fs::create_directory(folder);
        WriteFile(list, content);
        WriteFile(result, "poprzedni wynik\r\n");
        TDialogsMeddlingMidway meddling(list, c.meddle);
        try {
            RunTransformation(Profile1965To2000(), base.Path().string(), meddling);
            // Reached only when the run raised nothing, which is the mistake looked for: a closing
            // message for a result that the user cannot find, or one made from half a list.
            ADD_FAILURE() << "the run ended with " << meddling.Messages.back();
        } catch (const TFileError& e) {
            EXPECT_EQ(ErrorBoxText(e.what()), c.error);
            EXPECT_EQ(DetailLine(FileFailureDetail(e)), c.detail);
        }
        // Only the chosen path was shown. A closing message here would have been sent before the
        // run had made sure of its files.
        EXPECT_EQ(meddling.Messages, std::vector<std::string>{list});
        if (!c.listAfter.empty()) {
            // After the renaming, the old result is found in the folder's new place, still with
            // its content. For the removed folder there is nowhere to look, so the check is left
            // out.
            EXPECT_EQ(ReadFile(DirectoryPart(c.listAfter) + "wynik_2000.txt"), "poprzedni wynik\r\n");
        }
    }
    // A list written to at its end while it is read grows: the same.
    fs::remove_all(input / "inne");
    fs::create_directory(folder);
    WriteFile(list, content);
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // line is in the file when the run goes on. The added line is a good one: only the growth of
    // the list can end the run, not its content.
    TDialogsMeddlingMidway appending(list, [&] { std::ofstream(list, std::ios::app) << "7 5530000 4736000\n"; });
    EXPECT_THROW(RunTransformation(Profile1965To2000(), base.Path().string(), appending), TFileError);
}

// ---- the whole run against a line-by-line model ------------------------------------

// What a run of the list must end with, line by line: ParsePointLine, the profile's
// system test and box, TransformPoint and FormatResultLine, up to the first line refused.
struct TModelEnding {
    std::string Message;
    std::string Detail;
    std::optional<std::string> Result;  // the result's bytes; nothing written for a refusal
};

// Serves as the yardstick: a plain loop without blocks, threads or files, so that what it gives
// depends on the order of the lines alone. It returns at the first refused line and drops the text
// gathered so far, as a refused run leaves no result. It has no answer for a line over the length
// limit or a non-finite result, so its lists must hold neither.
TModelEnding ModelRun(const TDirectionProfile& profile, const TControlTable& table, const std::string& list,
                      const std::vector<std::string>& lines, const std::string& resultPath) {
    std::string result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::uint64_t number = i + 1;
        const TParseResult parsed = ParsePointLine(lines[i]);
        if (const BadNumber* bad = std::get_if<BadNumber>(&parsed))
            return {std::string(profile.Texts.MsgBadNumber), DetailLine(BadNumberDetail(*bad, list, number)), {}};
        const TPointLine& line = std::get<TPointLine>(parsed);
        // The system test comes before the box because a point of the other system fails both. For
        // y 8395000.5 the user must read that the list is of the wrong system, not that the point
        // is outside the county.
        if (!PassesSystemTest(profile, line.Y))
            return {std::string(profile.Texts.MsgWrongSystem),
                    DetailLine(WrongSystemDetail(profile, line.Y, list, number)), {}};
        if (!InBox(profile, line.X, line.Y))
            return {std::string(profile.Texts.MsgOutsideCounty) + ShortFieldText(line.NumberText),
                    DetailLine(OutsideDetail(profile, line.X, line.Y, list, number)), {}};
        const TPlanePoint p = TransformPoint(profile.Params, table, line.X, line.Y);
        // The line end is CR LF for each line, whichever the list used and also where its last
        // line had none.
        result += FormatResultLine(profile, line, p.X, p.Y) + "\r\n";
    }
    return {std::string(profile.Texts.MsgDone) + resultPath, DetailLine(ConvertedDetail(resultPath, lines.size())),
            result};
}

// Random lists for the model: up to 40000 lines, so that they span units (16 lines) and
// blocks (1024 lines, then 32768), with 0 to 4 bad lines at random places, often close
// together (in one unit or one block).
class TRandomLists {
public:
    // With one standard library a seed gives the same lists each time, so a failing round can be
    // repeated. The distributions are not fixed by the language standard, so another library may
    // draw other lists from the same seed.
    explicit TRandomLists(std::uint64_t seed) : random_(seed) {}

    // Gives 0 to n - 1. n must be at least 1: with 0 the upper bound would wrap round to the
    // largest number, which is why the callers look at an empty list first.
    std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    // count lines of points in the 1965 box, 0 to 4 of them replaced by one of badLines.
    std::vector<std::string> Lines(std::size_t count, const std::vector<std::string>& badLines) {
        std::vector<std::string> lines(count);
        for (std::string& line : lines) {
            // The longest line has 42 characters, a number of five digits, 5559200.000,
            // 4760500.0000 and the text with their spaces, so the 128 bytes are ample. The ranges
            // are the box itself, and a value rounded up onto its bound still belongs to it.
            char text[128];
            std::snprintf(text, sizeof text, "%zu %.3f %.4f%s", Below(100000), Uniform(5489342, 5559200),
                          Uniform(4708500, 4760500), Below(3) == 0 ? " opis punktu" : "");
            line = text;
        }
        const std::size_t bad = count == 0 ? 0 : Below(5);
        // One place for the whole list, from which about half of the bad lines lie at most 39
        // lines on, capped at the last line. Several in one unit or in neighbouring ones let
        // threads find them out of order, and the run must still report the first. Two may fall on
        // the same line, so a list can hold fewer than were drawn.
        const std::size_t around = count == 0 ? 0 : Below(count);
        for (std::size_t k = 0; k < bad; ++k) {
            // Half near one place (one unit, one block), half anywhere.
            const std::size_t at = Below(2) == 0 ? std::min(count - 1, around + Below(40)) : Below(count);
            lines[at] = badLines[Below(badLines.size())];
        }
        return lines;
    }

    // The lines as a file holds them: each ended by LF or CR LF at random, the last
    // sometimes by nothing.
    std::string Text(const std::vector<std::string>& lines) {
        std::string content;
        for (const std::string& line : lines) content += line + (Below(2) == 0 ? "\n" : "\r\n");
        if (!content.empty() && Below(2) == 0) content.pop_back();
        // When the last line ended in CR LF, taking off the LF leaves a CR at the very end. It
        // goes too, so that the list ends with the line's own text.
        if (content.ends_with('\r')) content.pop_back();
        return content;
    }

private:
    double Uniform(double from, double to) { return std::uniform_real_distribution<double>(from, to)(random_); }
    std::mt19937_64 random_;
};

// Lines that end a run, of every kind a list can hold.
const std::vector<std::string> kBadLines = {
    "", "12", "12 5530000", "12 55x0000 4736000", "12 5530000 47y6000 opis", "12\t5530000\t4736000",
    "P 5530000 8395000.5", "P 5489341.999 4736000", "P 5530000 4760500.5", std::string(70, '7') + " 5600000 4736000",
};
// The lengths lie on and beside the seams: 15, 16 and 17 around a unit, 1023 to 1025 around the
// first block. 40000 passes 1024 + 32768 = 33792 and so needs a third block, and 0 and 1 are the
// smallest lists there are.
const std::size_t kModelListLengths[] = {0, 1, 15, 16, 17, 1023, 1024, 1025, 3000, 5000, 40000};

TEST_F(RunTest, WholeRunAgreesWithALineByLineModel) {
    // At 1, 2, 3 and every thread.
    const TDirectionProfile& p = Profile1965To2000();
    // The same records that SetUp wrote to the control file, so the model and the run convert with
    // equal tables although only the run reads the file.
    const std::unique_ptr<TControlTable> table = fixtures::TableFromRecords(records65);
    TRandomLists random(20270102);
    const std::string list = input / "lista.txt";
    const std::string resultPath = input / "wynik_2000.txt";
    const std::string oldResult = "poprzedni wynik\r\n";
    // The first eleven rounds take each length once, and the other thirteen draw one, so a seam is
    // met with several arrangements of bad lines. With four thread counts that makes 96 runs.
    for (int round = 0; round < 24; ++round) {
        const std::size_t count =
            round < 11 ? kModelListLengths[round] : kModelListLengths[random.Below(std::size(kModelListLengths))];
        const std::vector<std::string> lines = random.Lines(count, kBadLines);
        WriteFile(list, random.Text(lines));
        // Computed once from the lines in memory, not from the file, and then held against all
        // four thread counts. A slip in reading the list thus shows up as a difference too.
        const TModelEnding model = ModelRun(p, *table, list, lines, resultPath);
        for (unsigned threads : {1u, 2u, 3u, 0u}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(count) + " lines, threads " +
                         std::to_string(threads));
            // Put back before each run. Without it, the whole result of the thread count before
            // would lie there, and a run that wrote nothing would pass for a right one.
            WriteFile(resultPath, oldResult);
            ASSERT_EQ(Run(p, list, threads), "");
            EXPECT_EQ(Messages().back(), model.Message);
            EXPECT_EQ(Shown(dialogs->Detail), model.Detail);
            EXPECT_EQ(outcome, model.Result ? TRunOutcome::Converted : TRunOutcome::Refused);
            // For a refusal the model has no result, and what must be found is the old one, byte
            // for byte. One comparison thus covers both endings.
            EXPECT_TRUE(ReadFile(resultPath) == model.Result.value_or(oldResult)) << "the result differs from the model's";
            EXPECT_FALSE(std::filesystem::exists(TemporaryResultPath(resultPath)));
        }
    }
}

// What the conversion of a list gives, line by line: the result lines written before the
// line that ends it, and that line's message (a failure's box text) and detail.
struct TConversionModel {
    std::string Written;
    std::string Ending;  // empty when every line was converted
    std::string Detail;
};

TConversionModel ModelConversion(const TDirectionProfile& profile, const TControlTable& table,
                                 const std::string& list, const std::vector<std::string>& lines) {
    TConversionModel model;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::uint64_t number = i + 1;
        // Fills in the ending and returns the model with the lines written so far, which is the
        // difference from ModelRun: here they count, as the test looks at what was written before
        // the line that ended it.
        const auto refused = [&](std::string message, const TEndingDetail& detail) {
            model.Ending = std::move(message);
            model.Detail = DetailLine(detail);
            return model;
        };
        // The length is judged before the line is parsed. A line of nothing but digits would
        // otherwise be reported as one without x and y, which would not tell the user what is
        // wrong. A line of exactly MaxLineBytes still passes.
        if (lines[i].size() > MaxLineBytes)
            return refused(std::string(profile.Texts.MsgBadNumber), LineTooLongDetail(list, number, MaxLineBytes));
        const TParseResult parsed = ParsePointLine(lines[i]);
        if (const BadNumber* bad = std::get_if<BadNumber>(&parsed))
            return refused(std::string(profile.Texts.MsgBadNumber), BadNumberDetail(*bad, list, number));
        const TPointLine& line = std::get<TPointLine>(parsed);
        if (!PassesSystemTest(profile, line.Y))
            return refused(std::string(profile.Texts.MsgWrongSystem), WrongSystemDetail(profile, line.Y, list, number));
        if (!InBox(profile, line.X, line.Y))
            return refused(std::string(profile.Texts.MsgOutsideCounty) + ShortFieldText(line.NumberText),
                           OutsideDetail(profile, line.X, line.Y, list, number));
        const TPlanePoint p = TransformPoint(profile.Params, table, line.X, line.Y);
        // Looked at after the transformation and before the line is added, so no infinite value is
        // written. The ending is the text of the error box, since the conversion raises here and
        // the test turns what it catches into that text.
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) {
            model.Ending = "Invalid numeric input.";
            model.Detail = list + ":" + std::to_string(number) + ": wynik punktu nie jest liczbą skończoną: sprawdź plik sterujący";
            return model;
        }
        model.Written += FormatResultLine(profile, line, p.X, p.Y) + "\r\n";
    }
    return model;
}

// The conversion below the run, whose loading would refuse the table that gives a
// non-finite result, against the model with every kind of line that ends it, a line
// over the length limit and a point whose result is not finite among them: what is
// written before the line that ends it, to a stream as a filter's result, too.
TEST_F(RunTest, ConversionAgreesWithALineByLineModelOnEveryEnding) {
    const TDirectionProfile& p = Profile1965To2000();
    std::vector<std::string> badLines = kBadLines;
    // Comes before the table is built, because the call changes a record: in the other order the
    // table would hold the sound value and this line would convert like a good one.
    badLines.push_back(LineWithAnInfiniteResult());
    const std::unique_ptr<TControlTable> table = fixtures::TableFromRecords(records65);
    TRandomLists random(20270103);
    const std::string list = input / "lista.txt";
    const std::string written = input / "wynik.txt";
    // Eleven rounds with the fixed lengths, thirteen with drawn ones and two more for the overlong
    // line. A drawn length may be 0, and then there is no line to replace.
    for (int round = 0; round < 26; ++round) {
        const std::size_t count =
            round < 11 ? kModelListLengths[round] : kModelListLengths[random.Below(std::size(kModelListLengths))];
        std::vector<std::string> lines = random.Lines(count, badLines);
        // Twice, a line over the length limit, at a random place.
        if (round >= 24 && count > 0) lines[random.Below(count)] = std::string(MaxLineBytes + 1000, '7');
        WriteFile(list, random.Text(lines));
        const TConversionModel model = ModelConversion(p, *table, list, lines);
        for (unsigned threads : {1u, 2u, 3u, 0u}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(count) + " lines, threads " +
                         std::to_string(threads));
            // Removed so that this thread count's bytes cannot be mistaken for those of the one
            // before.
            std::filesystem::remove(written);
            TConversionModel got;
            {
                TPointListReader reader(list);
                // The writer gets an ordinary file opened under its own name, with no temporary
                // one to be discarded. What was written before the ending therefore stays and can
                // be compared, as it would with a stream that takes nothing back.
                TResultWriter writer(TSystemFile(written, TFileAccess::WriteExclusive));
                TScriptedDialogs quiet(std::nullopt);
                try {
                    const TConversionEnding ending = ConvertLines(p, *table, reader, writer, quiet, threads);
                    // A conversion ends early in two ways: a refused line is returned, a failure
                    // is raised. Both are brought to the same pair of texts, so that one
                    // comparison with the model serves for either.
                    if (ending.Refusal) {
                        got.Ending = *ending.Refusal;
                        got.Detail = DetailLine(ending.RefusalDetail);
                    }
                } catch (const TFileError& e) {
                    got.Ending = ErrorBoxText(e.what());
                    got.Detail = DetailLine(FileFailureDetail(e));
                }
                // Called after a raised failure as well, since the lines before it are part of
                // what is checked. The block then ends and destroys the writer and the reader
                // before the file is read back.
                writer.Close();
            }
            EXPECT_EQ(got.Ending, model.Ending);
            EXPECT_EQ(got.Detail, model.Detail);
            EXPECT_TRUE(ReadFile(written) == model.Written) << "what was written differs from the model's";
        }
    }
}

// ---- where and why a run ended ---------------------------------------------------------

// A list of count good lines, with line ends and oddities as a variant gives them.
struct TListForm {
    const char* name;
    const char* lineEnd;
    const char* everyTenthLineTail;  // appended to every tenth good line, before its end
};

std::string GoodLines(std::size_t count, const TListForm& form) {
    std::string lines;
    // The points stay in the box up to 40000 lines, as x then ends at 5554998.375. The tail goes
    // on the first line and on each tenth after it, so even a short list contains one.
    for (std::size_t i = 0; i < count; ++i) {
        lines += std::to_string(i) + " " + std::to_string(5490000 + static_cast<double>(i) * 1.625) + " " +
                 std::to_string(4709000 + static_cast<double>(i) * 1.25) + " opis";
        if (i % 10 == 0) lines += form.everyTenthLineTail;
        lines += form.lineEnd;
    }
    return lines;
}

TEST_F(RunTest, RefusalDetailNamesTheLineWhereverItFalls) {
    // 40000 lines are more than two blocks (1024 points, then 32768), so a line in
    // the middle is counted across blocks read ahead of the conversion.
    const TDirectionProfile& p = Profile1965To2000();
    // The length stays 40000 in each arrangement: the refused line has its place among them and
    // the good lines fill up the rest, for instance 20000 before and 19999 after.
    constexpr std::size_t kLines = 40000;
    // These oddities upset a count of lines made in the wrong way. Counting CRs as line ends, or
    // leaving off at a Ctrl-Z, would give a number that differs from the one an editor shows for
    // the file.
    const TListForm forms[] = {
        {"LF", "\n", ""},
        // A lone CR neither ends a line nor stays in it.
        {"CR LF and lone CRs", "\r\n", " z\rCR\r"},
        // A Ctrl-Z inside a line ends its text; the rest of the physical line is skipped,
        // line feeds and all up to the next.
        {"Ctrl-Z inside lines", "\n", "\x1A reszta 55x 1\r"},
    };
    struct TRefusal {
        const char* name;
        std::string line;
        std::string message;
        std::string detail;  // after "FILE:LINE: "
    } refusals[] = {
        {"bad x", "P 55x0000.00 4736000.00", std::string(p.Texts.MsgBadNumber),
         "pole x „55x0000.00” nie jest liczbą"},
        {"other system", "P 5530000 8395000.5", std::string(p.Texts.MsgWrongSystem),
         "y 8395000.5 > 8000000: to nie jest układ 1965"},
        {"outside", "P 5489341.215 4736000", "Współrzędne poza powiatem P",
         "x 5489341.215 < 5489342: poza obszarem powiatu"},
    };
    struct TPlace {
        const char* name;
        std::size_t linesBefore;
        bool lineEndAfter;
    } places[] = {{"first line", 0, true}, {"middle of the list", kLines / 2, true},
                  {"last line without LF", kLines - 1, false}};
    const std::string list = input / "lista.txt";
    for (const TListForm& form : forms) {
        for (const TRefusal& refusal : refusals) {
            for (const TPlace& place : places) {
                SCOPED_TRACE(std::string(form.name) + ", " + refusal.name + ", " + place.name);
                std::string content = GoodLines(place.linesBefore, form) + refusal.line;
                if (place.lineEndAfter) content += form.lineEnd + GoodLines(kLines - place.linesBefore - 1, form);
                WriteFile(list, content);
                ASSERT_EQ(Run(p, list), "");
                EXPECT_EQ(outcome, TRunOutcome::Refused);
                EXPECT_EQ(Messages(), (std::vector<std::string>{list, refusal.message}));
                EXPECT_EQ(Shown(dialogs->Detail),
                          list + ":" + std::to_string(place.linesBefore + 1) + ": " + refusal.detail);
                EXPECT_FALSE(std::filesystem::exists(input / "wynik_2000.txt"));
            }
        }
    }
}

TEST_F(RunTest, BadLineDetailNamesTheFieldAndQuotesItAsWritten) {
    // 70 digits are more than the 60 bytes that a quote keeps, so the detail has to cut the field
    // and mark the cut with an ellipsis.
    const std::string tooLong = std::string(70, '7');
    const std::string utf8AtTheCut = std::string(59, 'a') + "żółw";  // ż is bytes 60 and 61
    struct TCase {
        const char* name;
        std::string line;
        std::string detail;
    } cases[] = {
        {"empty line", "", "pusty wiersz: brak numeru punktu i współrzędnych"},
        {"spaces only", "   ", "pusty wiersz: brak numeru punktu i współrzędnych"},
        {"one field", "12", "brak pól x i y: wiersz bez spacji „12”"},
        {"tabs for spaces", "12\t5530000\t4736000",
         "pola rozdzielone tabulatorami „12\\x095530000\\x094736000”, a potrzebne są spacje: nr x y tekst"},
        {"no y", "12 5530000", "brak pola y"},
        {"two fields, no number x", "12 abc", "pole x „abc” nie jest liczbą"},
        {"bad y", "12 5530000 47x6000 opis", "pole y „47x6000” nie jest liczbą"},
        {"NUL inside x", std::string("12 5530\0" "00 4736000", 17), "pole x „5530\\x0000” nie jest liczbą"},
        {"x too long to quote whole", "12 " + tooLong + "x 4736000",
         "pole x „" + tooLong.substr(0, 60) + "…” nie jest liczbą"},
        {"cut before a UTF-8 letter", "12 " + utf8AtTheCut + " 4736000",
         "pole x „" + std::string(59, 'a') + "…” nie jest liczbą"},
        {"Windows-1250 bytes as they are", "12 \xBF\xF3\xB3w 4736000", "pole x „\xBF\xF3\xB3w” nie jest liczbą"},
        // The reader drops a lone CR, so lines ended by CR alone run together; the
        // quote shows where the CRs stood, though none is in the text parsed.
        {"CR line ends run together", "5 5497867.003\r4719407.929\r6 5497867.1 4719407.2",
         "pole x „5497867.003\\x0d4719407.929\\x0d6” nie jest liczbą"},
        {"CRs at a field's ends and outside it", "\r12\r \r55x\r 4736000",
         "pole x „\\x0d55x\\x0d” nie jest liczbą"},
        {"CR before CR LF", "12 5530000 47x\r", "pole y „47x\\x0d” nie jest liczbą"},
        {"DEL in lower-case hex", "12 55\x7f 4736000", "pole x „55\\x7f” nie jest liczbą"},
    };
    const std::string list = input / "lista.txt";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(list, kLine1 + "\r\n" + c.line + "\r\n" + kLine2 + "\n");
        ASSERT_EQ(Run(Profile1965To2000(), list), "");
        EXPECT_EQ(Messages().back(), Profile1965To2000().Texts.MsgBadNumber);
        EXPECT_EQ(Shown(dialogs->Detail), list + ":2: " + c.detail);
    }
}

// The CRs shown are those of the refused line only, wherever it lies among lines that
// had lone CRs of their own, in its block or in one before.
TEST_F(RunTest, RefusedLineShowsOnlyItsOwnCarriageReturns) {
    std::string before;
    // Each of the 3000 lines has a lone CR in its text and converts nonetheless, as the reader
    // drops it. The refused line is number 3001, in the second block, with such lines before it
    // both in its own block and in the first.
    for (int i = 0; i < 3000; ++i) before += kLine1 + " opis\rdalej\r\n";
    const struct {
        const char* name;
        std::string line;
        std::string detail;
    } cases[] = {
        {"a CR of its own", "12 55\r5x 4736000", "pole x „55\\x0d5x” nie jest liczbą"},
        {"none of its own", "12 555x 4736000", "pole x „555x” nie jest liczbą"},
    };
    const std::string list = input / "lista.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(list, before + c.line + "\r\n" + kLine2 + "\n");
        ASSERT_EQ(Run(Profile1965To2000(), list), "");
        EXPECT_EQ(Shown(dialogs->Detail), list + ":3001: " + c.detail);
    }
}

// Lists as other programs save them: refused as ever, with a detail saying what to do.
TEST_F(RunTest, SpreadsheetAndUtf16ListsAreToldWhatTheyNeed) {
    const auto utf16 = [](const std::string& text, bool bigEndian, bool mark) {
        std::string bytes = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (char c : text) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return bytes;
    };
    const std::string twoLines = kLine1 + "\r\n" + kLine2 + "\r\n";
    const std::string utf16Detail = "plik zapisany w UTF-16: zapisz go w kodowaniu UTF-8 albo Windows-1250";
    const std::string tabs = "pola rozdzielone tabulatorami";
    const std::string spacesNeeded = ", a potrzebne są spacje: nr x y tekst";
    // The last case is the counterpart to the others: a tab in the text after y is no sign of a
    // tab-separated list, so the bad y is reported as such. Advice about tabs there would send the
    // user after the wrong fault.
    struct TCase {
        const char* name;
        std::string content;
        std::string detail;  // of line 1
    } cases[] = {
        {"UTF-16 little-endian with its mark", utf16(twoLines, false, true), utf16Detail},
        {"UTF-16 big-endian with its mark", utf16(twoLines, true, true), utf16Detail},
        {"UTF-16 little-endian without a mark", utf16(twoLines, false, false), utf16Detail},
        {"UTF-16 big-endian without a mark", utf16(twoLines, true, false), utf16Detail},
        {"UTF-16 mark before an empty line", utf16("\r\n" + twoLines, false, true), utf16Detail},
        {"pasted from a spreadsheet", "1021\t5497832.04\t4736000.12\r\n1022\t5497833\t4736001\r\n",
         tabs + " „1021\\x095497832.04\\x094736000.12”" + spacesNeeded},
        {"tabs and a text with spaces", "1021\t5497832.04\t4736000.12\tsłup nr 5\n", tabs + spacesNeeded},
        {"a tab between x and y", "12 5530000\t4736000\n", tabs + " „5530000\\x094736000”" + spacesNeeded},
        {"UTF-8 mark before tabs", "\xEF\xBB\xBF" "12\t5530000\t4736000\n",
         tabs + " „\xEF\xBB\xBF" "12\\x095530000\\x094736000”" + spacesNeeded},
        {"a tab in the text of a bad y", "12 5530000 47x6000 opis\tz\n", "pole y „47x6000” nie jest liczbą"},
    };
    const std::string list = input / "lista.txt";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(list, c.content);
        ASSERT_EQ(Run(Profile1965To2000(), list), "");
        EXPECT_EQ(Messages().back(), Profile1965To2000().Texts.MsgBadNumber);
        EXPECT_EQ(Shown(dialogs->Detail), list + ":1: " + c.detail);
        EXPECT_FALSE(std::filesystem::exists(input / "wynik_2000.txt"));
    }
}

TEST_F(RunTest, EveryEndingHasItsDetail) {
    const std::string list = input / "lista.txt";
    // The bounds in the details carry the digits of the decimal they stand for, as in 5633489.168,
    // and the point's own value loses trailing zeros, so 8420609.7560 is shown as 8420609.756. The
    // user can thus compare the two figures by eye.
    struct TCase {
        const char* name;
        const TDirectionProfile& profile;
        std::string content;
        std::string message;
        std::string detail;
    } cases[] = {
        {"the bound as the decimal it is", Profile2000To1965(), "9 5633489.1 8395000\n",
         "Współrzędne poza powiatem 9", list + ":1: x 5633489.1 < 5633489.168: poza obszarem powiatu"},
        {"above the largest y", Profile2000To1965(), "9 5650000 8420609.7560\n", "Współrzędne poza powiatem 9",
         list + ":1: y 8420609.756 > 8420609.7559: poza obszarem powiatu"},
        {"a 1965 point for 2000", Profile2000To1965(), "9 5530000 4736000\n",
         std::string(Profile2000To1965().Texts.MsgWrongSystem), list + ":1: y 4736000 < 8000000: to nie jest układ 2000"},
        {"one point", Profile1965To2000(), kLine1 + "\n", "Wynik w pliku :" + (input / "wynik_2000.txt"),
         input / "wynik_2000.txt" + ": przeliczono 1 punkt"},
        {"two points", Profile1965To2000(), kLine1 + "\n" + kLine2, "Wynik w pliku :" + (input / "wynik_2000.txt"),
         input / "wynik_2000.txt" + ": przeliczono 2 punkty"},
        {"no points", Profile1965To2000(), "", "Wynik w pliku :" + (input / "wynik_2000.txt"),
         input / "wynik_2000.txt" + ": przeliczono 0 punktów"},
        // An old Macintosh list: its lines end in CR alone, so it reads as one line.
        {"lines ended by CR alone", Profile1965To2000(), kLine1 + " a\r" + kLine1 + " b\r" + kLine1 + "\r\n",
         "Wynik w pliku :" + (input / "wynik_2000.txt"),
         input / "wynik_2000.txt" + ": przeliczono 1 punkt; lista ma znaki CR, które nie kończą wierszy (2): "
                                    "wiersze kończy LF, a CR bez LF nie (plik ze starego komputera Macintosh?)"},
        {"a number too long for the box", Profile1965To2000(), std::string(70, '7') + "\x7f 5600000 4736000\n",
         "Współrzędne poza powiatem " + std::string(60, '7') + "…", list + ":1: x 5600000 > 5559200: poza obszarem powiatu"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(list, c.content);
        ASSERT_EQ(Run(c.profile, list), "");
        EXPECT_EQ(Messages().back(), c.message);
        EXPECT_EQ(Shown(dialogs->Detail), c.detail);
    }
    // Polish takes one form for numbers ending in 2 to 4 and another for most others, but the
    // numbers from 12 to 14 go with the others. So 22 has its own word, while 12 and 112 do not,
    // and 1021 is not treated like a single point although it ends in 1.
    for (std::size_t points : {5, 12, 22, 112, 1021}) {
        SCOPED_TRACE(points);
        std::string content;
        for (std::size_t i = 0; i < points; ++i) content += kLine1 + "\n";
        WriteFile(list, content);
        ASSERT_EQ(Run(Profile1965To2000(), list), "");
        const char* word = points == 22 ? "punkty" : "punktów";
        EXPECT_EQ(dialogs->Detail->Text, "przeliczono " + std::to_string(points) + " " + word);
    }

    // The list is a good one under the name of this direction's result. The detail tells why it
    // was not taken, which the message asking for another list leaves open.
    WriteFile(input / "wynik_2000.txt", kLine1 + "\n");
    ASSERT_EQ(Run(Profile1965To2000(), input / "wynik_2000.txt"), "");
    EXPECT_EQ(Shown(dialogs->Detail), input / "wynik_2000.txt" + ": to plik wynikowy tego kierunku transformacji");

    ASSERT_EQ(Run(Profile1965To2000(), std::nullopt), "");
    EXPECT_EQ(Shown(dialogs->Detail), "");  // a cancellation needs no explaining

    std::filesystem::remove(base / "dost20.bin");
    ASSERT_EQ(Run(Profile2000To1965(), list), "");
    EXPECT_EQ(Shown(dialogs->Detail), base / "dost20.bin" + ": brak pliku sterującego");
    // Called directly, as Run would pass the folder in base. An empty folder stands for a start
    // folder that is not known, and the detail must say that no search was made rather than that
    // the file is missing.
    dialogs = std::make_unique<TScriptedDialogs>(list);
    RunTransformation(Profile2000To1965(), "", *dialogs);
    EXPECT_EQ(Shown(dialogs->Detail), "dost20.bin: nie szukano: katalog startowy programu jest nieznany (usunięty?)");
}

TEST_F(RunTest, FileFailureDetailNamesTheFileAndTheStep) {
    const std::string list = input / "punkty.txt";
    WriteFile(list, kLine1 + "\n");
    EXPECT_EQ(Run(Profile1965To2000(), input / "nie_ma.txt"), "File not found.");
    EXPECT_EQ(Shown(failureDetail), input / "nie_ma.txt" + ": plik wejściowy, błąd otwarcia");

    // A folder under the result's name cannot be opened as a file. The code is the one for missing
    // rights, yet the detail must not blame the rights on the folder around it. It is removed at
    // the end of the case, since the later conversions in this test would run into it.
    std::filesystem::create_directory(input / "wynik_2000.txt");
    EXPECT_EQ(Run(Profile1965To2000(), list), "File access denied.");
    EXPECT_EQ(Shown(failureDetail), input / "wynik_2000.txt" + ": plik wynikowy, błąd otwarcia");
    std::filesystem::remove(input / "wynik_2000.txt");

    std::filesystem::create_directory(input / "folder");
    EXPECT_EQ(Run(Profile1965To2000(), input / "folder"), "File access denied.");
    EXPECT_EQ(Shown(failureDetail), input / "folder" + ": plik wejściowy, błąd otwarcia");

    // The good content is kept and written back after the case, so that a case added below starts
    // from a usable control file.
    const std::string control = ReadFile(base / "dost65.bin");
    WriteFile(base / "dost65.bin", "");
    EXPECT_EQ(Run(Profile1965To2000(), list), "Read beyond end of file.");
    EXPECT_EQ(Shown(failureDetail), base / "dost65.bin" + ": plik sterujący: 0 rekordów zamiast 10121");
    WriteFile(base / "dost65.bin", control);

}

// ---- spreadsheet lists ---------------------------------------------------------------

// Replaces every {KEY} of text by its value.
std::string Filled(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    // Searches from the start again after each replacement until the key is gone, so a value must
    // not contain its own key in braces, or the loop would not end. The 2 stands for the braces:
    // with N given as P-0, "{N};{X}" becomes "P-0;{X}", and the next pair fills in the rest.
    for (const auto& [key, value] : values)
        for (std::size_t at; (at = text.find("{" + key + "}")) != std::string::npos;)
            text.replace(at, key.size() + 2, value);
    return text;
}

std::string WithMark(std::string number, char mark) {
    std::replace(number.begin(), number.end(), '.', mark);
    return number;
}

// The fields of a point list's result line split at its runs of spaces.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    // Runs of spaces count as one gap, and the CR before a line feed is a gap as well, so the last
    // field comes out without it. A field that reaches the end of the line has nothing after it to
    // be found, and min puts its end at the line's size.
    for (std::size_t at = 0; (at = line.find_first_not_of(" \r", at)) != std::string::npos;) {
        const std::size_t end = std::min(line.find_first_of(" \r", at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// Points of the 1965 box with one to three decimals, as text.
std::vector<std::array<std::string, 3>> SpreadsheetPoints(std::size_t n) {
    std::vector<std::array<std::string, 3>> points;
    for (std::size_t i = 0; i < n; ++i) {
        // x and y take neighbouring entries, so their decimals differ in each point and a swap of
        // the two would show. The first point is P-0, 5490000.5, 4709000.25, and the fourth has
        // .04 for x, where a lost zero would turn it into .4.
        const std::string decimals[] = {".5", ".25", ".125", ".04"};
        points.push_back({"P-" + std::to_string(i), std::to_string(5490000 + i * 13) + decimals[i % 4],
                          std::to_string(4709000 + i * 7) + decimals[(i + 1) % 4]});
    }
    return points;
}

// Each form a spreadsheet saves a list in converts to the coordinates, digit for digit,
// that the same points give as a point list, with every other byte as it stood.
TEST_F(RunTest, SpreadsheetFormsConvertToThePointListsCoordinates) {
    const std::string longText(70000, 'o');  // beyond the lines formatted in place
    // A form is a template from which both the list and the expected result are made. What a row
    // holds besides its three fields has to come through unchanged: further columns, quotes,
    // doubled quotes, spaces around a number.
    struct TForm {
        const char* name;
        char mark;
        std::string head;  // the lines before the points, BOM and header, line ends included
        std::string row;   // {N}, {X}, {Y}: the point's fields; without its line end
        std::string lineEnd;
        std::string tail;  // after the points' lines
        std::string formText;
        std::string firstRowExtra = {};  // appended to the first point's row
    } forms[] = {
        {"semicolons, decimal commas, header, BOM, CR LF, more columns", ',', "\xEF\xBB\xBFNr;X;Y;H;Opis\r\n",
         "{N};{X};{Y};212,5;róg budynku", "\r\n", "",
         "średniki, przecinek dziesiętny, wiersz nagłówka, znacznik BOM"},
        {"tabs, full stops, no header, LF", '.', "", "{N}\t{X}\t{Y}\tsłup", "\n", "",
         "tabulatory, kropka dziesiętna, bez wiersza nagłówka"},
        {"quoted fields holding separators and quotes", ',', "\"Nr\";\"X\";\"Y\";\"Opis\"\r\n",
         "\"{N}\";\"{X}\";\"{Y}\";\"ul. Długa; róg \"\"A\"\"\";", "\r\n", "",
         "średniki, przecinek dziesiętny, wiersz nagłówka"},
        {"quoted tabs, spaces around numbers", '.', "", "\"{N}\"\t {X} \t\"{Y}\"\t\"a\tb\"", "\r\n", "",
         "tabulatory, kropka dziesiętna, bez wiersza nagłówka"},
        {"full stops with semicolons, a BOM without header", '.', "\xEF\xBB\xBF", "{N};{X};{Y}", "\n", "",
         "średniki, kropka dziesiętna, bez wiersza nagłówka, znacznik BOM"},
        {"empty rows and trailing empty lines kept as they stand", ',', "Nr;X;Y\n;;\n", "{N};{X};{Y};", "\n",
         ";;;\n\n\n", "średniki, przecinek dziesiętny, wiersz nagłówka"},
        {"a long description, a long header", ',', "Nr;X;Y;" + longText + "\r\n", "{N};{X};{Y};opis", "\r\n", "",
         "średniki, przecinek dziesiętny, wiersz nagłówka", ";" + longText},
    };
    const std::vector<std::array<std::string, 3>> points = SpreadsheetPoints(2000);
    for (const TDirectionProfile* profile : {&Profile1965To2000(), &Profile2000To1965()}) {
        // The 2000 points are the 1965 points' images, from their point list.
        std::vector<std::array<std::string, 3>> sources = points;
        std::string textList;
        for (const auto& p : sources) textList += p[0] + " " + p[1] + " " + p[2] + "\n";
        // The points lie in the 1965 box and would be refused as a 2000 list. They are converted
        // once as a point list, and the first three words of each result line become the sources
        // for this direction.
        if (profile == &Profile2000To1965()) {
            WriteFile(input / "p.txt", textList);
            ASSERT_EQ(Run(Profile1965To2000(), input / "p.txt"), "");
            textList = ReadFile(input / "wynik_2000.txt");
            for (std::size_t i = 0; i < sources.size(); ++i) {
                const std::vector<std::string> words = Words(textList.substr(0, textList.find('\n')));
                textList.erase(0, textList.find('\n') + 1);
                sources[i] = {words[0], words[1], words[2]};
            }
            // The point list is written afresh from the sources, without the padding of a result
            // line. It and the spreadsheets then hold the same digits, and a difference between
            // their results must come from the spreadsheet's handling.
            textList.clear();
            for (const auto& p : sources) textList += p[0] + " " + p[1] + " " + p[2] + "\n";
        }
        WriteFile(input / "p.txt", textList);
        ASSERT_EQ(Run(*profile, input / "p.txt"), "");
        std::string textResult = ReadFile(input / std::string(profile->ResultFileName));
        std::vector<std::vector<std::string>> images;
        for (std::size_t at = 0, end; (end = textResult.find('\n', at)) != std::string::npos; at = end + 1)
            images.push_back(Words(textResult.substr(at, end - at)));
        // The loops below index images by the number of the source, so the test has to stop here
        // if a line is missing.
        ASSERT_EQ(images.size(), sources.size());

        for (const TForm& form : forms) {
            SCOPED_TRACE(std::string(form.name) + ", from " + std::string(profile->SourceName));
            // Both texts grow side by side from the same row, and only X and Y differ between
            // them: the source in one, the image from the point list in the other. Any other byte
            // that the run changes, drops or adds makes the comparison fail.
            std::string content = form.head, expected = form.head;
            for (std::size_t i = 0; i < sources.size(); ++i) {
                const std::string extra = i == 0 ? form.firstRowExtra : "";
                content += Filled(form.row, {{"N", sources[i][0]},
                                             {"X", WithMark(sources[i][1], form.mark)},
                                             {"Y", WithMark(sources[i][2], form.mark)}}) +
                           extra + form.lineEnd;
                expected += Filled(form.row, {{"N", sources[i][0]},
                                              {"X", WithMark(images[i][1], form.mark)},
                                              {"Y", WithMark(images[i][2], form.mark)}}) +
                            extra + form.lineEnd;
            }
            content += form.tail;
            expected += form.tail;
            const std::string list = input / "arkusz.csv";
            WriteFile(list, content);
            ASSERT_EQ(Run(*profile, list, 0, TListKind::Spreadsheet), "");
            const std::string result = input / ListResultFileName(*profile, TListKind::Spreadsheet);
            EXPECT_EQ(Messages(), (std::vector<std::string>{list, std::string(profile->Texts.MsgDone) + result}));
            // The count is of points, so a header or an empty row, which are copied, does not add
            // to it: each form gives 2000.
            EXPECT_EQ(Shown(dialogs->Detail), result + ": przeliczono 2000 punktów; arkusz: " + form.formText);
            EXPECT_TRUE(ReadFile(result) == expected);
            // Once more on a single thread, after the run on all of them: copied rows and lines
            // too long for their room must fall in the same place either way.
            ASSERT_EQ(Run(*profile, list, 1, TListKind::Spreadsheet), "");
            EXPECT_TRUE(ReadFile(result) == expected) << "one thread";
            EXPECT_EQ(ReadFile(list), content);
        }
    }
    EXPECT_EQ(ListResultFileName(Profile1965To2000(), TListKind::Spreadsheet), "wynik_2000.csv");
    EXPECT_EQ(ListResultFileName(Profile2000To1965(), TListKind::Spreadsheet), "wynik_1965.csv");
}

TEST_F(RunTest, SpreadsheetRefusalsNameTheLineAndTheColumn) {
    const TDirectionProfile& p = Profile1965To2000();
    const std::string bad(p.Texts.MsgBadNumber);
    const std::string good = "1;5530000,5;4736000,25;opis\r\n";
    // The lists are written with decimal commas, but the bounds and values in the details have a
    // full stop. A field quoted as unreadable keeps its own bytes, quotation marks included. Only
    // the first line can be a header, and only if neither coordinate is a number: one good
    // coordinate makes it a faulty point, and a header met later is refused like any other row.
    struct TCase {
        const char* name;
        std::string content;
        std::string message;
        std::string detail;  // after "FILE:"
        std::size_t linesBefore;
    } cases[] = {
        {"x not a number", good + "17;55x0000,00;4736000\r\n" + good, bad,
         "2: kolumna x „55x0000,00” nie jest liczbą", 1},
        {"a quoted y not a number", good + "17;5530000;\"47x\"\r\n", bad,
         "2: kolumna y „\"47x\"” nie jest liczbą", 1},
        {"an empty x", good + "17;;4736000\r\n", bad, "2: kolumna x „” nie jest liczbą", 1},
        {"no y column", good + "17;5530000\r\n", bad, "2: brak kolumny y", 1},
        {"no separator", good + "17 5530000 4736000\r\n", bad,
         "2: brak kolumn x i y: wiersz bez średników „17 5530000 4736000”", 1},
        {"a line end inside quotes", good + "17;5530000;4736000;\"opis\r\ndalej\";\r\n", bad,
         "2: kolumna 4: koniec wiersza w cudzysłowie „\"opis”, a pole nie może obejmować kilku wierszy", 1},
        {"a line end inside the number's quotes", good + good + "\"17\n;5530000;4736000\n", bad,
         "3: kolumna 1 (numer punktu): koniec wiersza w cudzysłowie „\"17”, a pole nie może obejmować kilku wierszy",
         2},
        {"bytes after a closing quote", good + "17;\"5530000\"0;4736000\r\n", bad,
         "2: kolumna x: znaki po cudzysłowie zamykającym „\"5530000\"0”", 1},
        {"a CR inside a line", good + "17;5530000;4736000;a\rb\r\n", bad,
         "2: znak CR (\\x0d) wewnątrz wiersza: wiersze mają się kończyć znakami CR LF albo LF", 1},
        {"a first line with one bad coordinate is no header", "17;55x0000;4736000\r\n" + good, bad,
         "1: kolumna x „55x0000” nie jest liczbą", 0},
        {"a second header", "Nr;X;Y\r\n" + good + "Nr;X;Y\r\n", bad, "3: kolumna x „X” nie jest liczbą", 2},
        {"outside the county", good + "P;5489341,215;4736000\r\n", "Współrzędne poza powiatem P",
         "2: x 5489341.215 < 5489342: poza obszarem powiatu", 1},
        {"a 2000 point", good + "P;5530000;8395000,5\r\n", std::string(p.Texts.MsgWrongSystem),
         "2: y 8395000.5 > 8000000: to nie jest układ 1965", 1},
        {"a point list", "12 5530000.00 4736000.00\n", bad,
         "1: brak kolumn x i y: wiersz bez średników „12 5530000.00 4736000.00”", 0},
    };
    const std::string list = input / "arkusz.csv";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(list, c.content);
        ASSERT_EQ(Run(p, list, 0, TListKind::Spreadsheet), "");
        EXPECT_EQ(outcome, TRunOutcome::Refused);
        EXPECT_EQ(Messages(), (std::vector<std::string>{list, c.message}));
        EXPECT_EQ(Shown(dialogs->Detail), list + ":" + c.detail);
        // A refused run writes no result, whatever lines came before (c.linesBefore).
        EXPECT_FALSE(std::filesystem::exists(input / "wynik_2000.csv"));
        EXPECT_FALSE(std::filesystem::exists(TemporaryResultPath(input / "wynik_2000.csv")));
    }

    // Its own result is no list of this direction; the other's is.
    WriteFile(input / "wynik_2000.csv", good);
    // The name to be refused is that of the spreadsheet result, so the check goes by the kind of
    // list as well as by the direction. The content is good, and it must still be there
    // afterwards.
    ASSERT_EQ(Run(p, input / "wynik_2000.csv", 0, TListKind::Spreadsheet), "");
    EXPECT_EQ(Messages().back(), p.Texts.MsgPickSourceFile);
    EXPECT_EQ(ReadFile(input / "wynik_2000.csv"), good);
    WriteFile(input / "wynik_1965.csv", good);
    ASSERT_EQ(Run(p, input / "wynik_1965.csv", 0, TListKind::Spreadsheet), "");
    EXPECT_EQ(outcome, TRunOutcome::Converted);
}

TEST_F(RunTest, ResultThatMayNotBeCreatedSaysWhatToDo) {
    // The failure is made by hand, with the code, the role and the step that an open would give
    // it, so no folder without write permission is needed. Here nothing exists under the result's
    // name, and the folder's rights are left as the likely reason.
    TFileError denied(AccessDeniedCode, input / "wynik_2000.txt");
    denied.Locate(TFileRole::Result, TFileStep::Open);
    EXPECT_EQ(Shown(FileFailureDetail(denied)),
              input / "wynik_2000.txt" + ": brak uprawnień do zapisu w folderze " + input.Path().string() +
                  ": skopiuj listę do folderu, w którym możesz zapisywać");
    // The same code for an input, or for a folder that bears the result's name, is no
    // matter of the folder's rights.
    TFileError input(AccessDeniedCode, this->input / "punkty.txt");
    input.Locate(TFileRole::Input, TFileStep::Open);
    EXPECT_EQ(Shown(FileFailureDetail(input)), this->input / "punkty.txt" + ": plik wejściowy, błąd otwarcia");
}

}  // namespace
}  // namespace transformacja
