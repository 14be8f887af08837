#pragma once
// Reads a point list line by line as single-byte text, bytes unchanged.
//
// A line ends at a line feed; every carriage return is dropped, so CR LF ends a line
// like LF, and a lone CR neither ends a line nor stays in it. A Ctrl-Z (26) at the start
// of a line ends the input; inside a line it ends that line's text and the rest of the
// physical line is skipped. A last line without a line end counts; no byte-order mark
// is recognised. A line whose text is longer than MaxLineBytes ends the input there, so
// that no input, not even one without line ends, takes more memory than that.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_file.h"

namespace transformacja {

// The longest line text read, in bytes, without its line end and dropped CRs; far
// beyond any point with its description.
inline constexpr std::size_t MaxLineBytes = std::size_t{128} << 20;

class TPointListReader {
public:
    // Opens path for reading only; raises TFileError when it cannot be opened. Failures
    // of the reader are located as the input's.
    explicit TPointListReader(const std::string& path);
    // Reads an open file, such as the standard input.
    explicit TPointListReader(TSystemFile file);

    // The next line without its line end; false at the end of the input, and at a line
    // longer than MaxLineBytes, after which LineTooLong holds.
    bool ReadLine(std::string& line);

    // ReadLine, the line appended to what text holds; text keeps its length when no
    // line is read.
    bool AppendLine(std::string& text);

    // True once the reader has stopped at a line longer than MaxLineBytes, line number
    // LinesRead() + 1.
    bool LineTooLong() const noexcept { return lineTooLong_; }

    // Bytes taken from the file so far, for showing progress.
    std::uint64_t BytesConsumed() const noexcept { return consumed_ + pos_; }

    // Where lone CRs were dropped from the line read last: each the offset
    // in that line of the byte the CR stood before (the line's size for one at its end),
    // in order; the first kNotedCarriageReturns only. For showing a refused field as it
    // is written; the CR of a CR LF line end is none.
    const std::vector<std::size_t>& DroppedCarriageReturns() const noexcept { return droppedCarriageReturns_; }
    static constexpr std::size_t kNotedCarriageReturns = 1024;

    // Whether line 1 ended with CR LF (not with LF alone, nor at the end of the input).
    bool FirstLineEndedWithCrLf() const noexcept { return firstLineEndedWithCrLf_; }

    // Lines returned so far: the number, from 1, of the line ReadLine returned last.
    std::uint64_t LinesRead() const noexcept { return linesRead_; }

    // The lone CRs dropped so far, in all lines: CRs that end no line (not right before
    // an LF), as an old Macintosh file has for its line ends.
    std::uint64_t LoneCarriageReturns() const noexcept { return loneCarriageReturns_; }

    // Raises "I/O error 32", as for a list that another run is writing, when the file
    // is no longer what it was when opened: another size or time of change, or its
    // name leads to another file (not: to none, when its folder was removed). A program that takes no lock may have cut or
    // rewritten it while it was read, and its last line read may be cut short.
    void RefuseIfChanged() const;

    TSystemFile& File() noexcept { return file_; }
    const std::string& Path() const noexcept { return file_.Path(); }
    void Close();

private:
    bool FillBuffer();
    bool AppendNextLine(std::string& text);
    bool AppendRun(std::string& text, std::size_t lineStart, const char* begin, const char* end);
    bool RefuseLongLine(std::string& text, std::size_t lineStart);

    TSystemFile file_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint64_t linesRead_ = 0;
    std::vector<std::size_t> droppedCarriageReturns_;
    std::uint64_t loneCarriageReturns_ = 0;
    std::optional<TSystemFile::TVersion> openedVersion_;  // of a regular file, when the system tells it
    bool inputEnded_ = false;
    bool lineTooLong_ = false;
    bool firstLineEndedWithCrLf_ = false;
};

}  // namespace transformacja
