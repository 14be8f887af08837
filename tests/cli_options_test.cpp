// The command line's options and language: where the control files are taken from
// (--katalog, the current directory, the installed folder), the usage in English and
// in Polish, and the compiled catalogue the Polish comes from.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <string_view>

#include "cli/message_catalogue.h"
#include "cli_fixture.h"
#include "files/control_file.h"
#include "platform/paths.h"

namespace transformacja {
namespace {

using namespace fixtures;

// The usage's languages: LC_ALL as given, LANGUAGE empty so that it does not choose.
const std::vector<std::pair<std::string, std::string>> kEnglish{{"LC_ALL", "C"}, {"LANGUAGE", ""}};
// These pairs are set on top of the test process's own environment, so both variables are listed:
// a LANGUAGE left over from the caller's shell would otherwise reach the child and could pick the
// language.
const std::vector<std::pair<std::string, std::string>> kPolish{{"LC_ALL", "pl_PL.UTF-8"}, {"LANGUAGE", ""}};

// Asks whether a run under pl_PL.UTF-8 can give Polish text on this machine; the tests that need
// the Polish usage skip themselves when it cannot.
bool PolishLocaleHere() {
#ifdef _WIN32
    return true;  // chosen from LC_ALL itself, as libintl does on Windows
#else
    const bool there = UsePolishLocale();
    // The answer is kept first, then the test process goes back to the "C" locale a C program
    // starts in, so later tests here do not run with Polish number formats. The program under test
    // gets its locale from its environment instead.
    std::setlocale(LC_ALL, "C");
    return there;
#endif
}

// The widest line of text in characters (UTF-8).
long WidestLine(const std::string& text) {
    long widest = 0;
    // A line counts when a line feed ends it; text after the last line feed is not measured, and
    // text without one gives 0. For "ab\nżó\nxyz" the result is 2.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string_view line = std::string_view(text).substr(start, end - start);
        widest = std::max<long>(widest, std::count_if(line.begin(), line.end(), [](char c) {
                                    // UTF-8 continuation bytes have the form 10xxxxxx, so leaving
                                    // them out counts characters: "ż" is C5 BC, of which C5 counts
                                    // and BC does not.
                                    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                                }));
    }
    return widest;
}

class CliOptionsTest : public TCliTest {};

// Cases run from lists, which has no control files, unless they name another folder. A conversion
// there therefore shows that --katalog was obeyed; the third case turns this round and must fail
// although its current directory has the files.
TEST_F(CliOptionsTest, ControlFolderGivenAnywhereBeforeFile) {
    WriteFile(lists / "p.txt", "12 5530000.00 4736000.00\n");
    const std::string dir = base.Path().string();
    const std::string converted = lists / "p.txt" + "\nWynik w pliku :" + (lists / "wynik_2000.txt") + "\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string cwd;  // empty: lists, which holds no control file
        int status;
        std::string out;
        std::string err;  // the whole standard error, or its first line for a usage fault
    } cases[] = {
        {"before the direction", {"--katalog", dir, "1965-2000", lists / "p.txt"}, "", ExitConverted, converted,
         lists / "wynik_2000.txt" + ": przeliczono 1 punkt\n"},
        {"between direction and FILE", {"1965-2000", "--katalog", dir, lists / "p.txt"}, "", ExitConverted, converted,
         lists / "wynik_2000.txt" + ": przeliczono 1 punkt\n"},
        {"a folder without them, from one with them", {"--katalog", lists.Path().string(), "1965-2000", lists / "p.txt"},
         dir, ExitRefused, "Plik sterujący dla układu 1965 nie istnieje!\n",
         lists / "dost65.bin" + ": brak pliku sterującego\n"},
        {"after FILE", {"1965-2000", lists / "p.txt", "--katalog", dir}, "", ExitUsage, "",
         "transformacja-cli: one FILE only, and \"--katalog\" follows it\n"},
        {"without its folder", {"1965-2000", "--katalog"}, "", ExitUsage, "",
         "transformacja-cli: no DIR given after --katalog\n"},
        {"with an empty folder", {"--katalog", "", "1965-2000", lists / "p.txt"}, "", ExitUsage, "",
         "transformacja-cli: no DIR given after --katalog\n"},
        {"twice", {"--katalog", dir, "--katalog", dir, "1965-2000", lists / "p.txt"}, "", ExitUsage, "",
         "transformacja-cli: option --katalog given twice\n"},
        {"the map of a conversion", {"--mapa", lists / "m.svg", "1965-2000", lists / "p.txt"}, "", ExitUsage, "",
         "transformacja-cli: --mapa FILE.svg is an option of sprawdz\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what an earlier case converted, so that each case starts alike; removing a file
        // that is not there is no error.
        std::filesystem::remove(lists / "wynik_2000.txt");
        TProcessResult r = Cli(c.args, c.cwd.empty() ? lists.Path().string() : c.cwd, kEnglish);
        EXPECT_EQ(r.ExitStatus, c.status);
        EXPECT_EQ(r.Out, c.out);
        // A usage fault prints the whole usage after its message, so its first line alone is
        // compared; other endings are compared in full.
        EXPECT_EQ(c.status == ExitUsage ? FirstLine(r.Err) + "\n" : r.Err, c.err);
    }

    // sprawdz takes it too, before or after its own words.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"sprawdz", "--katalog", dir},
                                                 std::vector<std::string>{"--katalog", dir, "sprawdz"}}) {
        TProcessResult r = Cli(args, lists.Path().string(), kEnglish);
        EXPECT_NE(r.Out.find(base / "dost65.bin" + ": "), std::string::npos) << r.Out;
        // The report must not mention the current directory at all: with --katalog given, nothing
        // is looked up there.
        EXPECT_EQ(r.Out.find(lists.Path().string()), std::string::npos) << r.Out;
    }
}

