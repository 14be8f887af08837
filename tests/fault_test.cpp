// Failing file systems and hostile input. Every case runs twice: through the
// command-line program (messages, error text, exit status) and through scripted
// dialogs in this process (the same texts, no descriptor left open, and a next run
// that converts). After each, the input is byte for byte what it was and the result
// is as the case says: absent, untouched, exactly the lines before the failure, or
// whole lines of the full result and nothing of a line cut short.
//
// Permission bits stop nothing for root, so the permission cases run as user 65534
// with no groups: the program under setpriv, the scripted run with the effective ids
// switched for the run's duration. They are skipped, with the reason, only where
// neither is possible. On Windows, which has neither permission bits nor a file size
// limit for a process, those cases are skipped; windows_files_test.cpp has its own.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/control_file.h"
#include "files/point_line.h"
#include "files/result_line.h"
#include "files/result_writer.h"
#include "platform/file_error.h"
#include "run/transformation_run.h"
#include "cli_fixture.h"
#include "test_support.h"

namespace transformacja {
namespace {

namespace fs = std::filesystem;
using namespace fixtures;

const std::string kSetpriv = "/usr/bin/setpriv";
#ifndef _WIN32
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
#endif

const std::string kGoodLine = "12 5530000.00 4736000.00 opis";

// Lets user 65534 reach a fixture folder; mkdtemp makes it 0700.
void OpenToAll(const fs::path& dir, fs::perms perms = fs::perms::all) {
    fs::permissions(dir, perms, fs::perm_options::replace);
}

// ---- running as an unprivileged user ----------------------------------------------
#ifndef _WIN32

// Switches this process's effective user and group to 65534, with no supplementary
// groups, until destroyed. Only root can, and root can switch back.
class TUnprivilegedScope {
public:
    TUnprivilegedScope() {
        groups_.resize(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
        if (!groups_.empty()) groups_.resize(static_cast<std::size_t>(::getgroups(static_cast<int>(groups_.size()), groups_.data())));
        ok_ = ::setgroups(0, nullptr) == 0 && ::setegid(kNogroup) == 0 && ::seteuid(kNobody) == 0;
    }
    ~TUnprivilegedScope() {
        if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(groups_.size(), groups_.data()) != 0) std::abort();
    }
    bool Ok() const { return ok_; }

private:
    std::vector<gid_t> groups_;
    bool ok_ = false;
};

#endif

// How this machine lets the permission cases run.
struct TPrivilegeSupport {
    bool AsRoot = false;         // the cases need a switch to user 65534
    bool CliPossible = false;    // the program can be run so that permission bits bind
    bool InProcessPossible = false;
    std::string Why;             // why not, when one is impossible
};

#ifdef _WIN32
TPrivilegeSupport ProbePrivileges() {
    return {.Why = "Windows has no permission bits; its access rights are ACLs, and the read-only "
                   "result is a case of windows_files_test"};
}
#else

// True when a file of mode 0000 cannot be opened and one of 0644 can, as the
// scripted run would open them.
bool BitsBindInProcess(const std::string& locked, const std::string& open) {
    auto opens = [](const std::string& path) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        return fd >= 0;
    };
    return !opens(locked) && opens(open);
}

TPrivilegeSupport ProbePrivileges() {
    TPrivilegeSupport s;
    s.AsRoot = ::geteuid() == 0;
    TTempDir probe;
    OpenToAll(probe.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const std::string locked = probe / "locked", open = probe / "open";
    WriteFile(locked, "x");
    WriteFile(open, "x");
    fs::permissions(locked, fs::perms::none);
    fs::permissions(open, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    if (!s.AsRoot) {
        s.CliPossible = s.InProcessPossible = BitsBindInProcess(locked, open);
        if (!s.CliPossible) s.Why = "permission bits do not bind for this user (a capability overrides them)";
        return s;
    }
    {
        TUnprivilegedScope nobody;
        s.InProcessPossible = nobody.Ok() && BitsBindInProcess(locked, open);
    }
    if (!fs::exists(kSetpriv)) {
        s.Why = "no " + kSetpriv + " to run the program as user 65534";
    } else {
        // The temporary folder itself must be reachable by user 65534.
        auto probeAs = [&](const std::string& test, const std::string& path) {
            return RunProcess(kSetpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/test", test, path},
                              {})
                       .ExitStatus == 0;
        };
        s.CliPossible = probeAs("-r", open) && !probeAs("-r", locked);
        if (!s.CliPossible)
            s.Why = "user 65534 cannot reach files in the temporary folder " +
                    fs::temp_directory_path().string() + ", or permission bits do not bind for it";
    }
    if (!s.InProcessPossible && s.Why.empty()) s.Why = "this process cannot switch to user 65534";
    return s;
}
#endif

const TPrivilegeSupport& Privileges() {
    static const TPrivilegeSupport support = ProbePrivileges();
    return support;
}

// ---- scripted dialogs -----------------------------------------------------------------


// ---- the cases --------------------------------------------------------------------------

// What one run showed, whichever way it ran.
struct TSeen {
    std::vector<std::string> Messages;  // boxes in order (the program's standard output lines)
    std::string Error;                  // the error box ("" when none)
    std::string Detail;                 // the program's line of where and why it ended
    int Status = -1;                    // the program's exit status
    int DialogsShown = -1;              // scripted runs only
};

// What a case leaves on disk where the result would go.
enum class TResultState {
    Absent,         // no file or folder of the result's name
    Untouched,      // whatever was there before, byte for byte (a file) or entry for entry (a folder)
    Exactly,        // exactly ExpectedResult
    WholeLinePrefix,  // whole CR LF lines that begin ExpectedResult, at most the size limit
};

// The files of one case, made afresh for every run of it.
struct TPrepared {
    std::string BaseDir;  // where the control files are sought (the program's working directory)
    std::string Chosen;   // the path the dialog returns
    std::string ResultPath;
    std::optional<std::string> InputBytes;  // what the input holds, when it is a file
};

struct TFaultCase {
    std::string Name{};
    std::function<TPrepared()> Prepare{};
    bool PathShown = true;           // the chosen path is the first box
    std::string Message{};           // the box that ends the run, "" when a file failure ends it
    std::string Error{};             // the error box, "" when a message ends it
    std::string Detail{};            // the program's detail, when the case tells it
    int Status = ExitFileFailure;
    TResultState Result = TResultState::Absent;
    std::string ExpectedResult{};    // for Exactly and WholeLinePrefix
    bool Unprivileged = false;       // permission bits must bind
    long FileSizeLimit = -1;         // RLIMIT_FSIZE of the run, bytes
    std::function<void()> BeforeDialogReturns{};  // scripted runs only; such a case skips the program
    bool DialogShown = true;
    std::function<void()> Restore{};  // after the run: makes the fixtures readable again for the checks
    std::string DetailHas{};          // what the program's line of where and why must hold
};

// Equal byte strings; a difference in a large one is shown by where it starts.
void ExpectSameBytes(const std::string& actual, const std::string& expected) {
    if (actual.size() + expected.size() < 4000) {
        EXPECT_EQ(actual, expected);
        return;
    }
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    EXPECT_TRUE(actual == expected) << "sizes " << actual.size() << " and " << expected.size()
                                    << ", first difference at byte " << (diff.first - actual.begin());
}

std::string Snapshot(const std::string& path) {
    std::error_code error;
    const fs::file_status st = fs::symlink_status(path, error);
    if (!fs::exists(st)) return "<absent>";
    if (fs::is_directory(st)) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string listing = "<folder>";
        for (const std::string& n : names) listing += " " + n;
        return listing;
    }
    if (fs::is_symlink(st)) return "<link> " + fs::read_symlink(path).string();
    if (!fs::is_regular_file(st)) return "<special>";  // a FIFO, a socket, a device: never read
    return "<file> " + ReadFile(path);
}

class FaultTest : public TCliTest {
protected:
    void SetUp() override {
        // Folders user 65534 may enter and read; each case narrows what it needs.
        OpenToAll(base.Path());
        OpenToAll(lists.Path());
        TCliTest::SetUp();
        WriteControlFiles(good.Path().string());
        WriteFile(good / "punkty.txt", kGoodLine + "\n");
    }

    // The result line the run writes for one input line, with the control file of dir.
    static std::string ExpectedLine(const std::string& dir, const std::string& inputLine) {
        return ExpectedResultLine(Profile1965To2000(), dir, inputLine);
    }

    // A point list of lists/name holding bytes, with the control files of base.
    TPrepared List(const std::string& name, const std::string& bytes) {
        const std::string path = lists / name;
        WriteFile(path, bytes);
        fs::remove_all(lists / "wynik_2000.txt");
        return {base.Path().string(), path, lists / "wynik_2000.txt", bytes};
    }

    TSeen RunProgram(const TFaultCase& c, const TPrepared& p) {
        std::string program = CliPath;
        std::vector<std::string> args = {"1965-2000", p.Chosen};
        if (c.Unprivileged && Privileges().AsRoot) {
            args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", CliPath});
            program = kSetpriv;
        }
        TProcessResult r = RunProcess(program, args, {p.BaseDir, {{"LC_ALL", "pl_PL.UTF-8"}}, c.FileSizeLimit});
        TSeen seen;
        seen.Status = r.ExitStatus;
        std::size_t start = 0;
        for (std::size_t end; (end = r.Out.find('\n', start)) != std::string::npos; start = end + 1)
            seen.Messages.push_back(r.Out.substr(start, end - start));
        EXPECT_EQ(start, r.Out.size()) << "standard output does not end with a line end";
        // Standard error: the error box, if any, then the line of where and why the run
        // ended, which every ending of a run has here.
        std::string err = r.Err;
        if (!err.empty()) {
            EXPECT_EQ(err.back(), '\n');
            err.pop_back();
        }
        const std::size_t detailStart = err.rfind('\n');
        seen.Detail = detailStart == std::string::npos ? err : err.substr(detailStart + 1);
        seen.Error = detailStart == std::string::npos ? "" : err.substr(0, detailStart);
        EXPECT_NE(seen.Detail.find(": "), std::string::npos) << "no detail on standard error: " << r.Err;
        return seen;
    }

    TSeen RunScripted(const TFaultCase& c, const TPrepared& p) {
        TScriptedDialogs dialogs(p.Chosen, c.BeforeDialogReturns);
        TSeen seen;
        auto run = [&] {
            try {
                TRunOutcome outcome = RunTransformation(Profile1965To2000(), p.BaseDir, dialogs);
                seen.Status = outcome == TRunOutcome::Converted ? ExitConverted : ExitRefused;
            } catch (const TFileError& e) {
                seen.Error = ErrorBoxText(e.what());
                seen.Status = ExitFileFailure;
            }
        };
#ifdef _WIN32
        run();
#else
        std::optional<TUnprivilegedScope> nobody;
        if (c.Unprivileged && Privileges().AsRoot) {
            nobody.emplace();
            if (!nobody->Ok()) ADD_FAILURE() << "cannot switch to user 65534";
        }
        if (c.FileSizeLimit >= 0) {
            struct rlimit saved {}, limited {};
            ::getrlimit(RLIMIT_FSIZE, &saved);
            limited = saved;
            limited.rlim_cur = static_cast<rlim_t>(c.FileSizeLimit);
            auto* previous = ::signal(SIGXFSZ, SIG_IGN);
            ::setrlimit(RLIMIT_FSIZE, &limited);
            run();
            ::setrlimit(RLIMIT_FSIZE, &saved);
            ::signal(SIGXFSZ, previous);
        } else {
            run();
        }
        nobody.reset();
#endif
        seen.Messages = dialogs.Messages;
        seen.DialogsShown = dialogs.DialogsShown;
        return seen;
    }

    void CheckSeen(const TFaultCase& c, const TPrepared& p, const TSeen& seen) {
        std::vector<std::string> expected;
        if (c.PathShown) expected.push_back(p.Chosen);
        if (!c.Message.empty()) expected.push_back(c.Message);
        EXPECT_EQ(seen.Messages, expected);
        EXPECT_EQ(seen.Error, c.Error);
        if (!c.Detail.empty() && seen.DialogsShown < 0) {
            EXPECT_EQ(seen.Detail, c.Detail);
        }
        EXPECT_EQ(seen.Status, c.Status);
        if (seen.DialogsShown >= 0) {
            EXPECT_EQ(seen.DialogsShown, c.DialogShown ? 1 : 0);
        }
    }

    void CheckFiles(const TFaultCase& c, const TPrepared& p, const std::string& resultBefore) {
        if (c.Restore) c.Restore();
        std::error_code tooLong;  // a path past what the system takes has nothing under it
        EXPECT_FALSE(fs::exists(TemporaryResultPath(p.ResultPath), tooLong)) << "a temporary result stayed";
        if (p.InputBytes) {
            ExpectSameBytes(ReadFile(p.Chosen), *p.InputBytes);
        }
        switch (c.Result) {
            case TResultState::Absent:
                EXPECT_EQ(Snapshot(p.ResultPath), "<absent>");
                break;
            case TResultState::Untouched:
                EXPECT_EQ(Snapshot(p.ResultPath), resultBefore);
                break;
            case TResultState::Exactly:
                ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(p.ResultPath))) << Snapshot(p.ResultPath);
                ExpectSameBytes(ReadFile(p.ResultPath), c.ExpectedResult);
                break;
            case TResultState::WholeLinePrefix: {
                ASSERT_TRUE(fs::is_regular_file(p.ResultPath));
                const std::string result = ReadFile(p.ResultPath);
                EXPECT_LE(result.size(), static_cast<std::size_t>(c.FileSizeLimit));
                EXPECT_TRUE(result.empty() || result.ends_with("\r\n")) << "the result ends inside a line";
                EXPECT_EQ(c.ExpectedResult.compare(0, result.size(), result), 0) << "the result is not the full result's start";
                break;
            }
        }
    }

