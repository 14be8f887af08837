/*
 * Keeps the process's folder path in one static string: the first ScratchDir call builds it from
 * the process id, creates the folder and registers its removal, and later calls return the same
 * string. A failed create, open, write or close aborts, which skips the exit handler and leaves
 * the folder on disk.
 */
#include "fuzz_scratch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace transformacja::fuzz {

namespace {

std::string& ScratchPath() {
    static std::string path;
    return path;
}

void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(ScratchPath(), ignored);
}

[[noreturn]] void Die(const char* what, const std::string& path) {
    std::perror((std::string(what) + " " + path).c_str());
    std::abort();
}

}  // namespace

const std::string& ScratchDir() {
    std::string& path = ScratchPath();
    if (path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/transformacja-fuzz-" +
               std::to_string(::getpid());
        std::error_code error;
        std::filesystem::create_directories(path, error);
        if (error) Die("cannot create", path);
        // Registered after the static string exists, so at exit it runs before the string is
        // destroyed.
        std::atexit(RemoveScratch);
    }
    return path;
}

void WriteWholeFile(const std::string& path, const unsigned char* data, std::size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) Die("cannot open", path);
    while (size > 0) {
        // write may take fewer bytes than asked, so the rest is offered again.
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) Die("cannot write", path);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) Die("cannot close", path);
}

}  // namespace transformacja::fuzz
