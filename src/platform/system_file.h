#pragma once
// An open file of the operating system, owned by one object; every failure is raised as
// TFileError naming the file. One implementation per system: posix/system_file.cpp,
// windows/system_file.cpp. Paths are UTF-8 on every system.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_error.h"

namespace transformacja {

enum class TFileAccess {
    // Reading only, shared with other readers; a file another writer holds (a run writing
    // its result) is refused with "I/O error 32", where the file system has locks.
    Read,
    // Writing only: created when missing, never emptied by opening (see Truncate), and
    // held exclusively, so that a second writer of the same file fails with "I/O error 32"
    // instead of mixing its lines with ours. Only a regular file is opened: a FIFO, a
    // socket or a device is refused as access denied, without waiting on it.
    WriteExclusive,
};

// Makes a write beyond the process's file-size limit (ulimit -f) fail as a full disk
// does, where the system would otherwise kill the program in the middle of a result
// line. Called once, first thing in main; nothing to do where there is no such limit.
void WriteFailuresInsteadOfFileSizeSignal() noexcept;

class TSystemFile {
public:
    TSystemFile() = default;
    // Opens path; a directory is refused as access denied.
    TSystemFile(const std::string& path, TFileAccess access);
    TSystemFile(TSystemFile&& other) noexcept;
    TSystemFile& operator=(TSystemFile&& other) noexcept;
    TSystemFile(const TSystemFile&) = delete;
    TSystemFile& operator=(const TSystemFile&) = delete;
    ~TSystemFile();

    // The process's standard input, for reading, or standard output, for writing,
    // adopted: the object closes it like any file, and it is not locked. Path() is "-".
    // Raises TFileError when the process has no such stream open.
    static TSystemFile StandardInput();
    static TSystemFile StandardOutput();

    bool IsOpen() const noexcept;
    bool IsStandardStream() const noexcept { return standardStream_; }
    const std::string& Path() const noexcept { return path_; }

    // Reads up to size bytes; returns 0 only at the end of the file.
    std::size_t ReadSome(void* buffer, std::size_t size);
    // Writes all size bytes.
    void WriteAll(const void* buffer, std::size_t size);
    // The file's size in bytes, 0 when the system cannot tell (a pipe).
    std::uint64_t Size() const;
    // True when both objects have the very same file open (through a link, a hard link
    // or a name that the file system folds). Asked of standard streams only when both
    // are files with data (Size() > 0).
    bool IsSameFile(const TSystemFile& other) const;
    // True when path, links followed, names the very file open here; false when nothing
    // is there.
    bool IsSameFile(const std::string& path) const;
    // Of a regular file written at its end (emptied by the shell's >, or appended to by
    // >>), its size now: where the bytes written next begin. Nothing for a pipe, a
    // terminal, or a file written elsewhere than at its end.
    std::optional<std::uint64_t> AppendingAt() const;
    // Cuts the file to size bytes.
    void Truncate(std::uint64_t size);
    // Cuts the file back to size bytes as far as the system lets it, raising nothing:
    // for undoing part of a line after a failed write.
    void TruncateQuietly(std::uint64_t size) noexcept;
    // Forces written data to the disk. May be called on another thread while this one
    // writes.
    void Sync();
    // Closes the file, raising a failure the system reports at the close.
    void Close();

private:
    [[noreturn]] void Fail(TSystemErrorCode code) const;
#ifdef _WIN32
    static TSystemFile Adopt(unsigned long which);  // STD_INPUT_HANDLE, STD_OUTPUT_HANDLE
    void* handle_ = nullptr;  // HANDLE; nullptr when closed
#else
    static TSystemFile Adopt(int fd);  // a standard stream's descriptor
    int fd_ = -1;
#endif
    std::string path_;
    bool standardStream_ = false;
};

}  // namespace transformacja