    // The run after a failure, in the same process, converts as ever.
    void CheckNextRunWorks() {
        TScriptedDialogs dialogs(good / "punkty.txt", nullptr);
        EXPECT_EQ(RunTransformation(Profile1965To2000(), good.Path().string(), dialogs), TRunOutcome::Converted);
        EXPECT_EQ(dialogs.Messages.back(), "Wynik w pliku :" + (good / "wynik_2000.txt"));
        EXPECT_EQ(ReadFile(good / "wynik_2000.txt"), ExpectedLine(good.Path().string(), kGoodLine));
    }

    // Both control files of the case's BaseDir as they are now, in short: kind, size and
    // a hash of the bytes.
    static std::string ControlFiles(const TPrepared& p) {
        std::string state;
        for (const char* name : {"/dost65.bin", "/dost20.bin"}) {
            std::string snapshot = "<unreadable>";
            try {
                snapshot = Snapshot(p.BaseDir + name);
            } catch (const std::exception&) {
                // permission bits that bind the test too
            }
            state += name + snapshot.substr(0, snapshot.find(' ')) + " " + std::to_string(snapshot.size()) + " " +
                     std::to_string(std::hash<std::string>{}(snapshot)) + "\n";
        }
        return state;
    }

    void Check(const TFaultCase& c) {
        SCOPED_TRACE(c.Name);
        if (c.Unprivileged && !Privileges().CliPossible && !Privileges().InProcessPossible) {
            ADD_FAILURE() << "a permission case without a way to run it";
            return;
        }
        const bool programToo = !c.BeforeDialogReturns && (!c.Unprivileged || Privileges().CliPossible);
        const bool scripted = !c.Unprivileged || Privileges().InProcessPossible;
        if (c.Unprivileged && (!programToo || !scripted))
            std::printf("[   NOTE   ] %s: one way only: %s\n", c.Name.c_str(), Privileges().Why.c_str());
        if (programToo) {
            SCOPED_TRACE("through transformacja-cli");
            TPrepared p = c.Prepare();
            const std::string before = Snapshot(p.ResultPath);
            const std::string controlBefore = ControlFiles(p);
            const TSeen seen = RunProgram(c, p);
            CheckSeen(c, p, seen);
            EXPECT_NE(seen.Detail.find(c.DetailHas), std::string::npos) << seen.Detail;
            EXPECT_EQ(ControlFiles(p), controlBefore) << "a control file changed";
            CheckFiles(c, p, before);
        }
        if (scripted) {
            SCOPED_TRACE("through scripted dialogs");
            TPrepared p = c.Prepare();
            const std::string before = Snapshot(p.ResultPath);
            const std::string controlBefore = ControlFiles(p);
            const std::size_t descriptors = OpenDescriptors();
            CheckSeen(c, p, RunScripted(c, p));
            EXPECT_EQ(OpenDescriptors(), descriptors) << "a file stayed open";
            EXPECT_EQ(ControlFiles(p), controlBefore) << "a control file changed";
            CheckFiles(c, p, before);
            CheckNextRunWorks();
            EXPECT_EQ(OpenDescriptors(), descriptors) << "a file stayed open";
        }
    }