// A copy of the program in an installation's layout: bin/ and its installed folder of
// the control files (TRANSFORMACJA_INSTALLED_CONTROL_DIR, from bin/).
class CliInstalledFolderTest : public TCliTest {
protected:
    // Builds the layout afresh for each test: the base fixture's control files first, since
    // dost65.bin is copied from them, then bin/ with the program, then the installed folder.
    void SetUp() override {
        TCliTest::SetUp();
        const std::string configured = TRANSFORMACJA_INSTALLED_CONTROL_DIR;
        // An absolute folder would lie outside prefix, where a test must not write. Skipping in
        // SetUp also keeps the test body from running with program and installed unset.
        if (configured.front() == '/') GTEST_SKIP() << "the installed folder " << configured << " is the system's";
        std::filesystem::create_directories(PathFromUtf8(prefix / "bin"));
        program = JoinPath(prefix / "bin", FileNamePart(CliPath));
        std::filesystem::copy_file(PathFromUtf8(CliPath), PathFromUtf8(program));
        // The folder does not exist yet, which weakly_canonical allows and canonical does not. It
        // also removes the "..": prefix/bin/../share/transformacja becomes
        // prefix/share/transformacja, the form the expected messages are built from. bin/ must
        // exist by now so that links in its path are resolved.
        installed = (std::filesystem::weakly_canonical(PathFromUtf8(prefix / "bin") / configured)).string();
        std::filesystem::create_directories(installed);
        // Leaving out dost20.bin lets 1965-2000 succeed from here while 2000-1965 still finds its
        // file missing.
        std::filesystem::copy_file(base / "dost65.bin", JoinPath(installed, "dost65.bin"));
    }
    // Runs the copy under prefix instead of CliPath, since the build tree's program would not have
    // this installed folder beside it.
    TProcessResult Installed(const std::vector<std::string>& args, const std::string& cwd) {
        return RunProcess(program, args, {cwd, kEnglish, -1});
    }
    TTempDir prefix;
    std::string program;
    std::string installed;  // holds dost65.bin only
};

TEST_F(CliInstalledFolderTest, TakenWhenTheCurrentDirectoryHasNone) {
    WriteFile(lists / "p.txt", "12 5530000.00 4736000.00\n");
    TProcessResult r = Installed({"1965-2000", lists / "p.txt"}, lists.Path().string());
    EXPECT_EQ(r.ExitStatus, ExitConverted) << r.Err;
    // The whole standard error is compared, so the note about the installed folder must come
    // before the count and nothing may follow.
    EXPECT_EQ(r.Err, JoinPath(installed, "dost65.bin") +
                         ": plik sterujący z folderu instalacji (w bieżącym folderze go nie ma)\n" +
                         lists / "wynik_2000.txt" + ": przeliczono 1 punkt\n");
    const std::string fromInstalled = ReadFile(lists / "wynik_2000.txt");

    // The current directory's own file comes first, without a word about it.
    WriteControlFiles(lists.Path().string());
    r = Installed({"1965-2000", lists / "p.txt"}, lists.Path().string());
    // The missing note is what shows that the current directory's file was used. The result bytes
    // cannot tell, because both folders hold the same control data.
    EXPECT_EQ(r.Err, lists / "wynik_2000.txt" + ": przeliczono 1 punkt\n");
    EXPECT_EQ(ReadFile(lists / "wynik_2000.txt"), fromInstalled);
}

