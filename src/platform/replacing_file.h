#pragma once
// A file that takes the place of a name only once it is whole. It is written in the
// folder of that name under no name at all where the system allows it (Linux:
// O_TMPFILE), else under a hidden temporary one (on Windows marked for deletion until it
// is committed, so that even a killed program leaves nothing behind); Commit() forces
// it to the disk and puts it in place of whatever the name held, in one rename. Until
// then, and when it is never committed (a failure, an interruption), the name holds what
// it held before. One implementation per system: posix/replacing_file.cpp,
// windows/replacing_file.cpp.

#include <cstddef>
#include <string>

namespace transformacja {

class TReplacingFile {
public:
    // Starts the file that is to take path's place. A name held by anything but a
    // regular file (a folder, a FIFO, a device, a link to one), or by a file we may not
    // write, is refused as access denied; a link to a regular file is itself replaced,
    // never written through.
    // Failures are raised as TFileError naming path.
    explicit TReplacingFile(const std::string& path);
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;
    // Discards the file unless it was committed; the name is left as it was.
    ~TReplacingFile();

    const std::string& Path() const noexcept { return path_; }
    void WriteAll(const void* buffer, std::size_t size);
    // Forces the file to the disk and renames it over path, then forces the folder's
    // entry to the disk. On a failure the name holds what it held before.
    void Commit();

private:
    void Discard() noexcept;
    std::string path_;
    std::string temporary_;  // the hidden name, empty while the file has none
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    bool committed_ = false;
};

}  // namespace transformacja
