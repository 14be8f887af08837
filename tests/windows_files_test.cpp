// What only Windows has: the system's error codes, share modes, read-only files,
// names in any letters, both separators and drive letters, names that differ in letter
// case only, and the processors of the process's affinity. The program runs as
// transformacja-cli.exe, as an office runs it.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/control_file.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/processors.h"
#include "platform/replacing_file.h"
#include "platform/system_file.h"
#include "platform/windows/wide_text.h"
#include "cli_fixture.h"
#include "test_support.h"

namespace transformacja {
namespace {

namespace fs = std::filesystem;
using namespace fixtures;

// A line that converts without complaint. SetUp asserts this first, so a failure in the tests
// below comes from the files and names around it, not from the line.
const std::string kGoodLine = "12 5530000.00 4736000.00 opis";

// value() throws when the text cannot be converted, so a bad path ends the test instead of
// reaching a system call.
std::wstring Wide(const std::string& utf8) { return WideFromUtf8(utf8).value(); }

// A handle of another program on path, closed with the object.
class THeldFile {
public:
    // Windows checks sharing both ways: share limits what later opens may ask for, and a later
    // open must itself allow the access held here. OPEN_ALWAYS creates the file when it is
    // missing.
    THeldFile(const std::string& path, DWORD access, DWORD share)
        : handle_(::CreateFileW(Wide(path).c_str(), access, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr)) {
        // CreateFileW reports failure with INVALID_HANDLE_VALUE, not with null. Throwing here also
        // means the destructor never gets a handle that was not opened.
        if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold " + path);
    }
    ~THeldFile() { ::CloseHandle(handle_); }
    // A copy would close the same handle a second time.
    THeldFile(const THeldFile&) = delete;
    THeldFile& operator=(const THeldFile&) = delete;

private:
    HANDLE handle_;
};

TEST(WindowsFileErrors, SystemCodesAreTheCodesOfTheTable) {
    // Several system codes share one text: ERROR_USER_MAPPED_FILE is 1224 yet reads as 32, and the
    // two other pipe codes, 232 and 233, read as 109. A code without a wording of its own shows
    // its number, as 87 does.
    const std::pair<unsigned long, const char*> cases[] = {
        {ERROR_FILE_NOT_FOUND, "File not found."},
        {ERROR_PATH_NOT_FOUND, "Invalid filename."},
        {ERROR_INVALID_NAME, "Invalid filename."},
        {ERROR_BAD_PATHNAME, "Invalid filename."},
        {ERROR_FILENAME_EXCED_RANGE, "Invalid filename."},
        {ERROR_TOO_MANY_OPEN_FILES, "Too many open files."},
        {ERROR_ACCESS_DENIED, "File access denied."},
        {ERROR_SHARING_VIOLATION, "I/O error 32."},
        {ERROR_USER_MAPPED_FILE, "I/O error 32."},  // a result a viewer has mapped
        {ERROR_BROKEN_PIPE, "I/O error 109."},
        {ERROR_NO_DATA, "I/O error 109."},  // a pipe whose reader is closing it
        {ERROR_PIPE_NOT_CONNECTED, "I/O error 109."},  // Wine's, for a pipe without a reader
        {ERROR_LOCK_VIOLATION, "I/O error 33."},
        {ERROR_HANDLE_DISK_FULL, "Disk full."},
        {ERROR_DISK_FULL, "Disk full."},
        {ERROR_INVALID_PARAMETER, "I/O error 87."},
        // Codes the table uses for failures of its own are other errors on Windows.
        {100, "I/O error 100."},
        {101, "I/O error 101."},
        {106, "I/O error 106."},
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        // The file name "f" goes into the error but is not part of the expected text, so the box
        // text must leave it out.
        EXPECT_EQ(ErrorBoxText(FileErrorFromSystemCode(TSystemErrorCode(code), "f").what()), text);
    }
}

// In each row directory and name put together give the path back, because DirectoryPart keeps the
// separator that ends it. "C:punkty.txt" is cut after the colon with no backslash added: it is
// relative to the current directory of drive C, and "C:\" would mean its root.
TEST(WindowsPaths, DrivesAndBothSeparators) {
    struct TCase {
        const char* path;
        const char* directory;
        const char* name;
    } cases[] = {
        {"C:\\dane\\punkty.txt", "C:\\dane\\", "punkty.txt"},
        {"C:/dane/punkty.txt", "C:/dane/", "punkty.txt"},
        {"C:\\dane/pomiary\\punkty.txt", "C:\\dane/pomiary\\", "punkty.txt"},
        {"C:punkty.txt", "C:", "punkty.txt"},
        {"\\\\serwer\\udział\\punkty.txt", "\\\\serwer\\udział\\", "punkty.txt"},
        {"punkty.txt", "", "punkty.txt"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DirectoryPart(c.path), c.directory);
        EXPECT_EQ(FileNamePart(c.path), c.name);
    }
    EXPECT_EQ(JoinPath("C:\\dane", "dost65.bin"), "C:\\dane\\dost65.bin");
    // JoinPath puts in its backslash whatever the directory ends with, so "C:\" gives two in a
    // row; Windows reads a repeated separator inside a path as one.
    EXPECT_EQ(JoinPath("C:\\", "dost65.bin"), "C:\\\\dost65.bin");
}

TEST(WindowsPaths, AbsolutePathHasTheDriveAndBackslashes) {
    TTempDir dir;
    const std::string current = CurrentDirectory().value();
    const std::string drive = current.substr(0, 2);
    // The expected paths below are built from this drive. On a network share the current directory
    // begins with two backslashes and has no drive letter, so the test stops here instead of
    // comparing nonsense.
    ASSERT_EQ(drive[1], ':') << current;
    // A path with neither drive nor leading separator is put under the current directory, while
    // one that begins with a separator takes just the current drive. The steps . and .. are
    // resolved in the text, so C:\dane\..\pomiary\. becomes C:\pomiary although neither folder has
    // to exist.
    const std::pair<std::string, std::string> cases[] = {
        {"punkty.txt", current + "\\punkty.txt"},
        {"pomiary/punkty.txt", current + "\\pomiary\\punkty.txt"},
        {"/pomiary/punkty.txt", drive + "\\pomiary\\punkty.txt"},
        {"C:/dane/punkty.txt", "C:\\dane\\punkty.txt"},
        {"C:\\dane\\..\\pomiary\\.\\punkty.txt", "C:\\pomiary\\punkty.txt"},
        {"C:\\dane\\Łódź\\punkty.txt", "C:\\dane\\Łódź\\punkty.txt"},
    };
    for (const auto& [path, absolute] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(AbsolutePath(path), absolute);
    }
}

TEST(WindowsThreads, CountIsTheProcessorsOfTheAffinityMask) {
    DWORD_PTR process = 0, system = 0;
    ASSERT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system));
    // The test narrows the process to two processors, so the machine must have at least two.
    if (std::popcount(static_cast<std::uint64_t>(system)) < 2) GTEST_SKIP() << "one processor only";
    // A number and its two's complement share just the lowest set bit. With system = 1100 in
    // binary, first is 0100, others 1000 and second 1000, so the mask set below is 1100, two
    // processors.
    const DWORD_PTR first = system & (~system + 1);  // the lowest processor
    const DWORD_PTR others = system & ~first;
    const DWORD_PTR second = others & (~others + 1);
    ASSERT_TRUE(::SetProcessAffinityMask(::GetCurrentProcess(), first | second));
    // Kept in a variable so that the old mask is back before anything is checked; a failing check
    // then leaves no restricted process to the tests after it.
    const unsigned restricted = AllCoresThreadCount();
    ::SetProcessAffinityMask(::GetCurrentProcess(), process);
    EXPECT_EQ(restricted, 2u);
    // Asked again after the mask is restored, this shows that the count follows the present mask
    // and is not remembered from the first call.
    EXPECT_EQ(AllCoresThreadCount(), static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process))));
}

