#include "run/block_pipeline.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "files/point_line.h"
#include "files/result_line.h"
#include "files/spreadsheet_line.h"
#include "platform/file_error.h"
#include "platform/processors.h"
#include "platform/run_stop.h"
#include "transformation/batch_kernel.h"
#include "transformation/conversion_threads.h"

namespace transformacja {

namespace {

// Points converted together: the first block is small, so that the cores start soon,
// and every block after it the largest, within the bytes below. (Blocks sized to half
// the lines left, and a block read no larger than four times the one converted while
// the threads start, gained nothing idle or beside busy processes, on Linux or Wine.)
constexpr std::size_t kFirstBlockPoints = 1024;
constexpr std::size_t kLargestBlockPoints = 32768;

// Memory is bounded in bytes too, whatever the lines. The block being read takes no more
// than kBlockTextBytes (its text and the notes of the CRs dropped from it), nor more
// than what the block being converted leaves of twice that, so that the two together
// hold at most 2 * kBlockTextBytes and one line of up to MaxLineBytes; and a block that is written gives back memory beyond kKeptTextBytes.
constexpr std::size_t kBlockTextBytes = std::size_t{4} << 20;
constexpr std::size_t kKeptTextBytes = 2 * kBlockTextBytes;

// Lines longer than this are written from where they lie, not copied into the result's
// buffer.
constexpr std::size_t kCopiedLineBytes = std::size_t{64} << 10;

// Lines that one thread parses, checks, converts and formats at a time, and the memory
// a unit's own result text keeps for the next block.
constexpr std::size_t kUnitLines = ConversionUnitPoints;
constexpr std::size_t kKeptUnitBytes = std::size_t{4} << 10;

// The room a unit's result lines have in its block for each line beyond the bytes of
// its lines as read: a result line adds its line end, and its coordinates' fields of 11
// may take more than those read, at most 23 bytes more than the line for coordinates
// below 10^7 and 31 below 10^10. A unit whose lines take more keeps them in its own text.
constexpr std::size_t kResultLineRoom = 32;
constexpr std::size_t kCacheLineBytes = 64;

// The memory of the units' result lines that a block keeps for the next: room for a
// block of the largest text.
constexpr std::size_t kKeptOutputBytes =
    kKeptTextBytes + kLargestBlockPoints * (kResultLineRoom + kCacheLineBytes / kUnitLines);

constexpr std::size_t kNoStop = std::numeric_limits<std::size_t>::max();

// The message that ends the run at a line, and where and why.
struct TLineRefusal {
    std::string Message;
    TEndingDetail Detail;
};

// The refusal of the point (x, y) numbered numberText, at line lineNumber of file, if the
// profile refuses it.
std::optional<TLineRefusal> PointRefusal(const TDirectionProfile& profile, double x, double y,
                                         std::string_view numberText, const std::string& file,
                                         std::uint64_t lineNumber) {
    if (!PassesSystemTest(profile, y))
        return TLineRefusal{std::string(profile.Texts.MsgWrongSystem), WrongSystemDetail(profile, y, file, lineNumber)};
    if (!InBox(profile, x, y))
        return TLineRefusal{std::string(profile.Texts.MsgOutsideCounty) + ShortFieldText(numberText),
                            OutsideDetail(profile, x, y, file, lineNumber)};
    return std::nullopt;
}

// The refusal of line lineNumber of file, parsed as line or refused as bad, if the
// profile refuses it; droppedCarriageReturns as the reader gave them for the line.
std::optional<TLineRefusal> LineRefusal(const TDirectionProfile& profile, const std::optional<BadNumber>& bad,
                                        const TPointLineView& line, const std::string& file,
                                        std::uint64_t lineNumber,
                                        std::span<const std::size_t> droppedCarriageReturns) {
    if (bad)
        return TLineRefusal{std::string(profile.Texts.MsgBadNumber),
                            BadNumberDetail(*bad, file, lineNumber, droppedCarriageReturns)};
    return PointRefusal(profile, line.X, line.Y, line.NumberText, file, lineNumber);
}

// A surveying result must never hold "nan" or "inf": control data extreme enough to
// give them (every weight 0, a sum overflowing) end the run at that point instead.
std::exception_ptr NonFiniteResult(const std::string& inputPath, std::uint64_t lineNumber) {
    TFileError failure(InvalidNumericInputCode, inputPath);
    failure.Locate(TFileRole::Input, TFileStep::Convert);
    failure.SetLine(lineNumber);
    return std::make_exception_ptr(failure);
}

constexpr std::size_t RoundUpToCacheLine(std::size_t at) {
    return (at + kCacheLineBytes - 1) / kCacheLineBytes * kCacheLineBytes;
}
inline char* RoundUpToCacheLine(char* p) {
    return p + (RoundUpToCacheLine(reinterpret_cast<std::uintptr_t>(p)) - reinterpret_cast<std::uintptr_t>(p));
}

// Where an accepted line's number and remainder lie in the text of its block. Of a
// spreadsheet's line: the bytes before x, between x and y (Middle) and after y; a row
// Copied as it stands (a header, an empty row) is its "number" alone.
struct TLineParts {
    std::size_t LineBytes = 0;
    std::size_t NumberBegin = 0, NumberLength = 0;
    std::size_t RemainderBegin = 0, RemainderLength = 0;
    std::size_t MiddleBegin = 0, MiddleLength = 0;
    bool Copied = false;
};

// What the lines of one unit gave: their result lines, or where and why the first of
// them that ends the run did so. A cache line of its own, since the units next to it are
// filled by other threads at the same time.
struct alignas(64) TUnitResult {
    // The result lines, CR LF ended, of the lines before Stop: TextBytes at the unit's
    // place in the block's Output, or, when they outgrow it, in OwnText, empty otherwise.
    std::size_t TextBytes = 0;
    std::string OwnText;
    bool FormatOnWrite = false;     // a long line among them: the lines are formatted as written
    // Of lines formatted as written: where the parts of each lie in the block's text, and
    // its image. Kept by the unit, since they are rarely needed: room for every line of
    // every block would be much of a run's memory.
    std::vector<TLineParts> Parts;
    std::vector<TPlanePoint> Target;
    std::size_t Stop = kNoStop;     // the block's index of the line that ends the run
    std::optional<TLineRefusal> Refusal;  // why, when the profile refuses it
    std::exception_ptr Failure;           // or how it failed
    std::size_t CopiedLines = 0;          // of the lines before Stop, those that are no points

