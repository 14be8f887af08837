#pragma once
// The result file: text lines ended by CR LF, buffered, written out when the buffer
// fills and when the file is closed, and forced to the disk on a thread of its own as
// they are written (a regular file; not a pipe or a terminal). A named result is
// emptied on that thread while its first lines are converted.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_thread.h"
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

// Opens path as a result file: created when missing, for writing only, held
// exclusively while it is open, its old bytes left for the writer to empty; a name that is no regular file (a FIFO, a
// socket, a device) is refused as access denied without waiting on it. When path names
// one of the kept files (through a link, a hard link, or a name that the file system
// folds), or another run is writing it, raises "I/O error 32".
TSystemFile OpenResultFile(const std::string& path, const TKeptFiles& kept);

// The standard output as the result of a filter. When it is the very file open as input
// and that file holds data (`< list >> list`), which would make the run read its own
// lines without end, or one of the control files (`1<> dost65.bin`), raises "I/O error
// 32" before anything is written.
TSystemFile OpenResultStream(const TKeptFiles& kept);

class TResultWriter {
public:
    // Takes an open file for writing: a standard stream positioned where the result
    // starts, or a named file, which it empties first. The lines written while the
    // emptying lasts are held, up to a bound, and go out once it is done, in the pieces
    // they would have gone out in. Raises the emptying's failure, located as the
    // result's opening, here or at a later write.
    explicit TResultWriter(TSystemFile file);

    // Appends text and a CR LF line end. When writing out fails (a full disk, a file
    // size limit), the file is cut back to the whole lines written before, so it never
    // ends in part of a line; a standard stream only when it is a regular file the run
    // writes at the end of (`> file`, `>> file`), back to where the run's bytes began,
    // since what lies elsewhere is not the run's. Failures are located as the result's.
    void WriteLine(std::string_view text);

    // Appends text that is whole lines, each ended by CR LF already.
    void WriteLines(std::string_view text);

    // WriteLine of the parts one after another, ended by lineEnd; a long part is written
    // from where it lies instead of through the buffer, so that a long line is never
    // copied whole.
    void WriteLineParts(std::span<const std::string_view> parts, std::string_view lineEnd = "\r\n");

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
    // The buffer's bytes not yet due to go out.
    std::size_t Pending() const noexcept { return buffer_.size() - HeldBytes(); }
    std::size_t HeldBytes() const noexcept { return heldEnds_.empty() ? 0 : heldEnds_.back(); }
    void Flush();
    void EndHolding();
    void WriteOut(std::string_view bytes);
    void WriteUnfinished(std::string_view bytes);
    TSystemFile file_;
    std::string buffer_;
    bool holding_ = false;                // the file is being emptied: nothing goes out yet
    std::vector<std::size_t> heldEnds_;   // where the held pieces of buffer_ end
    std::optional<std::uint64_t> start_;  // where the run's bytes begin, when they may be cut
    std::uint64_t written_ = 0;      // bytes written, always whole lines
    std::uint64_t unfinished_ = 0;   // bytes written after those, of a line not yet ended
    std::uint64_t syncRequested_ = 0;  // of these, bytes a sync was last asked for
    TFileThread fileThread_{file_};
};

}  // namespace transformacja
