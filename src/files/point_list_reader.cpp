#include "files/point_list_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/file_error.h"

namespace transformacja {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
constexpr char kCtrlZ = 26;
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

void TPointListReader::AppendWithoutCarriageReturns(std::string& line, const char* begin,
                                                    const char* end) {
    // Usually the one CR is the last byte, of a CR LF line end: copy the runs between CRs.
    for (;;) {
        const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', static_cast<std::size_t>(end - begin)));
        line.append(begin, cr != nullptr ? cr : end);
        if (cr == nullptr) return;
        begin = cr + 1;
    }
}

bool TPointListReader::ReadLine(std::string& line) {
    const bool read = LocateFailure(TFileRole::Input, TFileStep::Read, [&] { return ReadNextLine(line); });
    if (read) ++linesRead_;
    return read;
}

bool TPointListReader::ReadNextLine(std::string& line) {
    line.clear();
    if (inputEnded_) return false;
    if (pos_ == end_ && !FillBuffer()) return false;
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
            AppendWithoutCarriageReturns(line, begin, ctrlZ != nullptr ? ctrlZ : segmentEnd);
            if (ctrlZ != nullptr) {
                if (line.empty()) {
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
            return true;
        }
    }
}

}  // namespace transformacja