    void Reset() {
        TextBytes = 0;
        CopiedLines = 0;
        OwnText.clear();
        FormatOnWrite = false;
        Parts.clear();
        Target.clear();
        Stop = kNoStop;
        Refusal.reset();
        Failure = nullptr;
    }
};

// Where the reader dropped a lone CR from a line of a block: the line's index in the
// block and the offset in the line that the reader gave for it.
struct TDroppedCarriageReturn {
    std::uint32_t Line = 0;
    std::uint32_t Offset = 0;
};

// One block of lines: their texts one after another as read, and, once converted, what
// each unit of them gave and how the block ends.
struct TBlock {
    std::string Text;
    std::vector<std::size_t> LineStarts;  // where each line begins in Text, and where the last ends
    std::vector<TDroppedCarriageReturn> DroppedCarriageReturns;  // in the order of the lines
    std::size_t Count = 0;                // lines read
    std::uint64_t FirstLine = 0;          // the input line number of the first
    std::optional<TLineRefusal> ReadRefusal;  // reading stopped at a line too long, after these
    std::exception_ptr ReadFailure;           // reading failed after these
    bool InputEnded = false;

    // Filled by the conversion: what each unit gave, and the units' result lines, each
    // unit's at OutputAt(unit) up to the next one's. In one piece of memory, so that
    // there is no allocation for each unit, nor its freeing, nor its pages.
    std::vector<TUnitResult> Units;
    std::unique_ptr<char[]> Output;
    std::size_t OutputBytes = 0;

    // Set by the conversion as soon as a unit stops at a line, so that the reading of the
    // next block stops too.
    std::atomic<bool> StopFound{false};

    // How the block ends, once converted: the lines that go into the result, and what ends
    // the run after them, if anything does.
    std::size_t Accepted = 0;
    bool EndsRun = false;
    std::optional<TLineRefusal> Refusal;
    std::exception_ptr Failure;

