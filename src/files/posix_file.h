#pragma once
// An open file descriptor owned by one object; every failure is raised as TFileError
// naming the file.

#include <cstddef>
#include <string>

namespace transformacja {

class TPosixFile {
public:
    TPosixFile() = default;
    // Opens path with the open(2) flags given; a directory is refused as access denied.
    TPosixFile(const std::string& path, int flags, int mode = 0666);
    TPosixFile(TPosixFile&& other) noexcept;
    TPosixFile& operator=(TPosixFile&& other) noexcept;
    TPosixFile(const TPosixFile&) = delete;
    TPosixFile& operator=(const TPosixFile&) = delete;
    ~TPosixFile();

    bool IsOpen() const noexcept { return fd_ >= 0; }
    int Descriptor() const noexcept { return fd_; }
    const std::string& Path() const noexcept { return path_; }

    // Reads up to size bytes; returns 0 only at the end of the file.
    std::size_t ReadSome(void* buffer, std::size_t size);
    // Writes all size bytes.
    void WriteAll(const void* buffer, std::size_t size);
    // Forces written data to the disk.
    void Sync();
    // Closes the file, raising a failure the system reports at the close.
    void Close();

private:
    [[noreturn]] void Fail(int err) const;
    int fd_ = -1;
    std::string path_;
};

}  // namespace transformacja
