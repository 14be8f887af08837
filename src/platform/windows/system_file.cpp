// TSystemFile on Windows: a Win32 file handle. Paths are UTF-8 in the program and
// UTF-16 at each call.

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/file_error.h"
#include "platform/run_stop.h"
#include "platform/system_file.h"
#include "platform/windows/system_path.h"

namespace transformacja {

namespace {

// Reads and writes go in pieces a DWORD can count.
constexpr std::size_t kLargestTransfer = 1u << 30;

HANDLE Handle(void* handle) { return static_cast<HANDLE>(handle); }

bool IsDiskFile(HANDLE handle) { return ::GetFileType(handle) == FILE_TYPE_DISK; }

// The attributes and index of the open file. A standard stream may come without the
// right to ask (Wine hands over a file the shell opened for writing so): it is asked
// through a handle of its own that has it.
bool FileInformation(void* handle, bool standardStream, BY_HANDLE_FILE_INFORMATION& info) {
    if (::GetFileInformationByHandle(Handle(handle), &info)) return true;
    if (!standardStream) return false;
    const HANDLE asking = ::ReOpenFile(Handle(handle), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (asking == INVALID_HANDLE_VALUE) return false;
    const bool known = ::GetFileInformationByHandle(asking, &info) != 0;
    ::CloseHandle(asking);
    return known;
}

// The error code of the failed call just made.
TSystemErrorCode LastError() { return TSystemErrorCode(::GetLastError()); }

}  // namespace

namespace {

// path opened for no access at all, which only asks for its attributes and index; the
// open follows links, so that a dangling link counts as missing. INVALID_HANDLE_VALUE
// when there is nothing there.
HANDLE OpenForAttributes(const std::string& path) {
    const std::optional<std::wstring> wide = SystemPath(path);
    if (!wide) return INVALID_HANDLE_VALUE;
    return ::CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

TSystemFile::TSystemFile(const std::string& path, TFileAccess access) : path_(path) {
    const std::wstring wide = SystemPathOrFail(path);
    // Readers share with readers only, so nobody writes the input or the control file
    // while it is read. The result lets others read it but not write, so that a second
    // run writing it, or a program holding it open for writing, fails with a sharing
    // violation instead of mixing its lines with ours. OPEN_ALWAYS creates it without
    // emptying it: the caller empties it once it is known to be no input.
    // A file written to take another name at its end is opened with the right to rename
    // or remove it, and lets that be done while it is open (MoveFileExW opens it again).
    // A file to be replaced is asked first for the right to remove it, which a program
    // holding it open without sharing that refuses at once, as the rename at the end
    // would be refused; then it is held for reading, so that readers may still read it.
    const bool writing = access == TFileAccess::WriteExclusive;
    if (access == TFileAccess::Replaced) {
        const HANDLE probe = ::CreateFileW(wide.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, 0, nullptr);
        if (probe == INVALID_HANDLE_VALUE) Fail(LastError());
        ::CloseHandle(probe);
    }
    HANDLE handle = ::CreateFileW(wide.c_str(), writing ? GENERIC_WRITE | DELETE : GENERIC_READ,
                                  FILE_SHARE_READ | (writing ? FILE_SHARE_DELETE : 0), nullptr,
                                  writing ? OPEN_ALWAYS : OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | (access == TFileAccess::Read ? FILE_FLAG_SEQUENTIAL_SCAN : 0),
                                  nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (::GetLastError() == ERROR_OPERATION_ABORTED) ThrowIfRunStopped();
        Fail(LastError());
    }
    handle_ = handle;
    // A folder, or a device by its name (NUL, COM1, CON, and on older systems nul.txt
    // in any folder), is no list and no result: refused before anything is read from it
    // or waited on.
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = IsDiskFile(handle);
    const bool known = disk && ::GetFileInformationByHandle(handle, &info);
    const bool refused = !disk || (known ? (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
                                               (writing && info.nNumberOfLinks > 1) ||
                                               (access == TFileAccess::Replaced &&
                                                (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
                                         : access != TFileAccess::Read);
    if (refused) {
        ::CloseHandle(Handle(std::exchange(handle_, nullptr)));
        Fail(TSystemErrorCode(ERROR_ACCESS_DENIED));
    }
}

TSystemFile TSystemFile::Adopt(unsigned long which) {
    const HANDLE handle = ::GetStdHandle(which);
    // A program started without the stream (a window program's child) has no handle.
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) throw FileErrorFromSystemCode(TSystemErrorCode(ERROR_INVALID_HANDLE), "-");
    TSystemFile file;
    file.handle_ = handle;
    file.path_.assign(1, '-');  // the name a command line gives a standard stream
    file.standardStream_ = true;
    return file;
}

TSystemFile TSystemFile::StandardInput() { return Adopt(STD_INPUT_HANDLE); }

TSystemFile TSystemFile::StandardOutput() { return Adopt(STD_OUTPUT_HANDLE); }

TSystemFile::TSystemFile(TSystemFile&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      path_(std::move(other.path_)),
      standardStream_(std::exchange(other.standardStream_, false)) {}

TSystemFile& TSystemFile::operator=(TSystemFile&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr) ::CloseHandle(Handle(handle_));
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
        standardStream_ = std::exchange(other.standardStream_, false);
    }
    return *this;
}

TSystemFile::~TSystemFile() {
    if (handle_ != nullptr) ::CloseHandle(Handle(handle_));
}

bool TSystemFile::IsOpen() const noexcept { return handle_ != nullptr; }

std::size_t TSystemFile::ReadSome(void* buffer, std::size_t size) {
    DWORD read = 0;
    const DWORD wanted = static_cast<DWORD>(std::min(size, kLargestTransfer));
    if (!::ReadFile(Handle(handle_), buffer, wanted, &read, nullptr)) {
        const DWORD code = ::GetLastError();
        // The writer of a pipe has closed it: the end of the input.
        if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
        if (code == ERROR_OPERATION_ABORTED) ThrowIfRunStopped();  // a stalled pipe, woken by a stop
        Fail(TSystemErrorCode(code));
    }
    return read;
}

void TSystemFile::WriteAll(const void* buffer, std::size_t size) {
    const char* p = static_cast<const char*>(buffer);
    while (size > 0) {
        DWORD written = 0;
        if (!::WriteFile(Handle(handle_), p, static_cast<DWORD>(std::min(size, kLargestTransfer)), &written, nullptr))
            Fail(LastError());
        if (written == 0) Fail(TSystemErrorCode(ERROR_DISK_FULL));
        p += written;
        size -= written;
    }
}

std::uint64_t TSystemFile::Size() const {
    LARGE_INTEGER size{};
    if (!IsDiskFile(Handle(handle_)) || !::GetFileSizeEx(Handle(handle_), &size)) return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool TSystemFile::IsSameFile(const TSystemFile& other) const {
    // A file is its volume and its index on it, whatever name, letter case or hard
    // link it was opened by.
    // A standard stream whose index the system does not tell at all is compared by
    // nothing (Wine's, of a file the shell opened): it is no file this program opened.
    BY_HANDLE_FILE_INFORMATION mine{}, theirs{};
    if (!FileInformation(handle_, standardStream_, mine)) {
        if (standardStream_) return false;
        Fail(LastError());
    }
    if (!FileInformation(other.handle_, other.standardStream_, theirs)) {
        if (other.standardStream_) return false;
        other.Fail(LastError());
    }
    return mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber && mine.nFileIndexHigh == theirs.nFileIndexHigh &&
           mine.nFileIndexLow == theirs.nFileIndexLow;
}

bool TSystemFile::IsSameFile(const std::string& path) const {
    HANDLE handle = OpenForAttributes(path);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION mine{}, theirs{};
    const bool known = ::GetFileInformationByHandle(handle, &theirs) != 0;
    ::CloseHandle(handle);
    if (!known) return false;
    if (!FileInformation(handle_, standardStream_, mine)) {
        if (standardStream_) return false;
        Fail(LastError());
    }
    return mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber && mine.nFileIndexHigh == theirs.nFileIndexHigh &&
           mine.nFileIndexLow == theirs.nFileIndexLow;
}

std::optional<std::uint64_t> TSystemFile::AppendingAt() const {
    LARGE_INTEGER size{}, position{};
    if (!IsDiskFile(Handle(handle_)) || !::GetFileSizeEx(Handle(handle_), &size) ||
        !::SetFilePointerEx(Handle(handle_), LARGE_INTEGER{}, &position, FILE_CURRENT) ||
        position.QuadPart != size.QuadPart)
        return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool TSystemFile::IsRegularFile() const { return IsDiskFile(Handle(handle_)); }

std::optional<TSystemFile::TVersion> TSystemFile::Version() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!FileInformation(handle_, standardStream_, info)) return std::nullopt;
    return TVersion{(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
            static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                      info.ftLastWriteTime.dwLowDateTime)};
}

void TSystemFile::Truncate(std::uint64_t size) {
    // The end of the file is where the file pointer is; writing goes on from there.
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(Handle(handle_), position, nullptr, FILE_BEGIN) || !::SetEndOfFile(Handle(handle_)))
        Fail(LastError());
}

void TSystemFile::TruncateQuietly(std::uint64_t size) noexcept {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    if (::SetFilePointerEx(Handle(handle_), position, nullptr, FILE_BEGIN)) (void)::SetEndOfFile(Handle(handle_));
}

void TSystemFile::Sync() {
    // Consoles and pipes hold nothing to force to a disk.
    if (!IsDiskFile(Handle(handle_))) return;
    if (!::FlushFileBuffers(Handle(handle_))) Fail(LastError());
}

bool TSystemFile::RenameOver(const std::string& target) {
    const std::wstring from = SystemPathOrFail(path_), to = SystemPathOrFail(target);
    // One rename on the volume, written through before it returns. A target that a
    // program holds open cannot be replaced: the system refuses access, and the target
    // stays whole.
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
            throw TFileError(SharingViolationCode, target);
        throw FileErrorFromSystemCode(TSystemErrorCode(code), target);
    }
    path_ = target;
    return true;
}

void TSystemFile::RemoveQuietly() noexcept {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    (void)::SetFileInformationByHandle(Handle(handle_), FileDispositionInfo, &disposition, sizeof disposition);
}

void TSystemFile::Close() {
    if (handle_ == nullptr) return;
    // The handle is gone whatever CloseHandle answers, so it is never retried.
    if (!::CloseHandle(Handle(std::exchange(handle_, nullptr)))) Fail(LastError());
}

void TSystemFile::Fail(TSystemErrorCode code) const { throw FileErrorFromSystemCode(code, path_); }

void WriteFailuresInsteadOfFileSizeSignal() noexcept {}

}  // namespace transformacja