    // base holds the control files of the cases, lists their point lists.
    TTempDir good;  // control files and a list for the run after each case
    const std::string badNumber{Profile1965To2000().Texts.MsgBadNumber};
    const std::string noControlFile{Profile1965To2000().Texts.MsgNoControlFile};
};

const fs::perms kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

TEST_F(FaultTest, ChosenInputThatCannotBeOpened) {
    const std::string vanishing = lists / "znika.txt";
    const TFaultCase cases[] = {
        {.Name = "the input is a folder",
         .Prepare = [&] {
             fs::create_directories(lists / "katalog");
             return TPrepared{base.Path().string(), lists / "katalog", lists / "wynik_2000.txt", std::nullopt};
         },
         .Error = "File access denied."},
        {.Name = "the input vanishes between the dialog and the open",
         .Prepare = [&] {
             TPrepared p = List("znika.txt", kGoodLine + "\n");
             p.InputBytes.reset();
             return p;
         },
         .Error = "File not found.",
         .BeforeDialogReturns = [&] { fs::remove(vanishing); }},
    };
    for (const TFaultCase& c : cases) Check(c);
}

TEST_F(FaultTest, ResultNameThatIsAFolder) {
    Check({.Name = "the result name is a folder",
           .Prepare = [&] {
               TPrepared p = List("punkty.txt", kGoodLine + "\n");
               fs::create_directories(p.ResultPath);
               WriteFile(p.ResultPath + "/w_srodku.txt", "x");
               return p;
           },
           .Error = "File access denied.",
           .Result = TResultState::Untouched});
}

