// TReplacingFile on Windows: a hidden name beside the name, the file marked for deletion
// from its creation (so that the system removes it when the program ends without
// committing it, killed or not), unmarked and moved over the name at the commit.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/replacing_file.h"
#include "platform/windows/system_path.h"

namespace transformacja {

namespace {

constexpr std::size_t kLargestTransfer = 1u << 30;

HANDLE Handle(void* handle) { return static_cast<HANDLE>(handle); }

[[noreturn]] void Fail(unsigned long error, const std::string& path) {
    throw FileErrorFromSystemCode(TSystemErrorCode(error), path);
}

std::wstring Wide(const std::string& path) { return SystemPathOrFail(path); }

// A hidden name beside path, different at each call, and short whatever path's own
// name is.
std::string HiddenName(const std::string& path) {
    static unsigned attempt = 0;
    char name[80];
    std::snprintf(name, sizeof name, "~transformacja.%lu.%llx.%u.tmp", ::GetCurrentProcessId(),
                  static_cast<unsigned long long>(::GetTickCount64()), ++attempt);
    return DirectoryPart(path) + name;
}

bool MarkForDeletion(HANDLE handle, bool deleted) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Refuses a name held by a folder, a device or a read-only file; a file, or nothing,
// may be replaced.
void RefuseIrregularName(const std::string& path, const std::wstring& wide) {
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;  // nothing there yet
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) Fail(ERROR_ACCESS_DENIED, path);
    HANDLE h = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    const DWORD type = ::GetFileType(h);
    ::CloseHandle(h);
    if (type != FILE_TYPE_DISK) Fail(ERROR_ACCESS_DENIED, path);
}

}  // namespace

TReplacingFile::TReplacingFile(const std::string& path) : path_(path) {
    RefuseIrregularName(path_, Wide(path_));
    for (;;) {
        temporary_ = HiddenName(path_);
        HANDLE h = ::CreateFileW(Wide(temporary_).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = h;
            break;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            temporary_.clear();
            Fail(error, path_);
        }
    }
    // Where the file system cannot mark it, the destructor removes it.
    MarkForDeletion(Handle(handle_), true);
}

TReplacingFile::~TReplacingFile() {
    if (!committed_) Discard();
}

void TReplacingFile::Discard() noexcept {
    if (handle_ != nullptr) ::CloseHandle(Handle(std::exchange(handle_, nullptr)));
    if (!temporary_.empty()) {
        if (const std::optional<std::wstring> wide = SystemPath(temporary_)) ::DeleteFileW(wide->c_str());
    }
    temporary_.clear();
}

void TReplacingFile::WriteAll(const void* buffer, std::size_t size) {
    const char* p = static_cast<const char*>(buffer);
    while (size > 0) {
        DWORD written = 0;
        if (!::WriteFile(Handle(handle_), p, static_cast<DWORD>(std::min(size, kLargestTransfer)), &written, nullptr))
            Fail(::GetLastError(), path_);
        if (written == 0) Fail(ERROR_DISK_FULL, path_);
        p += written;
        size -= written;
    }
}

void TReplacingFile::Commit() {
    if (!::FlushFileBuffers(Handle(handle_))) Fail(::GetLastError(), path_);
    // Unmarked, the file outlives its handle.
    if (!MarkForDeletion(Handle(handle_), false)) Fail(::GetLastError(), path_);
    if (!::CloseHandle(Handle(std::exchange(handle_, nullptr)))) Fail(::GetLastError(), path_);
    if (!::MoveFileExW(Wide(temporary_).c_str(), Wide(path_).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        Fail(::GetLastError(), path_);
    temporary_.clear();
    committed_ = true;
}

}  // namespace transformacja
