/*
 * Builds file-system exceptions from a table code or an errno value and words their messages.
 * FileErrorFromErrno maps errno to a table code first; a value without one keeps its number.
 * Locate then adds where the failure arose, and ErrorBoxText finishes a message for display.
 */
#include "files/file_error.h"

#include <cerrno>

namespace transformacja {

TFileError::TFileError(int code, std::string path)
    : TFileError(code, FileErrorMessage(code), std::move(path)) {}

TFileError::TFileError(int code, const std::string& message, std::string path)
    : std::runtime_error(message), code_(code), path_(std::move(path)) {}

// Fills in only what is still unknown, role and step separately, so the first location given
// stands when outer callers locate the same exception again.
void TFileError::Locate(TFileRole role, TFileStep step) noexcept {
    if (role_ == TFileRole::Unknown) role_ = role;
    if (step_ == TFileStep::Unknown) step_ = step;
}

namespace {

std::string IoErrorMessage(int code) {
    std::string message = "I/O error ";
    message += std::to_string(code);
    return message;
}

}  // namespace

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

namespace {

// The code of the error table for errno err, or 0 when it has none.
int TableCodeFromErrno(int err) {
    switch (err) {
        case ENOENT: return FileNotFoundCode;
        case ENOTDIR:
        case ENAMETOOLONG: return InvalidFilenameCode;
        case EMFILE:
        case ENFILE: return TooManyOpenFilesCode;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return AccessDeniedCode;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
        case EFBIG: return DiskFullCode;
        case EPIPE: return BrokenPipeCode;
        default: return 0;
    }
}

}  // namespace

TFileError FileErrorFromErrno(int err, const std::string& path) {
    const int tableCode = TableCodeFromErrno(err);
    if (tableCode != 0) return TFileError(tableCode, path);
    // The message is passed in rather than looked up, since errno numbers overlap the table's
    // codes: EIO is 5 on Linux, which FileErrorMessage would word as "File access denied".
    return TFileError(err, IoErrorMessage(err), path);
}

std::string ErrorBoxText(const std::string& message) {
    std::string text = message;
    // The cast keeps bytes above 127, as in UTF-8 letters, from comparing as negative where char
    // is signed. "Disk full" gains a full stop; a text ending in "." or "!" stays unchanged.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text.push_back('.');
    return text;
}

}  // namespace transformacja