TEST_F(FaultTest, ControlFileThatIsNotAFile) {
    const std::string control = base / "dost65.bin";
    auto resetControl = [&] {
        fs::remove_all(control);
        WriteControlFiles(base.Path().string());
    };
    std::vector<TFaultCase> cases = {
        {.Name = "the control file is a folder",
         .Prepare = [&] {
             fs::remove_all(control);
             fs::create_directory(control);
             return List("punkty.txt", kGoodLine + "\n");
         },
         .PathShown = false,
         .Message = noControlFile,
         .Status = ExitRefused,
         .DialogShown = false,
         .Restore = resetControl},
        {.Name = "the control file is a dangling link",
         .Prepare = [&] {
             fs::remove_all(control);
             fs::create_symlink(base / "nie_ma.bin", control);
             return List("punkty.txt", kGoodLine + "\n");
         },
         .PathShown = false,
         .Message = noControlFile,
         .Status = ExitRefused,
         .DialogShown = false,
         .Restore = resetControl},
    };
    if (!fixtures::SymlinksPossible()) cases.pop_back();  // the dangling link
    for (const TFaultCase& c : cases) Check(c);
}

TEST_F(FaultTest, ResultNameThatLeadsToAControlFile) {
    // The office keeps both control files beside the program; a result name that leads
    // to either, by a link or a second name, must not empty it or fill it with lines.
    std::vector<TFaultCase> cases;
    std::error_code noHardLinks;
    fs::create_hard_link(base / "dost65.bin", lists / "proba.bin", noHardLinks);
    fs::remove(lists / "proba.bin");
    if (noHardLinks) std::printf("[   NOTE   ] no hard links here (%s): those cases are left out\n", noHardLinks.message().c_str());
    for (const char* control : {"dost65.bin", "dost20.bin"}) {
        for (const bool symbolic : {true, false}) {
            if (symbolic ? !fixtures::SymlinksPossible() : static_cast<bool>(noHardLinks)) continue;
            cases.push_back({.Name = std::string(symbolic ? "a link" : "a hard link") + " to " + control,
                             .Prepare = [this, control, symbolic] {
                                 TPrepared p = List("punkty.txt", kGoodLine + "\n");
                                 if (symbolic) fs::create_symlink(base / control, p.ResultPath);
                                 else fs::create_hard_link(base / control, p.ResultPath);
                                 return p;
                             },
                             .Error = "I/O error 32.",
                             .Result = TResultState::Untouched});
        }
    }
    for (const TFaultCase& c : cases) Check(c);
}

#ifndef _WIN32
TEST_F(FaultTest, ResultNameThatIsNotARegularFile) {
    // Opening a FIFO for writing would wait for a reader for ever, with the input and the
    // control file held; a socket or a device is no result either. The readers stay open
    // to the end, so that each run is seen to close what it opened.
    std::vector<int> readers;
    auto withResult = [this](std::function<void(const std::string&)> make) {
        return [this, make] {
            TPrepared p = List("punkty.txt", kGoodLine + "\n");
            make(p.ResultPath);
            return p;
        };
    };
    auto fifo = [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); };
    const TFaultCase cases[] = {
        {.Name = "a FIFO that nobody reads", .Prepare = withResult(fifo), .Error = "File access denied.",
         .Result = TResultState::Untouched},
        {.Name = "a FIFO that a reader holds open",
         .Prepare = withResult([&](const std::string& path) {
             fifo(path);
             readers.push_back(::open(path.c_str(), O_RDONLY | O_NONBLOCK));
         }),
         .Error = "File access denied.", .Result = TResultState::Untouched},
        {.Name = "a link to /dev/null",
         .Prepare = withResult([](const std::string& path) { fs::create_symlink("/dev/null", path); }),
         .Error = "File access denied.", .Result = TResultState::Untouched},
        {.Name = "a socket",
         .Prepare = withResult([&](const std::string& path) {
             const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             ASSERT_LT(path.size(), sizeof address.sun_path);
             path.copy(address.sun_path, path.size());
             ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(socket);
         }),
         .Error = "File access denied.", .Result = TResultState::Untouched},
    };
    for (const TFaultCase& c : cases) Check(c);
    for (int reader : readers) ::close(reader);
}

TEST_F(FaultTest, FifoAsInput) {
    // A FIFO bearing the result name is refused by its name without being opened, which
    // would wait for a writer; under another name it is read as cat reads it.
    const std::string fifo = lists / "wynik_2000.txt";
    Check({.Name = "a FIFO named as the result",
           .Prepare = [&] {
               fs::remove_all(fifo);
               EXPECT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
               return TPrepared{base.Path().string(), fifo, fifo, std::nullopt};
           },
           .Message = std::string(Profile1965To2000().Texts.MsgPickSourceFile), .Status = ExitRefused,
           .Result = TResultState::Untouched});

    fs::remove(fifo);
    const std::string input = lists / "punkty.fifo";
    ASSERT_EQ(::mkfifo(input.c_str(), 0644), 0);
    std::thread writer([&] { WriteFile(input, kGoodLine + "\n"); });
    TScriptedDialogs dialogs(input, nullptr);
    try {
        EXPECT_EQ(RunTransformation(Profile1965To2000(), base.Path().string(), dialogs), TRunOutcome::Converted);
    } catch (const TFileError& e) {
        ADD_FAILURE() << e.what() << " " << e.Path();
    }
    writer.join();
    EXPECT_EQ(ReadFile(lists / "wynik_2000.txt"), ExpectedLine(base.Path().string(), kGoodLine));
}

