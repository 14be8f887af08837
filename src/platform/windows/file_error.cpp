// The failures of the file system on Windows: the system's error code is the code of the
// error table.

#include <windows.h>

#include "platform/file_error.h"

namespace transformacja {

TFileError FileErrorFromSystemCode(TSystemErrorCode code, const std::string& path) {
    switch (code.Value()) {
        case ERROR_FILE_NOT_FOUND: return TFileError(FileNotFoundCode, path);
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE: return TFileError(InvalidFilenameCode, path);
        case ERROR_TOO_MANY_OPEN_FILES: return TFileError(TooManyOpenFilesCode, path);
        case ERROR_ACCESS_DENIED: return TFileError(AccessDeniedCode, path);
        // A file a viewer has mapped into its memory is held as a share mode holds it.
        case ERROR_SHARING_VIOLATION:
        case ERROR_USER_MAPPED_FILE: return TFileError(SharingViolationCode, path);
        // The reader of a pipe gone, however the system says it: the pipe broken, being
        // closed, or with no process at its other end.
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
        case ERROR_PIPE_NOT_CONNECTED: return TFileError(BrokenPipeCode, path);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return TFileError(DiskFullCode, path);
        default: return TFileError(static_cast<int>(code.Value()), IoErrorMessage(code.Value()), path);
    }
}

}  // namespace transformacja
