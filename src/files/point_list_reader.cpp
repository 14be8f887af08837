#include "files/point_list_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/file_error.h"

namespace transformacja {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
constexpr char kCtrlZ = 26;

// A line that outgrows this gets room for the longest line at once: memory not yet
// written costs nothing, and no trail of ever larger copies is left in the heap, which
// would keep the process's memory high long after the line is gone.
constexpr std::size_t kLongLineBytes = std::size_t{1} << 20;
}  // namespace

TPointListReader::TPointListReader(const std::string& path)
    : TPointListReader(LocateFailure(TFileRole::Input, TFileStep::Open,
                                     [&path] { return TSystemFile(path, TFileAccess::Read); })) {}

TPointListReader::TPointListReader(TSystemFile file) : file_(std::move(file)), buffer_(kBufferSize) {}

void TPointListReader::Close() {
    LocateFailure(TFileRole::Input, TFileStep::Close, [this] { file_.Close(); });
}

bool TPointListReader::FillBuffer() {
    consumed_ += end_;
    pos_ = 0;
    end_ = file_.ReadSome(buffer_.data(), buffer_.size());
    return end_ > 0;
}

bool TPointListReader::AppendWithoutCarriageReturns(std::string& text, std::size_t lineStart,
                                                    const char* begin, const char* end) {
    // Usually the one CR is the last byte, of a CR LF line end: copy the runs between CRs.
    for (;;) {
        const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', static_cast<std::size_t>(end - begin)));
        const char* runEnd = cr != nullptr ? cr : end;
        // Checked before appending, so that the line's memory never grows past the limit.
        const auto run = static_cast<std::size_t>(runEnd - begin);
        const std::size_t lineBytes = text.size() - lineStart;
        if (run > MaxLineBytes - lineBytes) return false;
        if (text.size() + run > text.capacity() && lineBytes >= kLongLineBytes)
            text.reserve(lineStart + MaxLineBytes);
        text.append(begin, runEnd);
        if (cr == nullptr) return true;
        if (droppedCarriageReturns_.size() < kNotedCarriageReturns)
            droppedCarriageReturns_.push_back(text.size() - lineStart);
        begin = cr + 1;
    }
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
    for (;;) {
        if (pos_ == end_ && !FillBuffer()) return true;  // last line without a line end
        const char* begin = buffer_.data() + pos_;
        const char* stop = buffer_.data() + end_;
        const char* lineFeed =
            static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(stop - begin)));
        const char* segmentEnd = lineFeed != nullptr ? lineFeed : stop;
        if (!skippingRest) {
            const char* ctrlZ = static_cast<const char*>(
                std::memchr(begin, kCtrlZ, static_cast<std::size_t>(segmentEnd - begin)));
            if (!AppendWithoutCarriageReturns(text, lineStart, begin, ctrlZ != nullptr ? ctrlZ : segmentEnd)) {
                lineTooLong_ = inputEnded_ = true;
                text.resize(lineStart);
                return false;
            }
            if (ctrlZ != nullptr) {
                if (text.size() == lineStart) {
                    inputEnded_ = true;
                    pos_ = static_cast<std::size_t>(ctrlZ - buffer_.data());
                    return false;
                }
                skippingRest = true;
            }
        }
        pos_ = static_cast<std::size_t>(segmentEnd - buffer_.data());
        if (lineFeed != nullptr) {
            ++pos_;
            // A CR with nothing of the line after it stood right before the LF: a line end.
            if (!skippingRest && !droppedCarriageReturns_.empty() &&
                droppedCarriageReturns_.back() == text.size() - lineStart)
                droppedCarriageReturns_.pop_back();
            return true;
        }
    }
}

}  // namespace transformacja
