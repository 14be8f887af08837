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
    // instead of mixing its lines with ours. Only a regular file of one name is opened,
    // never through a link: a FIFO, a socket, a device, a link or a file with a second
    // (hard) name is refused as access denied, without waiting on it. For a file that
    // is written whole and then takes another name (RenameOver), or is removed.
    WriteExclusive,
    // A file that a run will replace (RenameOver): reading only, shared with other
    // readers, and held so while open; a file another writer holds (a run writing it, on
    // Windows any program) is refused with "I/O error 32". Only a regular file is
    // opened, never waited on; a write-protected one is refused as access denied, since
    // replacing it would undo the protection.
    Replaced,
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
    // True for a file on a disk (not a pipe, a terminal or a device).
    bool IsRegularFile() const;
    // What tells a version of the file apart: its size and its time of last change, to
    // tell whether it was changed while it was read; nothing when the system cannot tell
    // (a standard stream Wine hands over, say).
    struct TVersion {
        std::uint64_t Size = 0;
        std::int64_t Changed = 0;  // in the system's own units
        bool operator==(const TVersion&) const = default;
    };
    std::optional<TVersion> Version() const;
    // Cuts the file to size bytes.
    void Truncate(std::uint64_t size);
    // Cuts the file back to size bytes as far as the system lets it, raising nothing:
    // for undoing part of a line after a failed write.
    void TruncateQuietly(std::uint64_t size) noexcept;
    // Forces written data to the disk. May be called on another thread while this one
    // writes.
    void Sync();
    // Gives the open file, a file written through WriteExclusive, the name target (in
    // the same folder) in place of its own, replacing whatever target names, in one step
    // that a crash cannot leave half done, and forces the folder's entry to the disk.
    // Path() is target afterwards. A target that another program holds open fails with
    // "I/O error 32" and is left as it was (on Windows; POSIX systems let it be
    // replaced). False when, renamed, the file is not found under target all the same:
    // a folder of target was replaced meanwhile (POSIX systems let a folder holding an
    // open file be renamed; Windows does not).
    bool RenameOver(const std::string& target);
    // Removes the open file's name, raising nothing: for a file that must not stay
    // once the program is done with it.
    void RemoveQuietly() noexcept;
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
