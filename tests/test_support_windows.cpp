// The fixtures of test_support.h that ask the system, for Windows: a temporary folder
// and child processes.

#include <windows.h>
// <psapi.h> builds on <windows.h>.
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/windows/wide_text.h"
#include "test_support.h"

namespace transformacja::fixtures {

namespace {

std::wstring Wide(const std::string& text) {
    std::optional<std::wstring> wide = WideFromUtf8(text);
    if (!wide) throw std::runtime_error("not UTF-8: " + text);
    return *wide;
}

// One argument of a command line as CommandLineToArgvW and the C runtime split it:
// quoted, with the backslashes before a quote, and the quotes, escaped.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// This process's environment with the given variables set on top, as a block for
// CreateProcessW.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::vector<std::wstring> entries;
    if (LPWCH own = ::GetEnvironmentStringsW()) {
        for (LPWCH p = own; *p != L'\0'; p += wcslen(p) + 1) entries.emplace_back(p);
        ::FreeEnvironmentStringsW(own);
    }
    for (const auto& [name, value] : overrides) {
        const std::wstring prefix = Wide(name) + L"=";
        std::erase_if(entries, [&](const std::wstring& e) { return _wcsnicmp(e.c_str(), prefix.c_str(), prefix.size()) == 0; });
        entries.push_back(prefix + Wide(value));
    }
    std::wstring block;
    for (const std::wstring& e : entries) {
        block += e;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// A handle closed with the object.
class THandle {
public:
    explicit THandle(HANDLE handle = nullptr) : handle_(handle) {}
    ~THandle() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

// A file opened to be one of a child's standard handles. It is inheritable, but a child
// inherits only the handles named in its own start (StartChild), so no child started
// at the same moment by another thread gets it too.
HANDLE ChildFile(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE h = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a file for a child process");
    return h;
}

// The standard input, output and error of one start of a child.
struct TChildHandles {
    THandle In, Out, Err;
};

// Starts a child with the three handles as its standard ones and no other handle of
// this process; false, with the system's error in GetLastError, when it cannot.
bool StartChild(const std::wstring& program, std::wstring& commandLine, std::wstring& environment,
                const std::wstring& workingDirectory, const TChildHandles& handles, PROCESS_INFORMATION& process) {
    HANDLE inherited[] = {handles.In.Get(), handles.Out.Get(), handles.Err.Get()};
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributeBytes(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBytes.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return false;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = inherited[0];
    startup.StartupInfo.hStdOutput = inherited[1];
    startup.StartupInfo.hStdError = inherited[2];
    startup.lpAttributeList = attributes;
    const bool started =
        ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
                                    nullptr, nullptr) &&
        ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                         CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                         environment.data(), workingDirectory.empty() ? nullptr : workingDirectory.c_str(),
                         &startup.StartupInfo, &process);
    const DWORD error = ::GetLastError();
    ::DeleteProcThreadAttributeList(attributes);
    ::SetLastError(error);
    return started;
}

// How long a child may run: every child of the suites ends within seconds, so one
// still running after this is hung, and is ended with a failure rather than left to
// the test's time limit.
constexpr DWORD kChildTimeLimitMs = 60'000;

// The child's largest working set so far, in bytes; 0 when the system does not say.
std::size_t PeakWorkingSet(HANDLE process) {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    return ::K32GetProcessMemoryInfo(process, &memory, sizeof memory) ? memory.PeakWorkingSetSize : 0;
}

// Waits for the child to end, at most kChildTimeLimitMs; false when it is still running.
// Wine reads another process's memory counters from its Unix process, and reads zeros
// once that has ended, so the peak is sampled while the child runs, every few
// milliseconds, as well as at its end.
bool WaitForChild(HANDLE process, std::size_t& peakWorkingSet) {
    constexpr DWORD kSampleMs = 5;
    const ULONGLONG deadline = ::GetTickCount64() + kChildTimeLimitMs;
    for (;;) {
        peakWorkingSet = std::max(peakWorkingSet, PeakWorkingSet(process));
        if (::WaitForSingleObject(process, kSampleMs) == WAIT_OBJECT_0) {
            peakWorkingSet = std::max(peakWorkingSet, PeakWorkingSet(process));
            return true;
        }
        if (::GetTickCount64() >= deadline) return false;
    }
}

// The name of the kind of object behind handle ("File", "Event", ...); "" when the
// system does not say.
std::wstring ObjectKind(HANDLE handle) {
    using TQueryObject = LONG(NTAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
    static const auto query = reinterpret_cast<TQueryObject>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    constexpr int kObjectTypeInformation = 2;
    struct TTypeName {
        USHORT Length;
        USHORT MaximumLength;
        PWSTR Buffer;
    };
    alignas(8) char buffer[1024];
    ULONG length = 0;
    if (query == nullptr || query(handle, kObjectTypeInformation, buffer, sizeof buffer, &length) != 0) return L"";
    const auto* name = reinterpret_cast<const TTypeName*>(buffer);
    return std::wstring(name->Buffer, name->Length / sizeof(wchar_t));
}

}  // namespace

std::size_t OpenDescriptors() {
    // Files only: the C++ runtime keeps events and threads of its own, made once and
    // reused as threads come and go. GetProcessHandleCount answers 0 under Wine, and
    // reading the system's handle table while other processes start can bring Wine's
    // server down; so every handle value this process could hold is asked about.
    // Handles are multiples of 4, and a test process holds far fewer than this many.
    constexpr std::uintptr_t kHighestHandle = 4 * 8192;
    std::size_t files = 0;
    for (std::uintptr_t value = 4; value < kHighestHandle; value += 4) {
        const HANDLE handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        if (::GetHandleInformation(handle, &flags) && ObjectKind(handle) == L"File") ++files;
    }
    return files;
}

TTempDir::TTempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("transformacja-" + std::to_string(random()));
        if (::CreateDirectoryW(candidate.wstring().c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const TProcessOptions& options, const TProcessStreams& streams) {
    if (options.FileSizeLimit >= 0) throw std::logic_error("Windows has no file size limit for a process");
    TTempDir capture;
    const std::wstring outPath = Wide(capture / "out"), errPath = Wide(capture / "err");
    std::wstring commandLine;
    AppendQuoted(commandLine, Wide(program));
    for (const std::string& a : args) {
        commandLine += L' ';
        AppendQuoted(commandLine, Wide(a));
    }
    std::wstring environment = EnvironmentBlock(options.Environment);
    const std::wstring workingDirectory = Wide(options.WorkingDirectory);

    const std::wstring inputPath = streams.Input.empty() ? L"NUL" : Wide(streams.Input);
    const std::wstring outputPath = streams.Output.empty() ? outPath : Wide(streams.Output);
    PROCESS_INFORMATION process{};
    {
        const TChildHandles handles{THandle(ChildFile(inputPath, GENERIC_READ, OPEN_EXISTING)),
                                    THandle(ChildFile(outputPath, GENERIC_WRITE, CREATE_ALWAYS)),
                                    THandle(ChildFile(errPath, GENERIC_WRITE, CREATE_ALWAYS))};
        if (!StartChild(Wide(program), commandLine, environment, workingDirectory, handles, process)) {
            const DWORD error = ::GetLastError();
            // What the failed start wrote (Wine's loader writes its own errors there).
            const std::string said = FirstLine(ReadFile(capture / "err"));
            throw std::runtime_error("cannot start " + program + ": error " + std::to_string(error) +
                                     (said.empty() ? "" : " (" + said + ")"));
        }
    }
    const THandle processHandle(process.hProcess), threadHandle(process.hThread);
    std::size_t peakWorkingSet = 0;
    if (!WaitForChild(process.hProcess, peakWorkingSet)) {
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, kChildTimeLimitMs);
        throw std::runtime_error(program + " did not end within " + std::to_string(kChildTimeLimitMs / 1000) +
                                 " s and was ended");
    }
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.hProcess, &exitCode);

    TProcessResult result;
    result.ExitStatus = static_cast<int>(exitCode);
    result.PeakResidentKiB = static_cast<long>(peakWorkingSet / 1024);
    if (streams.Output.empty()) result.Out = ReadFile(capture / "out");
    result.Err = ReadFile(capture / "err");
    return result;
}

}  // namespace transformacja::fixtures