TEST_F(FaultTest, FilesAnotherRunIsWriting) {
    // Another run writing a file holds it with an exclusive lock, as this one holds its
    // result: an input or a control file held so is still being written, and converting
    // it would take part of it as the whole.
    // The holders stay open (unlocked after each run) to the end, so that each run is seen
    // to close what it opened.
    std::vector<int> holders;
    auto holdLocked = [&](const std::string& path) {
        holders.push_back(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_GE(holders.back(), 0);
        ASSERT_EQ(::flock(holders.back(), LOCK_EX | LOCK_NB), 0);
    };
    auto release = [&] { ::flock(holders.back(), LOCK_UN); };
    const TFaultCase cases[] = {
        {.Name = "the input",
         .Prepare = [&] {
             TPrepared p = List("wynik_1965.txt", kGoodLine + "\n");
             holdLocked(p.Chosen);
             return p;
         },
         .Error = "I/O error 32.", .Restore = release},
        {.Name = "the control file",
         .Prepare = [&] {
             TPrepared p = List("punkty.txt", kGoodLine + "\n");
             holdLocked(base / "dost65.bin");
             return p;
         },
         .PathShown = false, .Error = "I/O error 32.", .DialogShown = false, .Restore = release},
    };
    for (const TFaultCase& c : cases) Check(c);
    for (int holder : holders) ::close(holder);
}
#endif

TEST_F(FaultTest, PermissionsThatRefuseTheRun) {
    const TPrivilegeSupport& privileges = Privileges();
    if (!privileges.CliPossible && !privileges.InProcessPossible)
        GTEST_SKIP() << "the permission cases cannot run here: " << privileges.Why;
    const std::string control = base / "dost65.bin";
    const TFaultCase cases[] = {
        {.Name = "the input is unreadable",
         .Prepare = [&] {
             TPrepared p = List("tajne.txt", kGoodLine + "\n");
             fs::permissions(p.Chosen, fs::perms::owner_write, fs::perm_options::replace);
             return p;
         },
         .Error = "File access denied.",
         .Unprivileged = true,
         .Restore = [&] { fs::permissions(lists / "tajne.txt", fs::perms::owner_read, fs::perm_options::add); }},
        {.Name = "the input folder is read-only",
         .Prepare = [&] {
             OpenToAll(lists.Path());
             TPrepared p = List("punkty.txt", kGoodLine + "\n");
             OpenToAll(lists.Path(), kReadOnlyFolder);
             return p;
         },
         .Error = "File access denied.",
         .Unprivileged = true,
         .Restore = [&] { OpenToAll(lists.Path()); }},
        {.Name = "the result exists write-protected in a read-only folder",
         .Prepare = [&] {
             OpenToAll(lists.Path());
             TPrepared p = List("punkty.txt", kGoodLine + "\n");
             WriteFile(p.ResultPath, "poprzedni wynik\r\n");
             fs::permissions(p.ResultPath, fs::perms::owner_read | fs::perms::others_read, fs::perm_options::replace);
             OpenToAll(lists.Path(), kReadOnlyFolder);
             return p;
         },
         .Error = "File access denied.",
         .Result = TResultState::Untouched,
         .Unprivileged = true,
         .Restore = [&] { OpenToAll(lists.Path()); }},
        {.Name = "the control file is unreadable",
         .Prepare = [&] {
             WriteControlFiles(base.Path().string());
             fs::permissions(control, fs::perms::owner_write, fs::perm_options::replace);
             return List("punkty.txt", kGoodLine + "\n");
         },
         .PathShown = false,
         .Error = "File access denied.",
         .Unprivileged = true,
         .DialogShown = false,
         .Restore = [&] { fs::permissions(control, fs::perms::owner_read, fs::perm_options::add); }},
        // The file is there, but no one may look into the folder: no missing file.
        {.Name = "the start folder lost its search permission",
         .Prepare = [&] {
             WriteControlFiles(base.Path().string());
             OpenToAll(base.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
             return List("punkty.txt", kGoodLine + "\n");
         },
         .PathShown = false,
         .Error = "File access denied.",
         .Detail = base.Path().string() + ": plik sterujący, błąd otwarcia",
         .Unprivileged = true,
         .DialogShown = false,
         .Restore = [&] { OpenToAll(base.Path()); }},
    };
    for (const TFaultCase& c : cases) Check(c);
    if (!privileges.CliPossible || !privileges.InProcessPossible)
        std::printf("[   NOTE   ] permission cases ran one way only: %s\n", privileges.Why.c_str());
}

// A control file that cannot be its direction's is refused at loading, as sprawdz calls
// it unusable (status 2); one sprawdz calls sound or worth a look converts.
TEST_F(FaultTest, ControlDataThatCannotBeTheDirectionsIsRefusedAtLoading) {
    const std::string control = base / "dost65.bin";
    const std::string sound = ReadFile(control);
    std::vector<TControlRecord> records = GridRecords(Profile1965To2000(), ControlCapacity, 0.1, -0.2);
    auto withRecord = [&](std::size_t i, double dx) {
        std::vector<TControlRecord> changed = records;
        changed[i].DX = dx;
        return EncodeControlFile(changed);
    };
    std::string otherByteOrder = sound;
    for (std::size_t at = 0; at + 8 <= otherByteOrder.size(); at += 8)
        std::reverse(otherByteOrder.begin() + static_cast<std::ptrdiff_t>(at),
                     otherByteOrder.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const std::string outlier = withRecord(5000, 0.15);
    std::string outlierResult;
    {
        TTempDir dir;
        WriteControlFiles(dir.Path().string());
        WriteFile(dir / "dost65.bin", outlier);
        outlierResult = ExpectedLine(dir.Path().string(), kGoodLine);
    }
    const std::string old = "poprzedni wynik\r\n";
    struct TRow {
        const char* name;
        std::string bytes;
        std::string detail;  // "" for a file that converts
    } rows[] = {
        {"dost20.bin copied over dost65.bin", ReadFile(base / "dost20.bin"),
         "punkty leżą w układzie 2000, a nie 1965: to plik dost20.bin? czy pliki zamieniono?"},
        {"the other byte order", otherByteOrder, "wartości nie są współrzędnymi układu 1965 ani 2000"},
        {"one correction of 10^6 m", withRecord(4321, 1e6), "rekord 4322 nie jest punktem dostosowania"},
        {"one correction of 10^300 m", withRecord(4321, 1e300), "rekord 4322 nie jest punktem dostosowania"},
        {"one outlier of 50 mm", outlier, ""},
    };
    for (const TRow& row : rows) {
        const bool refused = !row.detail.empty();
        TFaultCase c{.Name = row.name,
                     .Prepare = [&] {
                         WriteFile(control, row.bytes);
                         TPrepared p = List("punkty.txt", kGoodLine + "\n");
                         WriteFile(p.ResultPath, old);
                         return p;
                     },
                     .Error = refused ? "Invalid numeric input." : "",
                     .Status = refused ? ExitFileFailure : ExitConverted,
                     .Result = refused ? TResultState::Untouched : TResultState::Exactly,
                     .ExpectedResult = outlierResult,
                     .Restore = [&] { WriteFile(control, sound); },
                     .DetailHas = refused ? control + ": plik sterujący: " + row.detail : "przeliczono 1 punkt"};
        if (!refused) c.Message = "Wynik w pliku :" + (lists / "wynik_2000.txt");
        Check(c);
        if (refused) {
            SCOPED_TRACE(row.name);
            WriteFile(control, row.bytes);
            const TProcessResult r = Cli({"1965-2000", lists / "punkty.txt"});
            EXPECT_TRUE(r.Err.ends_with("; sprawdź pliki sterujące: transformacja-cli sprawdz\n")) << r.Err;
        }
        // The check's verdict on the same file.
        WriteFile(control, row.bytes);
        const TProcessResult check = Cli({"sprawdz"});
        EXPECT_EQ(check.ExitStatus == 2, refused) << row.name << ": sprawdz " << check.ExitStatus;
        WriteFile(control, sound);
    }
}

// A run stopped at any moment, by any signal, leaves under the result's name exactly
// what it held (here an old result), or, once it has reached its closing message, the
// whole new result: never part of a list. What a killed run leaves under the temporary
// name is taken over by the next run, which leaves nothing of it.
TEST_F(FaultTest, RunStoppedAtAnyMomentLeavesTheLastResultWhole) {
#ifdef _WIN32
    GTEST_SKIP() << "no signals on Windows; a killed process is the same case as SIGKILL here";
#else
    std::string content;
    for (int i = 0; i < 300000; ++i)
        content += std::to_string(i) + " " + std::to_string(5490000 + i % 60000) + ".5 " +
                   std::to_string(4710000 + i % 50000) + ",25 opis\n";
    const std::string list = lists / "punkty.txt", result = lists / "wynik_2000.txt";
    WriteFile(list, content);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Cli({"1965-2000", list}).ExitStatus, ExitConverted);
    const auto runTime = std::chrono::steady_clock::now() - start;
    const std::string full = ReadFile(result);
    const std::string old = "poprzedni wynik\r\n";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        for (const double moment : {0.0, 0.05, 0.2, 0.5, 0.8, 0.95, 1.2}) {
            SCOPED_TRACE(testing::Message() << "signal " << signal << " at " << moment << " of a run");
            WriteFile(result, old);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::dup2(null, 2);
                if (::chdir(base.Path().c_str()) != 0) ::_exit(126);
                ::execl(CliPath.c_str(), CliPath.c_str(), "1965-2000", list.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(runTime * moment));
            ::kill(child, signal);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const std::string after = ReadFile(result);
            EXPECT_TRUE(after == old || after == full) << "the result is neither the old one nor the new one: "
                                                        << after.size() << " bytes";
            EXPECT_EQ(ReadFile(list), content);
        }
    }
    WriteFile(result, old);
    ASSERT_EQ(Cli({"1965-2000", list}).ExitStatus, ExitConverted);
    EXPECT_TRUE(ReadFile(result) == full);
    EXPECT_FALSE(fs::exists(TemporaryResultPath(result)));
#endif
}

TEST_F(FaultTest, DiskFillsWhileTheResultIsWritten) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file size limit for a process to fill the disk with; "
                    "the disk-full codes are mapped in windows_files_test";
#endif
    // 20000 result lines fill the writer's buffer a dozen times; 50 do not fill it once,
    // so they meet the full disk only when the buffer is written out at the end. (The
    // limit binds the program's captured output too, so it leaves room for that.)
    auto listOf = [](int lines) {
        std::string content;
        for (int i = 0; i < lines; ++i)
            content += std::to_string(i) + " " + std::to_string(5490000 + i * 3) + ".25 4736000,5 opis\n";
        return content;
    };
    const std::string many = listOf(20000), few = listOf(50);
    auto fullResult = [&](const std::string& content) {
        TTempDir dir;
        WriteFile(dir / "p.txt", content);
        TScriptedDialogs dialogs(dir / "p.txt", nullptr);
        EXPECT_EQ(RunTransformation(Profile1965To2000(), base.Path().string(), dialogs), TRunOutcome::Converted);
        return ReadFile(dir / "wynik_2000.txt");
    };
    const std::string manyResult = fullResult(many), fewResult = fullResult(few);
    ASSERT_GT(manyResult.size(), 500000u);
    ASSERT_LT(fewResult.size(), 10000u);

    struct TRow {
        const char* name;
        const std::string& content;
        const std::string& result;
        long limit;
    } rows[] = {
        {"in the middle of the result, at once", many, manyResult, 1000},
        {"in the middle of the result, after some blocks", many, manyResult, 200000},
        {"when the buffered result is written out at the end", few, fewResult, 1000},
    };
    // The last whole result stays under the name, whatever the run had written.
    for (const TRow& row : rows) {
        Check({.Name = row.name,
               .Prepare = [&] {
                   TPrepared p = List("punkty.txt", row.content);
                   WriteFile(p.ResultPath, fewResult);
                   return p;
               },
               .Error = "Disk full.",
               .Result = TResultState::Untouched,
               .FileSizeLimit = row.limit});
        EXPECT_FALSE(fs::exists(TemporaryResultPath(lists / "wynik_2000.txt"))) << row.name;
    }
}