    bool ReadEnded() const { return ReadRefusal.has_value() || ReadFailure || InputEnded; }
    // The memory the lines take as read, which the block sizes bound.
    std::size_t TextBytes() const {
        return Text.size() + DroppedCarriageReturns.size() * sizeof(TDroppedCarriageReturn);
    }
    // The offsets of the CRs dropped from line k, for the detail of a refused line.
    std::vector<std::size_t> DroppedCarriageReturnsOf(std::size_t k) const {
        const auto before = [](const TDroppedCarriageReturn& cr, std::size_t line) { return cr.Line < line; };
        std::vector<std::size_t> offsets;
        for (auto cr = std::lower_bound(DroppedCarriageReturns.begin(), DroppedCarriageReturns.end(), k, before);
             cr != DroppedCarriageReturns.end() && cr->Line == k; ++cr)
            offsets.push_back(cr->Offset);
        return offsets;
    }
    std::size_t UnitCount() const { return (Count + kUnitLines - 1) / kUnitLines; }

    // Where unit's result lines go in Output: with room for its lines as read and
    // kResultLineRoom more for each, on cache lines of its own, since the units next to
    // it are filled by other threads at the same time.
    std::size_t OutputAt(std::size_t unit) const {
        const std::size_t line = std::min(unit * kUnitLines, Count);
        return RoundUpToCacheLine(LineStarts[line] + line * kResultLineRoom + unit * kCacheLineBytes);
    }
    char* OutputPlace(std::size_t unit) const { return RoundUpToCacheLine(Output.get()) + OutputAt(unit); }
    std::size_t OutputRoom(std::size_t unit) const { return OutputAt(unit + 1) - OutputAt(unit); }
    std::string_view UnitText(std::size_t unit) const {
        const TUnitResult& result = Units[unit];
        if (!result.OwnText.empty()) return result.OwnText;
        return {OutputPlace(unit), result.TextBytes};
    }
    // Whether the reader dropped a lone CR from line k.
    bool HasDroppedCarriageReturn(std::size_t k) const {
        const auto before = [](const TDroppedCarriageReturn& cr, std::size_t line) { return cr.Line < line; };
        const auto cr = std::lower_bound(DroppedCarriageReturns.begin(), DroppedCarriageReturns.end(), k, before);
        return cr != DroppedCarriageReturns.end() && cr->Line == k;
    }
    std::string_view Line(std::size_t k) const {
        return std::string_view(Text).substr(LineStarts[k], LineStarts[k + 1] - LineStarts[k]);
    }
    std::string_view Part(std::size_t begin, std::size_t length) const {
        return std::string_view(Text).substr(begin, length);
    }

    // Empty again, keeping the memory of the vectors and of short texts.
    void Reset() {
        GiveBackLongText();
        Text.clear();
        LineStarts.assign(1, 0);
        DroppedCarriageReturns.clear();
        Count = 0;
        FirstLine = 0;
        ReadRefusal.reset();
        ReadFailure = nullptr;
        InputEnded = false;
        Accepted = 0;
        EndsRun = false;
        Refusal.reset();
        Failure = nullptr;
    }

    void GiveBackLongText() {
        if (Text.capacity() > kKeptTextBytes) std::string().swap(Text);
        if (DroppedCarriageReturns.capacity() * sizeof(TDroppedCarriageReturn) > kKeptTextBytes)
            std::vector<TDroppedCarriageReturn>().swap(DroppedCarriageReturns);
        for (TUnitResult& unit : Units)
            if (unit.OwnText.capacity() > kKeptUnitBytes) std::string().swap(unit.OwnText);
        if (OutputBytes > kKeptOutputBytes) {
            Output.reset();
            OutputBytes = 0;
        }
    }

