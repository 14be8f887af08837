#include "files/point_list_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/file_error.h"
#include "platform/paths.h"

namespace transformacja {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
constexpr char kCtrlZ = 26;

// A line that outgrows this gets room for the longest line at once: memory not yet
// written costs nothing, and no trail of ever larger copies is left in the heap, which
// would keep the process's memory high long after the line is gone.
constexpr std::size_t kLongLineBytes = std::size_t{1} << 20;

// The first LF, CR or Ctrl-Z in [p, end), else end: eight bytes a step, since the C
// library's memchr is a byte-by-byte loop on some systems (Wine's) and a line took three.
const char* FindLineControl(const char* p, const char* end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    // Nonzero when a byte of word equals the byte of which pattern holds eight.
    const auto holds = [](std::uint64_t word, std::uint64_t pattern) {
        const std::uint64_t x = word ^ pattern;
        return (x - kOnes) & ~x & kHighs;
    };
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (holds(word, kOnes * '\n') | holds(word, kOnes * '\r') | holds(word, kOnes * kCtrlZ)) break;
    }
    for (; p < end; ++p)
        if (*p == '\n' || *p == '\r' || *p == kCtrlZ) return p;
    return end;
}
}  // namespace

TPointListReader::TPointListReader(const std::string& path)
    : TPointListReader(LocateFailure(TFileRole::Input, TFileStep::Open,
                                     [&path] { return TSystemFile(path, TFileAccess::Read); })) {}

TPointListReader::TPointListReader(TSystemFile file) : file_(std::move(file)), buffer_(kBufferSize) {
    if (file_.IsRegularFile()) openedVersion_ = file_.Version();
}

void TPointListReader::RefuseIfChanged() const {
    if (!openedVersion_) return;
    LocateFailure(TFileRole::Input, TFileStep::Read, [this] {
        // A name that leads nowhere any more (its folder removed or renamed) is no other list.
        const bool otherFile =
            !file_.IsStandardStream() && RegularFileExists(file_.Path()) && !file_.IsSameFile(file_.Path());
        if (file_.Version() == openedVersion_ && !otherFile) return;
        TFileError changed(SharingViolationCode, file_.Path());
        changed.SetReason("lista zmieniła się w czasie odczytu (zapisuje ją inny program?): spróbuj jeszcze raz");
        throw changed;
    });
}

void TPointListReader::Close() {
    LocateFailure(TFileRole::Input, TFileStep::Close, [this] { file_.Close(); });
}

bool TPointListReader::FillBuffer() {
    consumed_ += end_;
    pos_ = 0;
    end_ = file_.ReadSome(buffer_.data(), buffer_.size());
    return end_ > 0;
}

bool TPointListReader::AppendRun(std::string& text, std::size_t lineStart, const char* begin, const char* end) {
    // Checked before appending, so that the line's memory never grows past the limit.
    const auto run = static_cast<std::size_t>(end - begin);
    const std::size_t lineBytes = text.size() - lineStart;
    if (run > MaxLineBytes - lineBytes) return false;
    if (text.size() + run > text.capacity() && lineBytes >= kLongLineBytes) text.reserve(lineStart + MaxLineBytes);
    text.append(begin, end);
    return true;
}

bool TPointListReader::ReadLine(std::string& line) {
    line.clear();
    return AppendLine(line);
}

bool TPointListReader::AppendLine(std::string& text) {
    const bool read = LocateFailure(TFileRole::Input, TFileStep::Read, [&] { return AppendNextLine(text); });
    if (read) ++linesRead_;
    return read;
}

bool TPointListReader::AppendNextLine(std::string& text) {
    droppedCarriageReturns_.clear();
    if (inputEnded_) return false;
    if (pos_ == end_ && !FillBuffer()) return false;
    const std::size_t lineStart = text.size();
    bool skippingRest = false;  // after a Ctrl-Z inside the line
    std::size_t lastCarriageReturnAt = std::string::npos;  // where in text the last CR was dropped
    for (;;) {
        if (pos_ == end_ && !FillBuffer()) return true;  // last line without a line end
        const char* begin = buffer_.data() + pos_;
        const char* stop = buffer_.data() + end_;
        const char* found = skippingRest ? static_cast<const char*>(std::memchr(begin, '\n', end_ - pos_))
                                         : FindLineControl(begin, stop);
        if (found == nullptr || found == stop) {
            if (!skippingRest && !AppendRun(text, lineStart, begin, stop)) return RefuseLongLine(text, lineStart);
            pos_ = end_;
            continue;
        }
        if (!skippingRest && !AppendRun(text, lineStart, begin, found)) return RefuseLongLine(text, lineStart);
        pos_ = static_cast<std::size_t>(found - buffer_.data()) + 1;
        if (*found == '\n') {
            // A CR with nothing of the line after it stood right before the LF: a line end.
            const bool crLf = !skippingRest && lastCarriageReturnAt == text.size();
            if (crLf) {
                --loneCarriageReturns_;
                if (!droppedCarriageReturns_.empty() && droppedCarriageReturns_.back() == text.size() - lineStart)
                    droppedCarriageReturns_.pop_back();
            }
            if (linesRead_ == 0) firstLineEndedWithCrLf_ = crLf;
            return true;
        }
        if (*found == '\r') {
            ++loneCarriageReturns_;
            lastCarriageReturnAt = text.size();
            if (droppedCarriageReturns_.size() < kNotedCarriageReturns)
                droppedCarriageReturns_.push_back(text.size() - lineStart);
            continue;
        }
        // A Ctrl-Z: the end of the input where a line would begin, else the end of this line's text.
        if (text.size() == lineStart) {
            inputEnded_ = true;
            --pos_;
            return false;
        }
        skippingRest = true;
    }
}

bool TPointListReader::RefuseLongLine(std::string& text, std::size_t lineStart) {
    lineTooLong_ = inputEnded_ = true;
    text.resize(lineStart);
    return false;
}

}  // namespace transformacja