// Every test here begins with an undisturbed conversion of kGoodLine in a folder of its own. The
// tests compare later results with those bytes, so they check that the circumstances change
// nothing, not that the numbers are right.
class WindowsCliTest : public TCliTest {
protected:
    void SetUp() override {
        TCliTest::SetUp();
        WriteFile(reference / "punkty.txt", kGoodLine + "\n");
        // A fatal failure in SetUp keeps the test body from running, so no test compares against a
        // missing reference result.
        ASSERT_EQ(Cli({"1965-2000", reference / "punkty.txt"}).ExitStatus, ExitConverted);
        expectedResult = ReadFile(reference / "wynik_2000.txt");
    }
    // The names in dir, sorted, one space between them.
    static std::string FileNamesIn(const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(PathFromUtf8(dir))) {
            // u8string() gives UTF-8 whatever code page the system uses. Its characters are
            // char8_t, which do not convert to std::string, so they are copied one by one.
            const std::u8string name = entry.path().filename().u8string();
            names.emplace_back(name.begin(), name.end());
        }
        std::sort(names.begin(), names.end());
        std::string listing;
        for (const std::string& name : names) listing += (listing.empty() ? "" : " ") + name;
        return listing;
    }
    // dir, a backslash, name: joined as UTF-8, which TTempDir's operator/ does not do.
    static std::string Utf8Join(const TTempDir& dir, const std::string& name) {
        return dir.Path().string() + "\\" + name;
    }
    // base: the control files, and the current directory of the program.
    TTempDir reference;  // the result of kGoodLine, converted where nothing is in the way
    std::string expectedResult;
};

