#pragma once
// The one exception type of the program: a failure of the file system. Failures of
// the user's data are values, never exceptions.

#include <stdexcept>
#include <string>

namespace transformacja {

// Codes of failures of reading and writing as such; others are the system's codes.
inline constexpr int FileNotFoundCode = 2;
inline constexpr int InvalidFilenameCode = 3;
inline constexpr int TooManyOpenFilesCode = 4;
inline constexpr int AccessDeniedCode = 5;
inline constexpr int SharingViolationCode = 32;
inline constexpr int ReadBeyondEndCode = 100;
inline constexpr int DiskFullCode = 101;
inline constexpr int InvalidNumericInputCode = 106;

// what() is the message of the error table ("File not found", "I/O error 32", ...);
// Path() names the file concerned, for diagnostics.
class TFileError : public std::runtime_error {
public:
    TFileError(int code, std::string path);
    TFileError(int code, const std::string& message, std::string path);
    int Code() const noexcept { return code_; }
    const std::string& Path() const noexcept { return path_; }

private:
    int code_;
    std::string path_;
};

// The message of the error table for a code.
std::string FileErrorMessage(int code);

// The failure for errno err on path: errors of the table map by meaning, any other
// keeps its errno as the code and shows "I/O error N".
TFileError FileErrorFromErrno(int err, const std::string& path);

#ifdef _WIN32
// The failure for the Windows error code on path: the codes of the table are the
// system's own; the other codes of a bad or too long path and both disk-full codes
// show as the table shows them; any other code is "I/O error N" (windows_file.cpp).
TFileError FileErrorFromSystemCode(unsigned long code, const std::string& path);
#endif

// The text of the error box: the message with a full stop appended when its last
// character sorts after the full stop (letters and digits do).
std::string ErrorBoxText(const std::string& message);

}  // namespace transformacja
