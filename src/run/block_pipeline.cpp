#include "run/block_pipeline.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "files/file_error.h"
#include "files/point_line.h"
#include "files/result_line.h"
#include "transformation/conversion_threads.h"

namespace transformacja {

namespace {

// Points converted together. The first block is small, so that the cores start soon.
// While a block is converted the next one is read, up to the largest size but no
// further than the conversion lasts, so that the blocks grow as fast as the cores allow
// and memory stays small whatever the size of the input. Near the end of the input the
// blocks shrink again, since the lines of the last one are written after every core
// has finished.
constexpr std::size_t kFirstBlockPoints = 1024;
constexpr std::size_t kLargestBlockPoints = 32768;

// Memory is bounded in bytes too, whatever the lines. The block being read takes no more
// than kBlockTextBytes, nor more than what the block being converted leaves of twice
// that, so that the two together hold at most 2 * kBlockTextBytes and one line of up to
// MaxLineBytes; and a block that is written gives back memory beyond kKeptTextBytes.
constexpr std::size_t kBlockTextBytes = std::size_t{4} << 20;
constexpr std::size_t kKeptTextBytes = 2 * kBlockTextBytes;

// Lines longer than this are written from where they lie, not copied into the result's
// buffer.
constexpr std::size_t kCopiedLineBytes = std::size_t{64} << 10;

// The message that ends the run at a line, and where and why.
struct TLineRefusal {
    std::string Message;
    TEndingDetail Detail;
};

// The refusal of line lineNumber of file, parsed as line or refused as bad, if the
// profile refuses it.
std::optional<TLineRefusal> LineRefusal(const TDirectionProfile& profile, const std::optional<BadNumber>& bad,
                                        const TPointLineView& line, const std::string& file,
                                        std::uint64_t lineNumber) {
    if (bad)
        return TLineRefusal{std::string(profile.Texts.MsgBadNumber), BadNumberDetail(*bad, file, lineNumber)};
    if (!PassesSystemTest(profile, line.Y))
        return TLineRefusal{std::string(profile.Texts.MsgWrongSystem),
                            WrongSystemDetail(profile, line.Y, file, lineNumber)};
    if (!InBox(profile, line.X, line.Y))
        return TLineRefusal{std::string(profile.Texts.MsgOutsideCounty) + std::string(line.NumberText),
                            OutsideDetail(profile, line.X, line.Y, file, lineNumber)};
    return std::nullopt;
}

// Where one accepted line's number and remainder lie in the text of its block.
struct TLineParts {
    std::size_t LineBytes = 0;
    std::size_t NumberBegin = 0, NumberLength = 0;
    std::size_t RemainderBegin = 0, RemainderLength = 0;
};

// One block of accepted lines, their texts one after another, their points and their
// images, and how the block ended.
struct TBlock {
    std::string Text;
    std::vector<TLineParts> Lines;
    std::size_t Count = 0;  // accepted lines
    std::vector<TPlanePoint> Source;
    std::vector<TPlanePoint> Target;
    std::uint64_t FirstLine = 0;          // the input line number of Lines[0]
    std::optional<TLineRefusal> Refusal;  // the line that ended the run
    std::exception_ptr Failure;           // raised once the lines before it are written
    bool InputEnded = false;

    bool IsLast() const { return Refusal.has_value() || Failure || InputEnded; }

    // Empty again, keeping the memory of the vectors.
    void Reset() {
        GiveBackLongText();
        Text.clear();
        Lines.clear();
        Count = 0;
        Source.clear();
        Target.clear();
        FirstLine = 0;
        Refusal.reset();
        Failure = nullptr;
        InputEnded = false;
    }

    void GiveBackLongText() {
        if (Text.capacity() > kKeptTextBytes) std::string().swap(Text);
    }

    // Keeps the first count lines and ends the block with failure after them.
    void EndWithFailure(std::size_t count, std::exception_ptr failure) {
        Count = count;
        Source.resize(count);
        Target.resize(count);
        Refusal.reset();
        Failure = std::move(failure);
    }

    // Takes the line parsed as parsed, the last of Text, beginning at lineStart.
    void Accept(std::size_t lineStart, const TPointLineView& parsed) {
        auto offsetOf = [&](std::string_view part) {
            return part.empty() ? lineStart : static_cast<std::size_t>(part.data() - Text.data());
        };
        Lines.push_back({Text.size() - lineStart, offsetOf(parsed.NumberText), parsed.NumberText.size(),
                         offsetOf(parsed.Remainder), parsed.Remainder.size()});
        Source.push_back({parsed.X, parsed.Y});
        ++Count;
    }