TEST_F(WindowsCliTest, FilesHeldByAnotherProgram) {
    const std::string input = lists / "punkty.txt", result = lists / "wynik_2000.txt";
    struct TCase {
        const char* name;
        // Refers to input or result above, which therefore have to be declared before the table.
        const std::string& held;
        DWORD access;
        DWORD share;
        bool converts;
    } cases[] = {
        {"the result open for writing, read sharing only", result, GENERIC_WRITE, FILE_SHARE_READ, false},
        {"the result open for writing, all sharing", result, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {"the result open for reading, no write sharing", result, GENERIC_READ, FILE_SHARE_READ, false},
        // Replacing it at the end would be refused: refused at the start, the result whole.
        {"the result open for reading, write sharing", result, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {"the input open for writing", input, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {"the input open for reading", input, GENERIC_READ, FILE_SHARE_READ, true},
    };
    // No row grants FILE_SHARE_DELETE, which Windows demands before an open file can be replaced
    // or renamed. That is why even a mere reader of the result blocks the conversion. The input
    // held for writing is refused although its holder shares reading and writing.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are made anew for each case, so no case sees what the one before it wrote.
        fs::remove(PathFromUtf8(result));
        WriteFile(input, kGoodLine + "\n");
        WriteFile(result, "poprzedni wynik\r\n");
        {
            // Held while the program runs and closed at the end of this block. The checks of the
            // contents come after it, so the handle cannot hinder the test's own reading.
            THeldFile held(c.held, c.access, c.share);
            TProcessResult r = Cli({"1965-2000", input});
            EXPECT_EQ(r.ExitStatus, c.converts ? ExitConverted : ExitFileFailure);
            // The path of the list is printed before the outcome is known and so appears in
            // failing cases as well; the line about the result appears after a conversion alone.
            EXPECT_EQ(r.Out, input + "\n" + (c.converts ? "Wynik w pliku :" + result + "\n" : ""));
            if (!c.converts) {
                EXPECT_EQ(FirstLine(r.Err), "I/O error 32.");
            }
        }
        EXPECT_EQ(ReadFile(input), kGoodLine + "\n");
        // After a refusal the earlier result must be there in full, neither emptied nor half
        // written.
        EXPECT_EQ(ReadFile(result), c.converts ? expectedResult : "poprzedni wynik\r\n");
    }
}

TEST_F(WindowsCliTest, ReadOnlyResultIsAccessDeniedAndStays) {
    const std::string input = lists / "punkty.txt", result = lists / "wynik_2000.txt";
    WriteFile(input, kGoodLine + "\n");
    WriteFile(result, "poprzedni wynik\r\n");
    // Windows does not delete a read-only file, so both ways out of the test, the skip and the
    // end, set the attribute back to normal.
    ASSERT_TRUE(::SetFileAttributesW(Wide(result).c_str(), FILE_ATTRIBUTE_READONLY));
    // A trial opening for writing. If it succeeds, the attribute does not protect the file on this
    // system and the expectations below would not apply, so the test is skipped.
    if (HANDLE h = ::CreateFileW(Wide(result).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        h != INVALID_HANDLE_VALUE) {
        ::CloseHandle(h);
        ::SetFileAttributesW(Wide(result).c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "the read-only attribute does not bind here (Wine keeps it as permission bits, "
                        "which root passes)";
    }
    TProcessResult r = Cli({"1965-2000", input});
    EXPECT_EQ(r.ExitStatus, ExitFileFailure);
    // The list itself could be read, so its path is printed; the refusal concerns the result.
    EXPECT_EQ(r.Out, input + "\n");
    EXPECT_EQ(FirstLine(r.Err), "File access denied.");
    EXPECT_EQ(ReadFile(result), "poprzedni wynik\r\n");
    ::SetFileAttributesW(Wide(result).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsCliTest, PolishLettersInFolderAndFileNames) {
    const std::string folder = Utf8Join(lists, "Łódź – pomiary żółwia");
    ASSERT_TRUE(fs::create_directory(PathFromUtf8(folder)));
    const std::string input = folder + "\\punkty ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ.txt";
    WriteFile(input, kGoodLine + "\n");
    TProcessResult r = Cli({"1965-2000", input});
    EXPECT_EQ(r.ExitStatus, ExitConverted);
    EXPECT_EQ(r.Out, input + "\nWynik w pliku :" + folder + "\\wynik_2000.txt\n");
    EXPECT_EQ(ReadFile(folder + "\\wynik_2000.txt"), expectedResult);
    // Exactly two names: no temporary file is left behind, and no second file under a garbled
    // spelling of the name.
    EXPECT_EQ(FileNamesIn(folder), "punkty ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ.txt wynik_2000.txt");

    // The control file in a folder of such a name, as the current directory.
    const std::string start = Utf8Join(lists, "Gdańsk");
    ASSERT_TRUE(fs::create_directory(PathFromUtf8(start)));
    // The program looks for dost65.bin in its current directory, which for the next run is this
    // folder instead of base.
    fs::copy_file(PathFromUtf8(base / "dost65.bin"), PathFromUtf8(start + "\\dost65.bin"));
    r = Cli({"1965-2000", "..\\Łódź – pomiary żółwia\\punkty ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ.txt"}, start);
    EXPECT_EQ(r.ExitStatus, ExitConverted);
    // The argument was relative and went through "..", yet the output names the same absolute path
    // as before.
    EXPECT_EQ(r.Out, input + "\nWynik w pliku :" + folder + "\\wynik_2000.txt\n");
}

TEST_F(WindowsCliTest, BackslashesSlashesAndRelativePaths) {
    const std::string folder = lists / "pomiary";
    fs::create_directory(folder);
    const std::string input = folder + "\\punkty.txt";
    std::string forward = input;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    // Each entry pairs the arguments with the directory the program starts in. All five reach the
    // same file, so the output must be the same too: the absolute path with backslashes, whichever
    // spelling was given.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"1965-2000", input}, lists.Path().string()},
        {{"1965-2000", forward}, lists.Path().string()},
        {{"1965-2000", "pomiary\\punkty.txt"}, lists.Path().string()},
        {{"1965-2000", "pomiary/punkty.txt"}, lists.Path().string()},
        {{"1965-2000", ".\\punkty.txt"}, folder},
    };
    // The cases start in two different directories, and each needs the control file.
    fs::copy_file(base / "dost65.bin", lists / "dost65.bin");
    fs::copy_file(base / "dost65.bin", folder + "\\dost65.bin");
    for (const auto& [args, cwd] : cases) {
        SCOPED_TRACE(args[1]);
        WriteFile(input, kGoodLine + "\n");
        // Without this, a result left by the previous case could pass for the one of this case.
        fs::remove(folder + "\\wynik_2000.txt");
        TProcessResult r = Cli(args, cwd);
        EXPECT_EQ(r.ExitStatus, ExitConverted);
        EXPECT_EQ(r.Out, input + "\nWynik w pliku :" + folder + "\\wynik_2000.txt\n");
        EXPECT_EQ(ReadFile(folder + "\\wynik_2000.txt"), expectedResult);
    }
}

// On Windows the two spellings normally name one file, so wynik_2000.txt, the name the program
// forms, meets the existing WYNIK_2000.TXT.
TEST_F(WindowsCliTest, ResultNameInAnotherLetterCase) {
    const std::string input = lists / "punkty.txt", upper = lists / "WYNIK_2000.TXT";
    WriteFile(input, kGoodLine + "\n");
    WriteFile(upper, "poprzedni wynik\r\n");
    // The existing file is the result: replaced, keeping its name.
    TProcessResult r = Cli({"1965-2000", input});
    EXPECT_EQ(r.ExitStatus, ExitConverted);
    // The message gives the name as the program forms it, while the folder goes on showing the old
    // spelling.
    EXPECT_EQ(r.Out, input + "\nWynik w pliku :" + (lists / "wynik_2000.txt") + "\n");
    EXPECT_EQ(ReadFile(upper), expectedResult);
    // One result, not two. W sorts before p because capitals have the lower byte values.
    EXPECT_EQ(FileNamesIn(lists.Path().string()), "WYNIK_2000.TXT punkty.txt");

    // Chosen as the input under that other name, it is the result it would replace.
    WriteFile(upper, kGoodLine + "\n");
    // A comparison of names as plain text would see two different files here and let the
    // conversion overwrite its own input.
    r = Cli({"1965-2000", upper});
    EXPECT_EQ(r.ExitStatus, ExitFileFailure);
    EXPECT_EQ(r.Out, upper + "\n");
    EXPECT_EQ(FirstLine(r.Err), "I/O error 32.");
    EXPECT_EQ(ReadFile(upper), kGoodLine + "\n");
}

// A colon past the drive's makes a name a stream of a file: refused as the list before
// anything is opened, so no result lands beside it, let alone in a stream of it; and a
// device's name is no list, refused at once, never read or waited on.
TEST_F(WindowsCliTest, StreamsAndDevicesAreNoLists) {
    const std::string input = lists / "punkty.txt";
    WriteFile(input, kGoodLine + "\n");
    // The colon is refused in a folder's part of the path as well as in the file name, and device
    // names count in either letter case.
    const std::pair<std::string, std::string> cases[] = {
        {input + ":ukryty", "Invalid filename."},
        {input + "::$DATA", "Invalid filename."},
        {lists / "dane:x\\punkty.txt", "Invalid filename."},
        {"NUL", "File access denied."},
        {"nul", "File access denied."},
        {"CON", "File access denied."},
    };
    for (const auto& [path, error] : cases) {
        SCOPED_TRACE(path);
        TProcessResult r = Cli({"1965-2000", path});
        EXPECT_EQ(r.ExitStatus, ExitFileFailure);
        EXPECT_EQ(FirstLine(r.Err), error);
        // The list is still alone in the folder, so no result was written beside it.
        EXPECT_EQ(FileNamesIn(lists.Path().string()), "punkty.txt");
        EXPECT_EQ(ReadFile(input), kGoodLine + "\n");
    }
    // A serial port may be missing on the machine; either way no wait on it.
    TProcessResult r = Cli({"1965-2000", "COM1"});
    EXPECT_EQ(r.ExitStatus, ExitFileFailure);
    EXPECT_TRUE(FirstLine(r.Err) == "File access denied." || FirstLine(r.Err) == "File not found.") << r.Err;
}

// A stream's name is refused as a result too, by either way of writing one.
TEST(WindowsFiles, StreamNameIsNoResult) {
    TTempDir dir;
    for (const std::string& path : {dir / "wynik_2000.txt:ukryty", dir / "wynik_2000.txt::$DATA"}) {
        SCOPED_TRACE(path);
        // Reaching the line after the constructor means that nothing was thrown. ADD_FAILURE
        // records this without ending the test, so the second way of writing is tried as well. An
        // exception of another type is not caught here and fails the test.
        try {
            TSystemFile file(path, TFileAccess::WriteExclusive);
            ADD_FAILURE() << "a stream opened";
        } catch (const TFileError& e) {
            EXPECT_EQ(e.Code(), InvalidFilenameCode);
        }
        try {
            TReplacingFile file(path);
            ADD_FAILURE() << "a stream replaced";
        } catch (const TFileError& e) {
            EXPECT_EQ(e.Code(), InvalidFilenameCode);
        }
        // Opening a stream for writing would also create the file it belongs to, so an empty
        // folder shows that the name was refused before any opening.
        EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
}

TEST_F(WindowsCliTest, NamesTheSystemRefuses) {
    // A missing file in an existing folder and a missing folder are different errors to Windows,
    // and the texts keep them apart. The characters ?, < and > are not allowed in Windows file
    // names at all.
    const std::pair<std::string, std::string> cases[] = {
        {lists / "brak.txt", "File not found."},
        {lists / "brak\\punkty.txt", "Invalid filename."},
        {lists / "punkty?.txt", "Invalid filename."},
        {lists / "punkty<1>.txt", "Invalid filename."},
    };
    for (const auto& [path, error] : cases) {
        SCOPED_TRACE(path);
        TProcessResult r = Cli({"1965-2000", path});
        EXPECT_EQ(r.ExitStatus, ExitFileFailure);
        EXPECT_EQ(FirstLine(r.Err), error);
    }
}

}  // namespace
}  // namespace transformacja