TEST_F(FaultTest, BinaryAndMisencodedInputs) {
    // A PNG picture's first bytes: signature, header chunk, a little data.
    const char kPng[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0{\0\0\0\x96\x08\x02\0\0\0\x1f\x15\xc4\x89"
                          "\0\0\0\x0cIDATx\x9c\x63\xf8\xff\xff?\0\x05\xfe\x02\xfe\xa7\x35\x81\x84";
    const std::string png(kPng, sizeof kPng - 1);
    std::string utf16 = "\xFF\xFE";
    for (char c : kGoodLine + "\r\n") utf16 += std::string{c, '\0'};
    // (Their lists are not named nul.txt: Windows takes NUL with any extension for its
    // null device.)
    const std::string withNul("12 5530000.00 4736000.00 a\0b\n", 29);
    const std::string nulInNumber("12 5530000.00\0 4736000.00\n", 26);
    const std::string nulLine = kGoodLine + "\n" + std::string(40, '\0') + "\n" + kGoodLine + "\n";
    const std::string bom = "\xEF\xBB\xBF" + kGoodLine + "\n";
    const std::string line1 = ExpectedLine(base.Path().string(), kGoodLine);

    const TFaultCase cases[] = {
        {.Name = "the control file itself",
         .Prepare = [&] {
             return TPrepared{base.Path().string(), base / "dost65.bin", base / "wynik_2000.txt",
                              ReadFile(base / "dost65.bin")};
         },
         .Message = badNumber, .Status = ExitRefused, .Result = TResultState::Absent},
        {.Name = "a picture", .Prepare = [&] { return List("herb.png", png); },
         .Message = badNumber, .Status = ExitRefused, .Result = TResultState::Absent},
        {.Name = "a UTF-16 list", .Prepare = [&] { return List("utf16.txt", utf16); },
         .Message = badNumber, .Status = ExitRefused, .Result = TResultState::Absent},
        {.Name = "a NUL byte in the text is carried", .Prepare = [&] { return List("zera.txt", withNul); },
         .Message = "Wynik w pliku :" + (lists / "wynik_2000.txt"), .Status = ExitConverted,
         .Result = TResultState::Exactly,
         .ExpectedResult = ExpectedLine(base.Path().string(), std::string("12 5530000.00 4736000.00 a\0b", 28))},
        {.Name = "a NUL byte in a number", .Prepare = [&] { return List("zera.txt", nulInNumber); },
         .Message = badNumber, .Status = ExitRefused, .Result = TResultState::Absent},
        {.Name = "a line of NUL bytes after a good line", .Prepare = [&] { return List("zera.txt", nulLine); },
         .Message = badNumber, .Status = ExitRefused, .Result = TResultState::Absent},
        {.Name = "a UTF-8 byte-order mark joins the number", .Prepare = [&] { return List("bom.txt", bom); },
         .Message = "Wynik w pliku :" + (lists / "wynik_2000.txt"), .Status = ExitConverted,
         .Result = TResultState::Exactly, .ExpectedResult = "\xEF\xBB\xBF" + line1},
    };
    for (const TFaultCase& c : cases) Check(c);
}

TEST_F(FaultTest, HugeInputs) {
    const std::size_t hundredMegabytes = std::size_t{100} << 20;
    const std::string done = "Wynik w pliku :" + (lists / "wynik_2000.txt");

    {
        const std::string text = " " + std::string(hundredMegabytes, 'x');
        std::string expected = ExpectedLine(base.Path().string(), "12 5530000.00 4736000.00");
        expected.insert(expected.size() - 2, text);
        Check({.Name = "a 100 MB line of text after a point",
               .Prepare = [&] { return List("dlugi.txt", "12 5530000.00 4736000.00" + text + "\n"); },
               .Message = done, .Status = ExitConverted, .Result = TResultState::Exactly,
               .ExpectedResult = std::move(expected)});
    }
    Check({.Name = "a 100 MB line without a space",
           .Prepare = [&] { return List("dlugi.txt", std::string(hundredMegabytes, '7')); },
           .Message = badNumber, .Status = ExitRefused, .Result = TResultState::Absent});
    fs::remove(lists / "dlugi.txt");
    fs::remove(lists / "wynik_2000.txt");

    std::string million;
    million.reserve(30'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        million += std::to_string(i) + " " + std::to_string(5490000 + i % 60000) + ".5 " +
                   std::to_string(4710000 + i % 50000) + ",25\n";
    const std::string first = ExpectedLine(base.Path().string(), "0 5490000.5 4710000.25");
    const std::string last = ExpectedLine(base.Path().string(), "999999 5529999.5 4759999.25");
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "a million lines through transformacja-cli" : "a million lines, scripted");
        WriteFile(lists / "milion.txt", million);
        const std::size_t descriptors = OpenDescriptors();
        if (way == 0) {
            TProcessResult r = Cli({"1965-2000", lists / "milion.txt"});
            EXPECT_EQ(r.ExitStatus, ExitConverted);
            EXPECT_EQ(r.Out, lists / "milion.txt" + "\n" + done + "\n");
        } else {
            TScriptedDialogs dialogs(lists / "milion.txt", nullptr);
            EXPECT_EQ(RunTransformation(Profile1965To2000(), base.Path().string(), dialogs), TRunOutcome::Converted);
            EXPECT_EQ(dialogs.Messages.back(), done);
            EXPECT_EQ(OpenDescriptors(), descriptors);
            CheckNextRunWorks();
        }
        const std::string result = ReadFile(lists / "wynik_2000.txt");
        EXPECT_EQ(std::count(result.begin(), result.end(), '\n'), 1'000'000);
        EXPECT_EQ(result.substr(0, first.size()), first);
        EXPECT_TRUE(result.ends_with("\n" + last));
        EXPECT_EQ(ReadFile(lists / "milion.txt"), million);
    }
}

TEST_F(FaultTest, ResultPathLongerThanPathMaxIsRefusedNeverCut) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows limits paths to 260 characters, not 4096 bytes, and a Windows path of "
                    "4095 characters is longer again where Wine keeps it; windows_files_test has a "
                    "name too long for the system";
#endif
    // An input path of 4095 bytes opens; its folder joined with "wynik_2000.txt", longer
    // than "a.txt", is 4104 bytes, past what the system takes as a path.
    constexpr std::size_t kPathMax = 4096;
    const std::string name = "a.txt";
    std::string dir = lists.Path().string();
    const std::size_t dirLength = kPathMax - 1 - 1 - name.size();
    while (dir.size() < dirLength) {
        const std::size_t room = dirLength - dir.size() - 1;  // after the separator
        // Never leave a last piece shorter than one character.
        std::size_t piece = std::min<std::size_t>(200, room);
        if (room > 200 && room - 200 < 2) piece = 150;
        dir += "/" + std::string(piece, 'k');
    }
    ASSERT_EQ(dir.size(), dirLength);
    fs::create_directories(dir);
    const std::string input = dir + "/" + name;
    ASSERT_EQ(input.size(), kPathMax - 1);
    ASSERT_GT(dir.size() + 1 + std::string(Profile1965To2000().ResultFileName).size(), kPathMax);

    Check({.Name = "a result path past 4096 bytes",
           .Prepare = [&] {
               WriteFile(input, kGoodLine + "\n");
               return TPrepared{base.Path().string(), input, dir + "/wynik_2000.txt", kGoodLine + "\n"};
           },
           .Error = "Invalid filename.",
           .Result = TResultState::Untouched});
    // Nothing was created under a shortened name either.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{name});
}

