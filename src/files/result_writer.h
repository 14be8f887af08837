#pragma once
// The result file: text lines ended by CR LF, buffered, written out when the buffer
// fills and when the file is closed.

#include <string>
#include <string_view>

#include "files/posix_file.h"

namespace transformacja {

class TResultWriter {
public:
    // Takes an open file, positioned where the result starts, for writing.
    explicit TResultWriter(TPosixFile file);

    // Appends text and a CR LF line end.
    void WriteLine(std::string_view text);

    // Writes out the buffer, forces it to the disk and closes the file; raises the
    // file failure of any of these steps. Without it the destructor closes quietly and
    // the unwritten lines are lost.
    void Close();

private:
    void Flush();
    TPosixFile file_;
    std::string buffer_;
};

}  // namespace transformacja
