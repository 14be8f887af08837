// The failures of the file system on POSIX systems: errno mapped by meaning onto the
// error table.

#include <cerrno>

#include "platform/file_error.h"

namespace transformacja {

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
        default: return 0;
    }
}

}  // namespace

TFileError FileErrorFromSystemCode(TSystemErrorCode code, const std::string& path) {
    const int err = static_cast<int>(code.Value());
    const int tableCode = TableCodeFromErrno(err);
    if (tableCode != 0) return TFileError(tableCode, path);
    return TFileError(err, IoErrorMessage(err), path);
}

}  // namespace transformacja
