#pragma once
// The result: text lines ended by CR LF, buffered, written out when the buffer fills
// and forced to the disk on a thread of its own as they are written (a regular file;
// not a pipe or a terminal). A named result is written under a temporary name beside
// it, which takes the result's name only when the writer is closed: until then, and
// for ever after a refusal, a failure or an interruption, the name holds what it held
// before the run, never part of a list.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// The name under which a result at path is written until it is whole: path with
// ".tmp" appended, in the same folder, so that the rename at the end stays on one
// volume. A file left under it by a run that was killed is taken over by the next.
std::string TemporaryResultPath(const std::string& path);

// A named result while it is written.
struct TNamedResult {
    std::string Path;       // the result's name
    TSystemFile Temporary;  // where its lines go, empty, held exclusively
    TSystemFile Replaced;   // what the name holds now, held open to the end; closed when nothing
};

// Opens the result at path: the file the name holds now, if any, is held for reading
// (another run writing it, or on Windows a program holding it, gives "I/O error 32";
// a folder, a FIFO, a socket, a device or a write-protected file is refused as access
// denied, without waiting on it), and the temporary file is opened and emptied. When
// path names one of the kept files (through a link, a hard link, or a name that the
// file system folds), or another run is writing it, raises "I/O error 32" before
// anything is written.
TNamedResult OpenResultFile(const std::string& path, const TKeptFiles& kept);

// The standard output, stream, as the result of a filter. When it is a file on a disk that is
// the very file open as input (`< list >> list`, which would make the run read its own
// lines, or `< list > list`, which the shell has already emptied) or one of the control
// files (`1<> dost65.bin`, `> dost20.bin`), raises "I/O error 32" before anything is
// written.
TSystemFile OpenResultStream(TSystemFile stream, const TKeptFiles& kept);

class TResultWriter {
public:
    // A named result, which takes its name at Close.
    explicit TResultWriter(TNamedResult result);
    // A standard stream positioned where the result starts.
    explicit TResultWriter(TSystemFile stream);

    // Appends text and a CR LF line end. When writing out to a stream fails (a full
    // disk, a file size limit), the stream is cut back to the whole lines written
    // before, so it never ends in part of a line, when it is a regular file the run
    // writes at the end of (`> file`, `>> file`), back to where the run's bytes began,
    // since what lies elsewhere is not the run's. Failures are located as the result's.
    void WriteLine(std::string_view text);

    // Appends text that is whole lines, each ended by CR LF already.
    void WriteLines(std::string_view text);

    // WriteLine of the parts one after another, ended by lineEnd; a long part is written
    // from where it lies instead of through the buffer, so that a long line is never
    // copied whole.
    void WriteLineParts(std::span<const std::string_view> parts, std::string_view lineEnd = "\r\n");

    // Writes out the buffer, forces it to the disk and closes the file; a named result
    // then takes its name, and is checked to be found under it; raises the file failure
    // of any of these steps.
    void Close();

    // A writer left without Close (a refusal or a failure ends the run): a named result
    // is removed and its name keeps what it held; a stream still gets what the writer
    // holds, forced to the disk as far as the disk lets it. Closes quietly.
    ~TResultWriter();
    TResultWriter(const TResultWriter&) = delete;
    TResultWriter& operator=(const TResultWriter&) = delete;

    // The result's name ("-" for a stream).
    const std::string& Path() const noexcept { return named_ ? path_ : file_.Path(); }

private:
    // Runs work, locating a failure it raises at the result and step, and naming the
    // result in it, not its temporary file.
    template <typename Work>
    void Located(TFileStep step, Work&& work) {
        try {
            LocateFailure(TFileRole::Result, step, work);
        } catch (TFileError& e) {
            if (!path_.empty() && e.Path() == file_.Path()) e.SetPath(path_);
            throw;
        }
    }
    void Flush();
    void WriteOut(std::string_view bytes);
    void WriteUnfinished(std::string_view bytes);
    void Finish();
    void TakeName();
    TSystemFile file_;
    TSystemFile replaced_;
    std::string path_;
    bool named_ = false;
    std::string buffer_;
    std::optional<std::uint64_t> start_;  // where a stream's bytes begin, when they may be cut back
    std::uint64_t written_ = 0;      // bytes written, always whole lines
    std::uint64_t unfinished_ = 0;   // bytes written after those, of a line not yet ended
    std::uint64_t syncRequested_ = 0;  // of these, bytes a sync was last asked for
    TFileThread fileThread_{file_};
};

}  // namespace transformacja
