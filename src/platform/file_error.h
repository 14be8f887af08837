#pragma once
// The one exception type of the program: a failure of the file system, raised by the
// system layer and by the file formats above it. Failures of the user's data are
// values, never exceptions. The mapping of the system's codes is the system's own:
// posix/file_error.cpp, windows/file_error.cpp.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace transformacja {

// Codes of failures of reading and writing as such; others are the system's codes.
inline constexpr int FileNotFoundCode = 2;
inline constexpr int InvalidFilenameCode = 3;
inline constexpr int TooManyOpenFilesCode = 4;
inline constexpr int AccessDeniedCode = 5;
inline constexpr int SharingViolationCode = 32;
inline constexpr int BrokenPipeCode = 109;  // Windows' own code for a reader gone
inline constexpr int ReadBeyondEndCode = 100;
inline constexpr int DiskFullCode = 101;
inline constexpr int InvalidNumericInputCode = 106;

// Which file of a run failed, and in which step; told by the module that owns the
// file (the point-list reader, the result writer, the control file), for diagnostics.
enum class TFileRole { Unknown, Input, Result, Control };
enum class TFileStep { Unknown, Open, Read, Write, Close, Convert };

// what() is the message of the error table ("File not found", "I/O error 32", ...);
// Path() names the file concerned, Role() and Step() where it failed, Line() the line
// of the input a failure of a point belongs to (0 for none): all for diagnostics, none
// of them changes the message. A control file refused as too short also tells the
// records it holds (RecordsFound()); a failure whose cause the code and the step do not
// tell (a list changed while read, a closed stream, unusable control data, a path
// longer than the system opens, which "Invalid filename" tells by itself) says it in
// Reason(), Polish, for the detail.
class TFileError : public std::runtime_error {
public:
    TFileError(int code, std::string path);
    TFileError(int code, const std::string& message, std::string path);
    int Code() const noexcept { return code_; }
    const std::string& Path() const noexcept { return path_; }
    TFileRole Role() const noexcept { return role_; }
    TFileStep Step() const noexcept { return step_; }
    std::uint64_t Line() const noexcept { return line_; }

    // Records where the failure happened; the first place recorded stays.
    void Locate(TFileRole role, TFileStep step) noexcept;
    void SetLine(std::uint64_t line) noexcept { line_ = line; }
    const std::optional<std::uint64_t>& RecordsFound() const noexcept { return recordsFound_; }
    void SetRecordsFound(std::uint64_t records) noexcept { recordsFound_ = records; }
    const std::string& Reason() const noexcept { return reason_; }
    void SetReason(std::string reason) { reason_ = std::move(reason); }
    // Names path as the file concerned: a file written under a temporary name for it.
    void SetPath(std::string path) { path_ = std::move(path); }

private:
    int code_;
    std::string path_;
    TFileRole role_ = TFileRole::Unknown;
    TFileStep step_ = TFileStep::Unknown;
    std::uint64_t line_ = 0;
    std::optional<std::uint64_t> recordsFound_;
    std::string reason_;
};

// Runs work() and locates a TFileError it raises at role and step before passing it on.
template <typename Work>
decltype(auto) LocateFailure(TFileRole role, TFileStep step, Work&& work) {
    try {
        return work();
    } catch (TFileError& e) {
        e.Locate(role, step);
        throw;
    }
}

// The message of the error table for a code.
std::string FileErrorMessage(int code);

// "I/O error N": the message of a system code the table has no words for, whatever
// words the table has for the same number.
std::string IoErrorMessage(std::int64_t code);

// An error code as the system reported it: errno on POSIX, GetLastError() on Windows.
// A type of its own, so that it is never taken for a code of the error table.
class TSystemErrorCode {
public:
    constexpr explicit TSystemErrorCode(unsigned long value) noexcept : value_(value) {}
    constexpr unsigned long Value() const noexcept { return value_; }

private:
    unsigned long value_;
};

// The failure for the system's error code on path, one mapping per system. POSIX:
// errors of the table map by meaning. Windows: the codes of the table are the system's
// own, and the other codes of a bad or too long path and both disk-full codes show as
// the table shows them. Any other code is kept as the code and shows "I/O error N".
TFileError FileErrorFromSystemCode(TSystemErrorCode code, const std::string& path);

// The text of the error box: the message with a full stop appended when its last
// character sorts after the full stop (letters and digits do).
std::string ErrorBoxText(const std::string& message);

}  // namespace transformacja
