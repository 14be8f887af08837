// The fixtures of test_support.h that ask the system, for Windows: a temporary folder
// and child processes.

#include <windows.h>
// <psapi.h> builds on <windows.h>.
#include <psapi.h>

#include <cstdint>
#include <random>
#include <stdexcept>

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

HANDLE InheritableFile(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE h = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a file for a child process");
    return h;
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

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = InheritableFile(streams.Input.empty() ? L"NUL" : Wide(streams.Input), GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput =
        InheritableFile(streams.Output.empty() ? outPath : Wide(streams.Output), GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = InheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(Wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                          CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                                          workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup,
                                          &process);
    ::CloseHandle(startup.hStdInput);
    ::CloseHandle(startup.hStdOutput);
    ::CloseHandle(startup.hStdError);
    if (!started) throw std::runtime_error("cannot start " + program + ": error " + std::to_string(::GetLastError()));
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    const bool measured = ::K32GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    TProcessResult result;
    result.ExitStatus = static_cast<int>(exitCode);
    result.PeakResidentKiB = measured ? static_cast<long>(memory.PeakWorkingSetSize / 1024) : 0;
    if (streams.Output.empty()) result.Out = ReadFile(capture / "out");
    result.Err = ReadFile(capture / "err");
    return result;
}

}  // namespace transformacja::fixtures
