#pragma once
// The result file: text lines ended by CR LF, buffered, written out when the buffer
// fills and when the file is closed, and forced to the disk on a thread of its own as
// they are written (a regular file; not a pipe or a terminal).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/background_sync.h"
#include "platform/system_file.h"

namespace transformacja {

// The files a result must never be: the input and the run's control file, both open,
// and the other direction's control file, by its path (kept beside it in the start
// directory).
struct TKeptFiles {
    const TSystemFile& Input;
    const TSystemFile& Control;
    std::string OtherControlPath;
};

// Opens path as a result file: created when missing, emptied otherwise, for writing
// only, held exclusively while it is open; a name that is no regular file (a FIFO, a
// socket, a device) is refused as access denied without waiting on it. When path names
// one of the kept files (through a link, a hard link, or a name that the file system
// folds), or another run is writing it, raises "I/O error 32" before anything is
// emptied.
TSystemFile OpenResultFile(const std::string& path, const TKeptFiles& kept);

// The standard output as the result of a filter. When it is the very file open as input
// and that file holds data (`< list >> list`), which would make the run read its own
// lines without end, or one of the control files (`1<> dost65.bin`), raises "I/O error
// 32" before anything is written.
TSystemFile OpenResultStream(const TKeptFiles& kept);

class TResultWriter {
public:
    // Takes an open file, positioned where the result starts, for writing.
    explicit TResultWriter(TSystemFile file);

    // Appends text and a CR LF line end. When writing out fails (a full disk, a file
    // size limit), the file is cut back to the whole lines written before, so it never
    // ends in part of a line; a standard stream only when it is a regular file the run
    // writes at the end of (`> file`, `>> file`), back to where the run's bytes began,
    // since what lies elsewhere is not the run's. Failures are located as the result's.
    void WriteLine(std::string_view text);

    // Appends text that is whole lines, each ended by CR LF already.
    void WriteLines(std::string_view text);

    // WriteLine of the parts one after another; a long part is written from where it
    // lies instead of through the buffer, so that a long line is never copied whole.
    void WriteLineParts(std::span<const std::string_view> parts);

    // Writes out the buffer, forces it to the disk and closes the file; raises the
    // file failure of any of these steps.
    void Close();

    // A writer left without Close (a failure elsewhere ends the run) still writes out
    // what it holds and forces it to the disk, as far as the disk lets it, and closes
    // quietly.
    ~TResultWriter();
    TResultWriter(const TResultWriter&) = delete;
    TResultWriter& operator=(const TResultWriter&) = delete;

    const std::string& Path() const noexcept { return file_.Path(); }

private:
    void Flush();
    void WriteUnfinished(std::string_view bytes);
    TSystemFile file_;
    std::string buffer_;
    std::optional<std::uint64_t> start_;  // where the run's bytes begin, when they may be cut
    std::uint64_t written_ = 0;      // bytes written, always whole lines
    std::uint64_t unfinished_ = 0;   // bytes written after those, of a line not yet ended
    std::uint64_t syncRequested_ = 0;  // of these, bytes the background sync was last asked for
    TBackgroundSync sync_{file_};
};

}  // namespace transformacja
