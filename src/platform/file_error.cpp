/*
 * Builds the program's file exception and the message texts that go with its codes. A code given
 * alone takes its message from the table, and one without an entry falls back to the numbered I/O
 * text.
 */
#include "platform/file_error.h"

#include "platform/paths.h"

namespace transformacja {

TFileError::TFileError(int code, std::string path)
    : TFileError(code, FileErrorMessage(code), std::move(path)) {}

TFileError::TFileError(int code, const std::string& message, std::string path)
    : std::runtime_error(message), code_(code), path_(std::move(path)) {
    // Other faults can give this code too; when the length is no fault, the reason stays empty.
    if (code_ == InvalidFilenameCode) reason_ = PathLengthFault(path_).value_or(std::string());
}

void TFileError::Locate(TFileRole role, TFileStep step) noexcept {
    // Role and step are filled separately, so an outer call can still supply whichever one an
    // inner call left Unknown.
    if (role_ == TFileRole::Unknown) role_ = role;
    if (step_ == TFileStep::Unknown) step_ = step;
}

std::string FileErrorMessage(int code) {
    switch (code) {
        case FileNotFoundCode: return "File not found";
        case InvalidFilenameCode: return "Invalid filename";
        case TooManyOpenFilesCode: return "Too many open files";
        case AccessDeniedCode: return "File access denied";
        case ReadBeyondEndCode: return "Read beyond end of file";
        case DiskFullCode: return "Disk full";
        case InvalidNumericInputCode: return "Invalid numeric input";
        default: return IoErrorMessage(code);
    }
}

std::string IoErrorMessage(std::int64_t code) {
    // Appended, not "I/O error " + ..., which GCC 12 warns of falsely (-Wrestrict).
    std::string message = "I/O error ";
    message += std::to_string(code);
    return message;
}

std::string ErrorBoxText(const std::string& message) {
    std::string text = message;
    // The cast matters for text ending in a non-ASCII letter: where char is signed, its last byte
    // would be negative and get no full stop.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text.push_back('.');
    return text;
}

}  // namespace transformacja