    // Room for what the conversion fills in.
    void PrepareConversion() {
        StopFound.store(false, std::memory_order_relaxed);
        if (Units.size() < UnitCount()) Units.resize(UnitCount());
        // A cache line more, so that the places can start on one, and an eighth more, so
        // that blocks of the same lines with a little more text do not each take the
        // memory anew; it is not written here, so no page is taken before a unit fills it.
        const std::size_t bytes = OutputAt(UnitCount()) + kCacheLineBytes;
        if (bytes > OutputBytes) {
            Output.reset();
            OutputBytes = 0;
            Output.reset(new char[bytes + bytes / 8]);
            OutputBytes = bytes + bytes / 8;
        }
    }
};

// Reads lines into block, their texts as they are, until it holds capacity lines or
// textBytes of text, the input ends, a line is too long or reading fails; or as soon
// as stopNow says so, or, once it holds the first block's size, stopEarly. How reading
// ended is kept in the block, behind the lines read before, which are still converted
// and written before it counts.
void ReadBlock(const TDirectionProfile& profile, TPointListReader& reader, std::size_t capacity,
               std::size_t textBytes, const std::function<bool()>& stopEarly,
               const std::atomic<bool>* stopNow, TBlock& block) {
    block.Reset();
    block.FirstLine = reader.LinesRead() + 1;
    while (block.Count < capacity && block.TextBytes() < textBytes) {
        if (stopNow != nullptr && stopNow->load(std::memory_order_relaxed)) return;
        if (block.Count >= kFirstBlockPoints && stopEarly && stopEarly()) return;
        try {
            if (!reader.AppendLine(block.Text)) {
                if (reader.LineTooLong())
                    block.ReadRefusal = TLineRefusal{
                        std::string(profile.Texts.MsgBadNumber),
                        LineTooLongDetail(reader.File().Path(), reader.LinesRead() + 1, MaxLineBytes)};
                else
                    block.InputEnded = true;
                return;
            }
        } catch (const TFileError&) {
            block.ReadFailure = std::current_exception();
            return;
        }
        block.LineStarts.push_back(block.Text.size());
        for (const std::size_t offset : reader.DroppedCarriageReturns())
            block.DroppedCarriageReturns.push_back(
                {static_cast<std::uint32_t>(block.Count), static_cast<std::uint32_t>(offset)});
        ++block.Count;
    }
}

// What the block being read may take of text, beside the block being converted.
std::size_t NextBlockTextBytes(const TBlock& converted) {
    if (converted.TextBytes() >= 2 * kBlockTextBytes) return 0;
    return std::min(kBlockTextBytes, 2 * kBlockTextBytes - converted.TextBytes());
}

// What a conversion of blocks needs besides the block.
struct TConversionContext {
    const TDirectionProfile& Profile;
    const TControlTable& Table;
    const std::string& InputPath;
    bool RootInRange;
    const TSpreadsheetForm* Spreadsheet = nullptr;  // the list's form, when a spreadsheet's
};

// The text of lines [first, end) of block was read on another thread, and most likely
// lies in another core's cache: asked for all at once, its cache lines come together,
// not one after another as the parsing reaches them.
void PrefetchText(const TBlock& block, std::size_t first, std::size_t end) {
    constexpr std::size_t kCacheLineBytes = 64;
    const char* const text = block.Text.data();
    for (std::size_t at = block.LineStarts[first]; at < block.LineStarts[end]; at += kCacheLineBytes)
        __builtin_prefetch(text + at);
}

// The result line of a spreadsheet's line with its parts and image, ended as the form says.
template <class Out>
void PutSpreadsheetResultLine(Out& text, const TSpreadsheetForm& form, const TBlock& block, const TLineParts& parts,
                              const TPlanePoint& image) {
    const std::string_view before = block.Part(parts.NumberBegin, parts.NumberLength);
    if (parts.Copied) {
        text += before;
        text += form.LineEnd;
        return;
    }
    AppendSpreadsheetResultLine(text, form,
                                {before, block.Part(parts.MiddleBegin, parts.MiddleLength),
                                 block.Part(parts.RemainderBegin, parts.RemainderLength)},
                                image.X, image.Y);
}

// The result lines, CR LF ended (a spreadsheet's as its form says), of n lines of block
// whose parts and images are given.
template <class Out>
void PutResultLines(Out& text, const TConversionContext& run, const TBlock& block, const TLineParts* parts,
                    const TPlanePoint* images, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (run.Spreadsheet != nullptr) {
            PutSpreadsheetResultLine(text, *run.Spreadsheet, block, parts[i], images[i]);
            continue;
        }
        AppendResultLine(text, run.Profile, block.Part(parts[i].NumberBegin, parts[i].NumberLength), images[i].X,
                         images[i].Y, block.Part(parts[i].RemainderBegin, parts[i].RemainderLength));
        text += "\r\n";
    }
}

// Line k of block read as a point list's line: where its parts lie and its point, or
// why the run ends there.
std::optional<TLineRefusal> ReadPointLine(const TConversionContext& run, const TBlock& block, std::size_t k,
                                          TLineParts& parts, TPlanePoint& point) {
    TPointLineView parsed;
    const std::string_view line = block.Line(k);
    const std::optional<BadNumber> bad = ParsePointLineView(line, parsed);
    std::optional<TLineRefusal> refusal =
        LineRefusal(run.Profile, bad, parsed, run.InputPath, block.FirstLine + k,
                    bad ? block.DroppedCarriageReturnsOf(k) : std::vector<std::size_t>());
    if (refusal) return refusal;
    const std::size_t lineStart = block.LineStarts[k];
    auto offsetOf = [&](std::string_view part) {
        return part.empty() ? lineStart : lineStart + static_cast<std::size_t>(part.data() - line.data());
    };
    parts = {line.size(), offsetOf(parsed.NumberText), parsed.NumberText.size(), offsetOf(parsed.Remainder),
             parsed.Remainder.size()};
    point = {parsed.X, parsed.Y};
    return std::nullopt;
}

// The same for a spreadsheet's line. A row copied as it stands is given the profile's
// source centre for a point, which lies in the box as every converted point does; its
// image is never used.
std::optional<TLineRefusal> ReadSpreadsheetLine(const TConversionContext& run, const TBlock& block, std::size_t k,
                                                TLineParts& parts, TPlanePoint& point) {
    const std::uint64_t lineNumber = block.FirstLine + k;
    const auto refused = [&](const TSpreadsheetRefusal& refusal) {
        return TLineRefusal{std::string(run.Profile.Texts.MsgBadNumber),
                            SpreadsheetRefusalDetail(refusal, run.Spreadsheet->Separator, run.InputPath, lineNumber)};
    };
    // A CR that is no line end would be lost from the line's bytes.
    if (!block.DroppedCarriageReturns.empty() && block.HasDroppedCarriageReturn(k))
        return refused({TSpreadsheetFault::CarriageReturn, 0, {}});
    TSpreadsheetLine parsed;
    const std::string_view line = block.Line(k);
    if (std::optional<TSpreadsheetRefusal> refusal = ParseSpreadsheetLine(line, lineNumber == 1, *run.Spreadsheet, parsed))
        return refused(*refusal);
    const std::size_t lineStart = block.LineStarts[k];
    if (parsed.Copied) {
        parts = {.LineBytes = line.size(), .NumberBegin = lineStart, .NumberLength = line.size(), .Copied = true};
        point = {run.Profile.Params.SrcX0, run.Profile.Params.SrcY0};
        return std::nullopt;
    }
    if (std::optional<TLineRefusal> refusal =
            PointRefusal(run.Profile, parsed.X, parsed.Y, parsed.NumberText, run.InputPath, lineNumber))
        return refusal;
    parts = {.LineBytes = line.size(),
             .NumberBegin = lineStart,
             .NumberLength = parsed.XBegin,
             .RemainderBegin = lineStart + parsed.YEnd,
             .RemainderLength = line.size() - parsed.YEnd,
             .MiddleBegin = lineStart + parsed.XEnd,
             .MiddleLength = parsed.YBegin - parsed.XEnd};
    point = {parsed.X, parsed.Y};
    return std::nullopt;
}

// The work of a helper thread on one unit of block: each line parsed and checked as a
// line-by-line run does, up to the first that the profile refuses; the points before it
// converted, up to the first whose image is not finite; the lines before that formatted.
void ConvertUnit(const TConversionContext& run, TBlock& block, std::size_t unit) {
    TUnitResult& result = block.Units[unit];
    result.Reset();
    const std::size_t first = unit * kUnitLines;
    const std::size_t end = std::min(first + kUnitLines, block.Count);
    // A stop leaves the rest of the block undone; the run's thread raises it once the
    // block's conversion is finished.
    if (RunStopRequested()) {
        result.Stop = first;
        result.Failure = std::make_exception_ptr(TRunStopped{});
        block.StopFound.store(true, std::memory_order_relaxed);
        return;
    }
    try {
        // The unit's parts and images stay on this thread's stack; the unit keeps them
        // only when its lines are formatted as they are written.
        TLineParts parts[kUnitLines];
        TPlanePoint in[kUnitLines];
        TPlanePoint out[kUnitLines];
        PrefetchText(block, first, end);
        std::size_t n = 0;
        for (std::size_t k = first; k < end; ++k, ++n) {
            result.Refusal = run.Spreadsheet != nullptr ? ReadSpreadsheetLine(run, block, k, parts[n], in[n])
                                                        : ReadPointLine(run, block, k, parts[n], in[n]);
            if (result.Refusal) {
                result.Stop = k;
                break;
            }
        }
        if (n > 0) ConvertWithKernel(run.Profile.Params, run.Table, in, out, n, run.RootInRange);
        for (std::size_t i = 0; i < n; ++i) {
            if (!parts[i].Copied && (!std::isfinite(out[i].X) || !std::isfinite(out[i].Y))) {
                result.Stop = first + i;
                result.Refusal.reset();
                result.Failure = NonFiniteResult(run.InputPath, block.FirstLine + first + i);
                n = i;
                break;
            }
            if (parts[i].LineBytes > kCopiedLineBytes) result.FormatOnWrite = true;
        }
        for (std::size_t i = 0; i < n; ++i) result.CopiedLines += parts[i].Copied ? 1 : 0;
        if (result.FormatOnWrite) {
            result.Parts.assign(parts, parts + n);
            result.Target.assign(out, out + n);
        } else {
            TFixedText place(block.OutputPlace(unit), block.OutputRoom(unit));
            PutResultLines(place, run, block, parts, out, n);
            if (place.Full())
                PutResultLines(result.OwnText, run, block, parts, out, n);
            else
                result.TextBytes = place.Text().size();
        }
    } catch (...) {
        // Out of memory: raised as it would be on the run's thread, after the lines before.
        result.Stop = first;
        result.Refusal.reset();
        result.Failure = std::current_exception();
    }
    if (result.Stop != kNoStop) block.StopFound.store(true, std::memory_order_relaxed);
}

// The block's ending, once converted: at the first line that a unit stopped at, else as
// its reading ended.
void FindEnding(TBlock& block) {
    for (std::size_t u = 0; u < block.UnitCount(); ++u) {
        TUnitResult& unit = block.Units[u];
        if (unit.Stop == kNoStop) continue;
        block.Accepted = unit.Stop;
        block.EndsRun = true;
        block.Refusal = std::move(unit.Refusal);
        block.Failure = unit.Failure;
        return;
    }
    block.Accepted = block.Count;
    block.EndsRun = block.ReadEnded();
    block.Refusal = std::move(block.ReadRefusal);
    block.Failure = block.ReadFailure;
}

// A spreadsheet's line formatted as it is written: through the buffer, or when it is
// long, from where its parts lie.
void WriteSpreadsheetLine(const TSpreadsheetForm& form, const TBlock& block, const TLineParts& line,
                          const TPlanePoint& target, std::string& text, TResultWriter& writer) {
    text.clear();
    if (line.LineBytes <= kCopiedLineBytes) {
        PutSpreadsheetResultLine(text, form, block, line, target);
        writer.WriteLines(text);
        return;
    }
    const std::string_view before = block.Part(line.NumberBegin, line.NumberLength);
    if (line.Copied) {
        const std::string_view parts[] = {before};
        writer.WriteLineParts(parts, form.LineEnd);
        return;
    }
    TSpreadsheetForm unended = form;
    unended.LineEnd = {};
    AppendSpreadsheetResultLine(text, unended, {{}, block.Part(line.MiddleBegin, line.MiddleLength), {}}, target.X,
                                target.Y);
    const std::string_view parts[] = {before, text, block.Part(line.RemainderBegin, line.RemainderLength)};
    writer.WriteLineParts(parts, form.LineEnd);
}

// The result lines of the block's accepted lines, in order; gives how many of them are
// points.
std::uint64_t WriteBlock(const TConversionContext& run, const TBlock& block, TResultWriter& writer) {
    std::string text;
    std::uint64_t copied = 0;
    for (std::size_t first = 0, u = 0; first < block.Accepted; first += kUnitLines, ++u) {
        const TUnitResult& unit = block.Units[u];
        copied += unit.CopiedLines;
        if (!unit.FormatOnWrite) {
            writer.WriteLines(block.UnitText(u));
            continue;
        }
        for (std::size_t k = first; k < std::min(first + kUnitLines, block.Accepted); ++k) {
            const TLineParts& line = unit.Parts[k - first];
            const TPlanePoint& target = unit.Target[k - first];
            if (run.Spreadsheet != nullptr) {
                WriteSpreadsheetLine(*run.Spreadsheet, block, line, target, text, writer);
                continue;
            }
            const TDirectionProfile& profile = run.Profile;
            const std::string_view number = block.Part(line.NumberBegin, line.NumberLength);
            const std::string_view remainder = block.Part(line.RemainderBegin, line.RemainderLength);
            text.clear();
            if (line.LineBytes <= kCopiedLineBytes) {
                AppendResultLine(text, profile, number, target.X, target.Y, remainder);
                writer.WriteLine(text);
            } else {
                AppendResultLine(text, profile, {}, target.X, target.Y, {});
                const std::string_view parts[] = {number, text, remainder};
                writer.WriteLineParts(parts);
            }
        }
    }
    return block.Accepted - copied;
}

// The lines of the first block, which tell a spreadsheet's form.
std::vector<std::string_view> FirstLines(const TBlock& block) {
    std::vector<std::string_view> lines;
    for (std::size_t k = 0; k < block.Count; ++k) lines.push_back(block.Line(k));
    return lines;
}

// The conversion of block begun on the helpers, as work.
void BeginConversion(const TConversionContext& run, TBlock& block, TConversionThreads& helpers,
                     std::optional<TUnitWork>& work) {
    block.PrepareConversion();
    work.emplace(block.UnitCount(), [&run, &block](std::size_t unit) { ConvertUnit(run, block, unit); }, helpers);
}

}  // namespace