// The direction 2000-1965 needs dost20.bin, which neither lists nor the installed folder holds, so
// both places must appear in the detail.
TEST_F(CliInstalledFolderTest, MissingFileNamesEveryFolderSought) {
    WriteFile(lists / "p.txt", "12 5633500 8365900\n");
    TProcessResult r = Installed({"2000-1965", lists / "p.txt"}, lists.Path().string());
    EXPECT_EQ(r.ExitStatus, ExitRefused);
    EXPECT_EQ(r.Out, "Plik sterujący dla układu 2000 nie istnieje!\n");
    EXPECT_EQ(r.Err, lists / "dost20.bin" + ": brak pliku sterującego (szukano też w folderze instalacji " +
                         installed + ")\n");

    // sprawdz, from a folder without control files, checks the installed ones.
    r = Installed({"sprawdz"}, lists.Path().string());
    EXPECT_NE(r.Out.find(JoinPath(installed, "dost65.bin") + ": "), std::string::npos) << r.Out;
    EXPECT_EQ(FirstLine(r.Err), JoinPath(installed, "dost65.bin") +
                                    ": plik sterujący z folderu instalacji (w bieżącym folderze go nie ma)");
}

TEST_F(CliOptionsTest, UsageInEnglishAndInPolish) {
    if (!PolishLocaleHere()) GTEST_SKIP() << "no pl_PL.UTF-8 locale here (scripts/setup test makes it)";
    // The last two rows show how the variables combine: LANGUAGE=pl does not bring Polish under
    // C.UTF-8, while LANGUAGE=en does turn it off under pl_PL.UTF-8.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> environment;
        std::string usage;  // the start of --help
        std::string fault;  // the first line of a usage fault
    } languages[] = {
        {"C", kEnglish, "usage: transformacja-cli [--katalog DIR]",
         "transformacja-cli: unknown direction \"1965-1992\": 1965-2000 or 2000-1965"},
        {"pl_PL.UTF-8", kPolish, "użycie: transformacja-cli [--katalog FOLDER]",
         "transformacja-cli: nieznany kierunek „1965-1992”: 1965-2000 albo 2000-1965"},
        {"LANGUAGE=pl under C.UTF-8", {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "pl"}}, "usage: transformacja-cli",
         "transformacja-cli: unknown direction"},
        {"LANGUAGE=en under pl_PL.UTF-8", {{"LC_ALL", "pl_PL.UTF-8"}, {"LANGUAGE", "en"}}, "usage: transformacja-cli",
         "transformacja-cli: unknown direction"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.name);
        TProcessResult help = Cli({"--help"}, "", language.environment);
        EXPECT_EQ(help.ExitStatus, ExitConverted);
        // rfind with position 0 tries the start of the text alone, so this is a test for a prefix.
        EXPECT_EQ(help.Out.rfind(language.usage, 0), 0u) << help.Out;
        EXPECT_LE(WidestLine(help.Out), 80) << help.Out;
        TProcessResult wrong = Cli({"1965-1992", "p.txt"}, "", language.environment);
        EXPECT_EQ(wrong.ExitStatus, ExitUsage);
        EXPECT_EQ(wrong.Err.rfind(language.fault, 0), 0u) << wrong.Err;
        // The usage must begin right after the fault's line feed, in the same language as the
        // fault. If the usage is missing, find gives npos, which cannot equal the other side, so
        // the check fails.
        EXPECT_EQ(wrong.Err.find(language.usage), wrong.Err.find('\n') + 1) << wrong.Err;
    }
}

