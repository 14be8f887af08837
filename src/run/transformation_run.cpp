#include "run/transformation_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

#include "files/control_file.h"
#include "files/file_error.h"
#include "files/point_line.h"
#include "files/point_list_reader.h"
#include "files/result_line.h"
#include "files/result_writer.h"
#include "transformation/batch_kernel.h"
#include "transformation/point_transformation.h"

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

struct TEnding {
    std::string Message;
    TRunOutcome Outcome;
};

TEnding Refusal(std::string_view message) { return {std::string(message), TRunOutcome::Refused}; }

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/' || c == ':';
#else
    return c == '/';
#endif
}

std::size_t FileNameStart(const std::string& path) {
    std::size_t i = path.size();
    while (i > 0 && !IsSeparator(path[i - 1])) --i;
    return i;
}

std::uint64_t FileSize(const TPosixFile& file) {
    struct stat info {};
    return ::fstat(file.Descriptor(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// The message that ends the run at this line, if any.
std::optional<std::string> LineRefusal(const TDirectionProfile& profile, const TParseResult& parsed) {
    const TPointLine* line = std::get_if<TPointLine>(&parsed);
    if (line == nullptr) return std::string(profile.Texts.MsgBadNumber);
    if (!PassesSystemTest(profile, line->Y)) return std::string(profile.Texts.MsgWrongSystem);
    if (!InBox(profile, line->X, line->Y))
        return std::string(profile.Texts.MsgOutsideCounty) + line->NumberText;
    return std::nullopt;
}

// One block of accepted lines, their points and their images, and how the block ended.
struct TBlock {
    std::vector<TPointLine> Lines;
    std::vector<TPlanePoint> Source;
    std::vector<TPlanePoint> Target;
    std::optional<std::string> Refusal;  // the message of the line that ended the run
    std::exception_ptr ReadFailure;      // the failure that stopped reading, if any
    bool InputEnded = false;

    bool IsLast() const { return Refusal.has_value() || ReadFailure || InputEnded; }
};

// Reads, parses and checks lines into block until it holds capacity lines, the input
// ends, a line fails or reading fails; or, once it holds the first block's size, as soon
// as the conversion running beside it, if any, has no points left to hand out. A read
// failure is kept in the block, behind the lines read before it, which are still
// converted and written before it is raised.
void ReadBlock(const TDirectionProfile& profile, TPointListReader& reader, std::size_t capacity,
               const TPointConversion* running, TBlock& block) {
    block.Lines.clear();
    block.Source.clear();
    block.Refusal.reset();
    block.ReadFailure = nullptr;
    block.InputEnded = false;
    std::string line;
    while (block.Lines.size() < capacity) {
        if (running != nullptr && block.Lines.size() >= kFirstBlockPoints && running->AllPointsTaken()) return;
        try {
            if (!reader.ReadLine(line)) {
                block.InputEnded = true;
                return;
            }
        } catch (const TFileError&) {
            block.ReadFailure = std::current_exception();
            return;
        }
        TParseResult parsed = ParsePointLine(line);
        block.Refusal = LineRefusal(profile, parsed);
        if (block.Refusal) return;
        TPointLine& accepted = std::get<TPointLine>(parsed);
        block.Source.push_back({accepted.X, accepted.Y});
        block.Lines.push_back(std::move(accepted));
    }
}

// Half the lines the rest of the input is likely to hold, within the block sizes.
std::size_t NextBlockCapacity(std::uint64_t bytesRead, std::uint64_t inputSize, std::uint64_t linesRead) {
    if (linesRead == 0 || bytesRead == 0 || bytesRead >= inputSize) return kFirstBlockPoints;
    const double bytesPerLine = static_cast<double>(bytesRead) / static_cast<double>(linesRead);
    const double halfLinesLeft = static_cast<double>(inputSize - bytesRead) / bytesPerLine / 2;
    return static_cast<std::size_t>(std::clamp(halfLinesLeft, static_cast<double>(kFirstBlockPoints),
                                               static_cast<double>(kLargestBlockPoints)));
}

void WriteBlock(const TDirectionProfile& profile, const TBlock& block, TResultWriter& writer) {
    std::string text;
    for (std::size_t k = 0; k < block.Lines.size(); ++k) {
        text.clear();
        AppendResultLine(text, profile, block.Lines[k], block.Target[k].X, block.Target[k].Y);
        writer.WriteLine(text);
    }
}

// Converts the input block by block and writes every accepted line in input order, up
// to the first line that fails; returns that line's message. While helper threads
// convert a block, this thread writes the block before it and reads the next one, then
// joins the conversion. What reaches the result, and when a failure is raised, is what
// a line-by-line conversion gives: a failure to write comes before any later line is
// read, and a failure to read comes after every line before it has been written.
std::optional<std::string> ConvertLines(const TDirectionProfile& profile, const TControlTable& table,
                                        TPointListReader& reader, TResultWriter& writer,
                                        IUserDialogs& dialogs, unsigned threads) {
    const std::uint64_t inputSize = FileSize(reader.File());
    TConversionThreads helpers((threads == 0 ? AllCoresThreadCount() : threads) - 1);
    TBlock written, current, next;  // written: converted, its lines not yet in the result
    ReadBlock(profile, reader, kFirstBlockPoints, nullptr, current);
    std::uint64_t linesRead = current.Lines.size();
    for (;;) {
        current.Target.resize(current.Source.size());
        {
            TPointConversion converting(profile.Params, table, current.Source, current.Target, helpers);
            WriteBlock(profile, written, writer);
            if (!current.IsLast())
                ReadBlock(profile, reader, NextBlockCapacity(reader.BytesConsumed(), inputSize, linesRead),
                          &converting, next);
            converting.Finish();
        }
        if (current.IsLast()) {
            WriteBlock(profile, current, writer);
            if (current.ReadFailure) std::rethrow_exception(current.ReadFailure);
            return current.Refusal;
        }
        linesRead += next.Lines.size();
        dialogs.ShowProgress(reader.BytesConsumed(), inputSize);
        std::swap(written, current);
        std::swap(current, next);
    }
}

// Every step of the run up to its closing message; every file it opens is closed
// when it returns or raises.
TEnding ConvertChosenFile(const TDirectionProfile& profile, const std::string& baseDir,
                          IUserDialogs& dialogs, unsigned threads) {
    if (!ControlFileExists(baseDir, profile)) return Refusal(profile.Texts.MsgNoControlFile);
    TPosixFile controlFile = OpenControlFile(baseDir, profile);

    std::optional<std::string> chosen = dialogs.ChooseInputFile();
    if (!chosen) return Refusal(profile.Texts.MsgCancelled);
    dialogs.ShowMessageBox(*chosen);

    TPointListReader reader(*chosen);
    if (FileNamePart(*chosen) == profile.ResultFileName) return Refusal(profile.Texts.MsgPickSourceFile);

    const std::string resultPath = DirectoryPart(*chosen) + std::string(profile.ResultFileName);
    TResultWriter writer(OpenResultFile(resultPath, reader.File()));

    auto table = std::make_unique<TControlTable>();
    LoadControlTable(controlFile, *table);
    controlFile.Close();

    std::optional<std::string> refusal = ConvertLines(profile, *table, reader, writer, dialogs, threads);
    writer.Close();
    reader.Close();
    if (refusal) return Refusal(*refusal);
    return {std::string(profile.Texts.MsgDone) + resultPath, TRunOutcome::Converted};
}

}  // namespace

std::string FileNamePart(const std::string& path) { return path.substr(FileNameStart(path)); }

std::string DirectoryPart(const std::string& path) { return path.substr(0, FileNameStart(path)); }

TRunOutcome RunTransformation(const TDirectionProfile& profile, const std::string& baseDir,
                              IUserDialogs& dialogs, unsigned threads) {
    TEnding ending = ConvertChosenFile(profile, baseDir, dialogs, threads);
    dialogs.ShowMessageBox(ending.Message);
    return ending.Outcome;
}

}  // namespace transformacja