TConversionEnding ConvertLines(const TDirectionProfile& profile, const TControlTable& table,
                               TPointListReader& reader, TResultWriter& writer, IUserDialogs& dialogs,
                               unsigned threads, TListKind form) {
    const std::uint64_t inputSize = reader.File().Size();
    // Every point converted has passed the box, whose coordinates the kernel's own
    // square root takes, so only the table decides.
    TConversionContext run{profile, table, reader.File().Path(), PrepareKernel(table, {})};
    TConversionThreads helpers((threads == 0 ? AllCoresThreadCount() : threads) - 1);
    // The blocks take turns: one converted and not yet written, one being converted, one
    // being read. A block's conversion is begun as soon as it is read, so that the helpers
    // go on to it from the one before without waiting. The conversions are declared after
    // the blocks, so that they end before the blocks they work on are gone.
    std::array<TBlock, 3> blocks;
    TBlock* written = &blocks[0];
    TBlock* current = &blocks[1];
    TBlock* next = &blocks[2];
    std::array<std::optional<TUnitWork>, 2> works;
    std::optional<TUnitWork>* converting = &works[0];  // current's
    std::optional<TUnitWork>* queued = &works[1];      // next's, once it is read
    ReadBlock(profile, reader, kFirstBlockPoints, kBlockTextBytes, nullptr, nullptr, *current);
    TConversionEnding ending;
    if (form == TListKind::Spreadsheet) {
        ending.Spreadsheet = FindSpreadsheetForm(FirstLines(*current), reader.FirstLineEndedWithCrLf());
        run.Spreadsheet = &*ending.Spreadsheet;
    }
    BeginConversion(run, *current, helpers, *converting);
    // Of a pipe, whose rest is unknown, reading stops as soon as every unit of the block
    // before is taken, so that the result follows the input. Of a file it reads on to the
    // block's size: there stopping early gained nothing on an idle machine and, beside two
    // busy processes per processor, made a run take 2.6 times as long, its helpers out of
    // work each time the run's thread waited its turn for a processor.
    std::function<bool()> stopEarly;
    if (inputSize == 0) stopEarly = [&converting] { return (*converting)->AllUnitsTaken(); };
    for (;;) {
        // Asked once a block, between its reading, converting and writing.
        ThrowIfRunStopped();
        ending.PointsConverted += WriteBlock(run, *written, writer);
        written->GiveBackLongText();
        if (!current->ReadEnded()) {
            ReadBlock(profile, reader, kLargestBlockPoints, NextBlockTextBytes(*current), stopEarly,
                      &current->StopFound, *next);
            // A block after a line that ends the run is never written.
            if (!current->StopFound.load(std::memory_order_relaxed)) BeginConversion(run, *next, helpers, *queued);
        }
        (*converting)->Finish();
        converting->reset();
        ThrowIfRunStopped();
        FindEnding(*current);
        if (current->EndsRun) {
            queued->reset();
            ending.PointsConverted += WriteBlock(run, *current, writer);
            if (current->Failure) std::rethrow_exception(current->Failure);
            if (current->Refusal) {
                ending.Refusal = std::move(current->Refusal->Message);
                ending.RefusalDetail = std::move(current->Refusal->Detail);
            }
            ending.LoneCarriageReturns = reader.LoneCarriageReturns();
            return ending;
        }
        dialogs.ShowProgress(reader.BytesConsumed(), inputSize);
        std::swap(converting, queued);
        TBlock* const free = written;
        written = current;
        current = next;
        next = free;
    }
}

}  // namespace transformacja