TEST_F(CliOptionsTest, BoxTextsDoNotChangeWithTheLanguage) {
    if (!PolishLocaleHere()) GTEST_SKIP() << "no pl_PL.UTF-8 locale here (scripts/setup test makes it)";
    WriteFile(lists / "good.txt", "12 5530000.00 4736000.00\n");
    WriteFile(lists / "bad.txt", "12 5530000.00 4736000.00\n13 55x0000 4736000\n");
    // This is the name 2000-1965 gives its own result, so using it as input below is refused
    // before its content matters.
    WriteFile(lists / "wynik_1965.txt", "");
    const std::vector<std::vector<std::string>> runs = {
        {"1965-2000", lists / "good.txt"},       {"1965-2000", lists / "bad.txt"},
        {"2000-1965", lists / "wynik_1965.txt"}, {"1965-2000", lists / "missing.txt"},
        {"2000-1965", lists / "good.txt"},
    };
    // The runs cover a conversion, a bad line, the direction's own result as input, a missing
    // file, and 1965 coordinates given to the opposite direction. The English run serves as the
    // expected value for the Polish one, so no wording is fixed here.
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args[1]);
        TProcessResult english = Cli(args, "", kEnglish);
        TProcessResult polish = Cli(args, "", kPolish);
        EXPECT_EQ(polish.ExitStatus, english.ExitStatus);
        EXPECT_EQ(polish.Out, english.Out);
        EXPECT_EQ(polish.Err, english.Err);
    }
    // Without control files: the profile's message, in any language.
    TProcessResult none = Cli({"1965-2000", lists / "good.txt"}, lists.Path().string(), kPolish);
    EXPECT_EQ(none.Out, "Plik sterujący dla układu 1965 nie istnieje!\n");
    TProcessResult missing = Cli({"1965-2000", lists / "missing.txt"}, "", kPolish);
    // This text stays English even under the Polish locale; the detail on the lines after it is
    // not compared here.
    EXPECT_EQ(FirstLine(missing.Err), "File not found.");
}

// ---- the catalogue -------------------------------------------------------------------

TEST(MessageCatalogueTest, LanguageChosenAsGettextChoosesIt) {
    const std::span<const TEmbeddedCatalogue> catalogues = EmbeddedCatalogues();
    const struct {
        const char* locale;
        const char* language;  // LANGUAGE
        const char* chosen;
    } cases[] = {
        {"pl_PL.UTF-8", "", "pl"}, {"pl_PL", "", "pl"},       {"pl-PL", "", "pl"},        {"pl", "", "pl"},
        {"C", "", ""},             {"POSIX", "pl", ""},       {"C.UTF-8", "pl", ""},      {"", "", ""},
        {"en_GB.UTF-8", "", ""},   {"en_GB.UTF-8", "pl", "pl"}, {"pl_PL.UTF-8", "en", ""}, {"de_DE", "en:pl_PL", "pl"},
    };
    // An expected empty name means no catalogue, so texts stay as the source has them. With
    // "en:pl_PL" the list is tried in order: en has no catalogue and is passed over, then pl_PL is
    // shortened to pl, which has one.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " LANGUAGE=" + c.language);
        EXPECT_EQ(CatalogueLanguage(c.locale, c.language, catalogues), c.chosen);
    }
}

TEST(MessageCatalogueTest, PolishCatalogueTranslatesAndCutFilesGiveNone) {
    // Begin and end come from separate calls, so the search relies on both describing the same
    // array.
    const auto polish = std::find_if(EmbeddedCatalogues().begin(), EmbeddedCatalogues().end(),
                                     [](const TEmbeddedCatalogue& c) { return c.Language == "pl"; });
    // Must be fatal, because the iterator is dereferenced below.
    ASSERT_NE(polish, EmbeddedCatalogues().end());
    const TMessageCatalogue catalogue = TMessageCatalogue::FromMoFile(polish->MoFile);
    EXPECT_GT(catalogue.Size(), 10u);
    EXPECT_EQ(catalogue.Translate("FILE is empty"), "pusta nazwa PLIKU");
    // An unknown text comes back unchanged, so a message lacking a translation still reaches the
    // user in the source's wording.
    EXPECT_EQ(catalogue.Translate("a text it does not hold"), "a text it does not hold");
    EXPECT_EQ(catalogue.Translate(""), "");
    // A file cut anywhere, or not a catalogue at all, translates nothing and reads
    // nothing outside its bytes.
    for (const std::size_t size : {std::size_t{0}, std::size_t{19}, std::size_t{28}, polish->MoFile.size() / 2,
                                   polish->MoFile.size() - 1}) {
        SCOPED_TRACE(size);
        // A GNU .mo header is seven 4-byte words: 19 bytes end inside it, 28 just after it with no
        // tables following. Even a file short of its last byte gives no entries, rather than those
        // that are still whole.
        EXPECT_EQ(TMessageCatalogue::FromMoFile(polish->MoFile.substr(0, size)).Size(), 0u);
    }
    // Longer than the header, so it has to be refused for its content and not for its length.
    EXPECT_EQ(TMessageCatalogue::FromMoFile(std::string(64, 'x')).Size(), 0u);
}

}  // namespace
}  // namespace transformacja
