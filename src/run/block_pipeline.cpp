#include "run/block_pipeline.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "files/point_line.h"
#include "files/result_line.h"
#include "platform/file_error.h"
#include "platform/processors.h"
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

// The message that ends the run at a line, and where and why.
struct TLineRefusal {
    std::string Message;
    TEndingDetail Detail;
};

// The refusal of line lineNumber of file, parsed as line or refused as bad, if the
// profile refuses it.
std::optional<TLineRefusal> LineRefusal(const TDirectionProfile& profile, const std::optional<BadNumber>& bad,
                                        const TPointLine* line, const std::string& file,
                                        std::uint64_t lineNumber) {
    if (bad)
        return TLineRefusal{std::string(profile.Texts.MsgBadNumber), BadNumberDetail(*bad, file, lineNumber)};
    if (!PassesSystemTest(profile, line->Y))
        return TLineRefusal{std::string(profile.Texts.MsgWrongSystem),
                            WrongSystemDetail(profile, line->Y, file, lineNumber)};
    if (!InBox(profile, line->X, line->Y))
        return TLineRefusal{std::string(profile.Texts.MsgOutsideCounty) + line->NumberText,
                            OutsideDetail(profile, line->X, line->Y, file, lineNumber)};
    return std::nullopt;
}

// One block of accepted lines, their points and their images, and how the block ended.
struct TBlock {
    // Lines[0, Count) are the block's accepted lines; the slots beyond keep the memory of
    // their strings, so that reading a block allocates nothing once the blocks have grown.
    std::vector<TPointLine> Lines;
    std::size_t Count = 0;
    std::vector<TPlanePoint> Source;
    std::vector<TPlanePoint> Target;
    std::uint64_t FirstLine = 0;          // the input line number of Lines[0]
    std::optional<TLineRefusal> Refusal;  // the line that ended the run
    std::exception_ptr Failure;           // raised once the lines before it are written
    bool InputEnded = false;

    bool IsLast() const { return Refusal.has_value() || Failure || InputEnded; }

    // Empty again, keeping the memory of the vectors.
    void Reset() {
        Count = 0;
        Source.clear();
        Target.clear();
        FirstLine = 0;
        Refusal.reset();
        Failure = nullptr;
        InputEnded = false;
    }

    // Keeps the first count lines and ends the block with failure after them.
    void EndWithFailure(std::size_t count, std::exception_ptr failure) {
        Count = count;
        Source.resize(count);
        Target.resize(count);
        Refusal.reset();
        Failure = std::move(failure);
    }

    // The slot the next line is parsed into.
    TPointLine& NextSlot() {
        if (Count == Lines.size()) Lines.emplace_back();
        return Lines[Count];
    }
};

// Reads, parses and checks lines into block until it holds capacity lines, the input
// ends, a line fails or reading fails; or, once it holds the first block's size, as soon
// as stopEarly says so. A read failure is kept in the block, behind the lines read
// before it, which are still converted and written before it is raised.
void ReadBlock(const TDirectionProfile& profile, TPointListReader& reader, std::size_t capacity,
               const std::function<bool()>& stopEarly, TBlock& block) {
    block.Reset();
    // Every line of a block is accepted, so the lines of a block are consecutive.
    block.FirstLine = reader.LinesRead() + 1;
    std::string line;
    while (block.Count < capacity) {
        if (block.Count >= kFirstBlockPoints && stopEarly && stopEarly()) return;
        try {
            if (!reader.ReadLine(line)) {
                block.InputEnded = true;
                return;
            }
        } catch (const TFileError&) {
            block.Failure = std::current_exception();
            return;
        }
        TPointLine& parsed = block.NextSlot();
        const std::optional<BadNumber> bad = ParsePointLineInto(line, parsed);
        block.Refusal = LineRefusal(profile, bad, &parsed, reader.File().Path(), reader.LinesRead());
        if (block.Refusal) return;
        block.Source.push_back({parsed.X, parsed.Y});
        ++block.Count;
    }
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
        text.clear();
        AppendResultLine(text, profile, block.Lines[k], block.Target[k].X, block.Target[k].Y);
        writer.WriteLine(text);
    }
}

}  // namespace

TConversionEnding ConvertLines(const TDirectionProfile& profile, const TControlTable& table,
                               TPointListReader& reader, TResultWriter& writer, IUserDialogs& dialogs,
                               unsigned threads) {
    const std::uint64_t inputSize = reader.File().Size();
    TConversionThreads helpers((threads == 0 ? AllCoresThreadCount() : threads) - 1);
    TBlock written, current, next;  // written: converted, its lines not yet in the result
    ReadBlock(profile, reader, kFirstBlockPoints, nullptr, current);
    std::uint64_t linesRead = current.Count;
    TConversionEnding ending;
    for (;;) {
        current.Target.resize(current.Source.size());
        {
            TPointConversion converting(profile.Params, table, current.Source, current.Target, helpers);
            WriteBlock(profile, written, writer);
            ending.PointsConverted += written.Count;
            if (!current.IsLast())
                ReadBlock(profile, reader, NextBlockCapacity(reader.BytesConsumed(), inputSize, linesRead),
                          [&converting] { return converting.AllPointsTaken(); }, next);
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