    std::string_view Part(std::size_t begin, std::size_t length) const {
        return std::string_view(Text).substr(begin, length);
    }
};

// Reads, parses and checks lines into block until it holds capacity lines or textBytes
// of text, the input ends, a line fails or reading fails; or, once it holds the first
// block's size, as soon as stopEarly says so. A read failure is kept in the block,
// behind the lines read before it, which are still converted and written before it is
// raised.
void ReadBlock(const TDirectionProfile& profile, TPointListReader& reader, std::size_t capacity,
               std::size_t textBytes, const std::function<bool()>& stopEarly, TBlock& block) {
    block.Reset();
    // Every line of a block is accepted, so the lines of a block are consecutive.
    block.FirstLine = reader.LinesRead() + 1;
    TPointLineView parsed;
    while (block.Count < capacity && block.Text.size() < textBytes) {
        if (block.Count >= kFirstBlockPoints && stopEarly && stopEarly()) return;
        const std::size_t lineStart = block.Text.size();
        try {
            if (!reader.AppendLine(block.Text)) {
                if (reader.LineTooLong())
                    block.Refusal = TLineRefusal{
                        std::string(profile.Texts.MsgBadNumber),
                        LineTooLongDetail(reader.File().Path(), reader.LinesRead() + 1, MaxLineBytes)};
                else
                    block.InputEnded = true;
                return;
            }
        } catch (const TFileError&) {
            block.Failure = std::current_exception();
            return;
        }
        const std::optional<BadNumber> bad =
            ParsePointLineView(std::string_view(block.Text).substr(lineStart), parsed);
        block.Refusal = LineRefusal(profile, bad, parsed, reader.File().Path(), reader.LinesRead());
        if (block.Refusal) return;
        block.Accept(lineStart, parsed);
    }
}

// What the block being read may take of text, beside the block being converted.
std::size_t NextBlockTextBytes(const TBlock& converted) {
    if (converted.Text.size() >= 2 * kBlockTextBytes) return 0;
    return std::min(kBlockTextBytes, 2 * kBlockTextBytes - converted.Text.size());
}

// Half the lines the rest of the input is likely to hold, within the block sizes.
std::size_t NextBlockCapacity(std::uint64_t bytesRead, std::uint64_t inputSize, std::uint64_t linesRead) {
    // Of a pipe the rest is unknown: the largest block, which reading stops early as soon
    // as the conversion of the one before is taken.
    if (inputSize == 0) return kLargestBlockPoints;
    if (linesRead == 0 || bytesRead == 0 || bytesRead >= inputSize) return kFirstBlockPoints;
    const double bytesPerLine = static_cast<double>(bytesRead) / static_cast<double>(linesRead);
    const double halfLinesLeft = static_cast<double>(inputSize - bytesRead) / bytesPerLine / 2;
    return static_cast<std::size_t>(std::clamp(halfLinesLeft, static_cast<double>(kFirstBlockPoints),
                                               static_cast<double>(kLargestBlockPoints)));
}

// A surveying result must never hold "nan" or "inf": control data extreme enough to
// give them (every weight 0, a sum overflowing) end the run at that point instead.
void EndAtFirstNonFinite(TBlock& block, const std::string& inputPath) {
    const auto bad = std::find_if(block.Target.begin(), block.Target.end(), [](const TPlanePoint& p) {
        return !std::isfinite(p.X) || !std::isfinite(p.Y);
    });
    if (bad == block.Target.end()) return;
    const auto count = static_cast<std::size_t>(bad - block.Target.begin());
    TFileError failure(InvalidNumericInputCode, inputPath);
    failure.Locate(TFileRole::Input, TFileStep::Convert);
    failure.SetLine(block.FirstLine + count);
    block.EndWithFailure(count, std::make_exception_ptr(failure));
}

void WriteBlock(const TDirectionProfile& profile, const TBlock& block, TResultWriter& writer) {
    std::string text;
    for (std::size_t k = 0; k < block.Count; ++k) {
        const TLineParts& line = block.Lines[k];
        const std::string_view number = block.Part(line.NumberBegin, line.NumberLength);
        const std::string_view remainder = block.Part(line.RemainderBegin, line.RemainderLength);
        text.clear();
        if (line.LineBytes <= kCopiedLineBytes) {
            AppendResultLine(text, profile, number, block.Target[k].X, block.Target[k].Y, remainder);
            writer.WriteLine(text);
        } else {
            AppendResultLine(text, profile, {}, block.Target[k].X, block.Target[k].Y, {});
            const std::string_view parts[] = {number, text, remainder};
            writer.WriteLineParts(parts);
        }
    }
}

}  // namespace

TConversionEnding ConvertLines(const TDirectionProfile& profile, const TControlTable& table,
                               TPointListReader& reader, TResultWriter& writer, IUserDialogs& dialogs,
                               unsigned threads) {
    const std::uint64_t inputSize = reader.File().Size();
    TConversionThreads helpers((threads == 0 ? AllCoresThreadCount() : threads) - 1);
    TBlock written, current, next;  // written: converted, its lines not yet in the result
    ReadBlock(profile, reader, kFirstBlockPoints, kBlockTextBytes, nullptr, current);
    std::uint64_t linesRead = current.Count;
    TConversionEnding ending;
    for (;;) {
        current.Target.resize(current.Source.size());
        {
            TPointConversion converting(profile.Params, table, current.Source, current.Target, helpers);
            WriteBlock(profile, written, writer);
            ending.PointsConverted += written.Count;
            written.GiveBackLongText();
            if (!current.IsLast())
                ReadBlock(profile, reader, NextBlockCapacity(reader.BytesConsumed(), inputSize, linesRead),
                          NextBlockTextBytes(current), [&converting] { return converting.AllPointsTaken(); },
                          next);
            converting.Finish();
        }
        EndAtFirstNonFinite(current, reader.File().Path());
        if (current.IsLast()) {
            WriteBlock(profile, current, writer);
            ending.PointsConverted += current.Count;
            if (current.Failure) std::rethrow_exception(current.Failure);
            if (current.Refusal) {
                ending.Refusal = std::move(current.Refusal->Message);
                ending.RefusalDetail = std::move(current.Refusal->Detail);
            }
            return ending;
        }
        linesRead += next.Count;
        dialogs.ShowProgress(reader.BytesConsumed(), inputSize);
        std::swap(written, current);
        std::swap(current, next);
    }
}

}  // namespace transformacja