#ifndef _WIN32
// Writes a result at path in folder dir through write, then closes it, with the
// process's file size limited to limit bytes (none when negative) and SIGXFSZ ignored,
// as the programs ignore it; the failure's text, empty when there was none. The file
// holds oldResult before. named: written as a named result, which takes the name at its
// close; else (oldResult empty) as a filter's output into a file (`> path`), which is cut
// back to whole lines.
std::string WriteUnderFileSizeLimit(const TTempDir& dir, const std::string& path, long limit,
                                    const std::function<void(TResultWriter&)>& write,
                                    const std::string& oldResult = "", bool named = false) {
    WriteFile(dir / "in.txt", "x");
    WriteFile(path, oldResult);
    TSystemFile input(dir / "in.txt", TFileAccess::Read);
    struct rlimit saved {}, limited {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    limited = saved;
    if (limit >= 0) limited.rlim_cur = static_cast<rlim_t>(limit);
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    std::string failure;
    {
        std::optional<TResultWriter> writer;
        if (named)
            writer.emplace(OpenResultFile(path, {input, input, dir / "dost20.bin"}));
        else
            writer.emplace(TSystemFile(path, TFileAccess::WriteExclusive));
        ::setrlimit(RLIMIT_FSIZE, &limited);
        try {
            write(*writer);
            writer->Close();
        } catch (const TFileError& e) {
            failure = e.what();
        }
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    return failure;
}
#endif

// A failed write leaves a stream only the whole lines written before it, never part of
// one; a named result keeps what its name held, and no temporary file.
TEST(ResultWriterFaults, FailedWriteIsCutBackToWholeLines) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file size limit for a process to make a write fail with";
#else
    TTempDir dir;
    const std::string path = dir / "wynik.txt";
    const std::string line(100, 'z');
    for (const bool named : {false, true}) {
        const std::string oldResult = named ? std::string(std::size_t{1} << 16, 'o') : std::string();
        SCOPED_TRACE(named ? "named" : "a stream");
        for (long limit : {0L, 150L, 70000L, 140000L}) {
            SCOPED_TRACE(limit);
            const std::string failure = WriteUnderFileSizeLimit(
                dir, path, limit, [&](TResultWriter& writer) {
                    for (int i = 0; i < 2000; ++i) writer.WriteLine(line);
                },
                oldResult, named);
            EXPECT_EQ(failure, "Disk full");
            const std::string result = ReadFile(path);
            EXPECT_FALSE(fs::exists(TemporaryResultPath(path)));
            if (named) {
                EXPECT_EQ(result, oldResult);
                continue;
            }
            EXPECT_LE(result.size(), static_cast<std::size_t>(limit));
            EXPECT_EQ(result.size() % (line.size() + 2), 0u);
            EXPECT_EQ(result.find_first_not_of(line + "\r\n"), std::string::npos);
            if (limit >= 140000) {
                EXPECT_GT(result.size(), 0u);
            }
        }
    }
#endif
}

// Long lines are written from where they lie, in parts: the bytes are those of whole
// lines all the same, and a failed write still cuts back to the whole lines before it.
TEST(ResultWriterFaults, LongLinesInPartsAreCutBackToWholeLines) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file size limit for a process to make a write fail with";
#else
    TTempDir dir;
    const std::string path = dir / "wynik.txt";
    const std::string longText(100000, 'd');
    const std::string_view parts[] = {"12", " 5673071.669 8395450.802 ", longText, " ", longText};
    std::string longLine;
    for (std::string_view part : parts) longLine += part;
    std::vector<std::string> lines;  // each with its line end
    for (int i = 0; i < 12; ++i) lines.push_back(i % 3 == 2 ? longLine + "\r\n" : "7 short line\r\n");
    for (long limit : {-1L, 0L, 50L, 30000L, 150000L, 250000L, 400000L, 700000L}) {
        SCOPED_TRACE(limit);
        const std::string failure = WriteUnderFileSizeLimit(dir, path, limit, [&](TResultWriter& writer) {
            for (int i = 0; i < 12; ++i) {
                if (i % 3 == 2) writer.WriteLineParts(parts);
                else writer.WriteLine("7 short line");
            }
        });
        const std::string result = ReadFile(path);
        std::string wholeLines;
        for (const std::string& line : lines) {
            if (wholeLines.size() == result.size() || wholeLines.size() + line.size() > result.size()) break;
            wholeLines += line;
        }
        EXPECT_EQ(result, wholeLines) << "not whole lines";
        if (limit < 0) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(result.size(), 4 * longLine.size() + 8 * 14 + 8);
        } else {
            EXPECT_EQ(failure, "Disk full");
            EXPECT_LE(result.size(), static_cast<std::size_t>(limit));
        }
    }
#endif
}

}  // namespace
}  // namespace transformacja
