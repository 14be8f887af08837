#include "run/transformation_run.h"

#include <sys/stat.h>

#include <exception>
#include <future>
#include <memory>
#include <string_view>
#include <vector>

#include "files/control_file.h"
#include "files/point_line.h"
#include "files/point_list_reader.h"
#include "files/result_line.h"
#include "files/result_writer.h"
#include "transformation/batch_kernel.h"
#include "transformation/point_transformation.h"

namespace transformacja {

namespace {

// Points converted together: enough to keep every core busy, few enough that memory
// stays small whatever the size of the input.
constexpr std::size_t kBlockPoints = 8192;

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
    bool InputEnded = false;

    bool IsLast() const { return Refusal.has_value() || InputEnded; }
};

// Reads, parses and checks lines into block until it is full, the input ends or a line
// fails.
void ReadBlock(const TDirectionProfile& profile, TPointListReader& reader, TBlock& block) {
    block.Lines.clear();
    block.Source.clear();
    block.Refusal.reset();
    std::string line;
    while (block.Lines.size() < kBlockPoints) {
        if (!reader.ReadLine(line)) {
            block.InputEnded = true;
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

void ConvertBlock(const TDirectionProfile& profile, const TControlTable& table, TBlock& block,
                  unsigned threads) {
    block.Target.resize(block.Source.size());
    TransformPoints(profile.Params, table, block.Source, block.Target, threads);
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
// to the first line that fails; returns that line's message. While one block is being
// converted, the next is read and parsed; what reaches the result, and when a failure
// is raised, is what a line-by-line conversion gives.
std::optional<std::string> ConvertLines(const TDirectionProfile& profile, const TControlTable& table,
                                        TPointListReader& reader, TResultWriter& writer,
                                        IUserDialogs& dialogs, unsigned threads) {
    const std::uint64_t inputSize = FileSize(reader.File());
    TBlock current, next;
    ReadBlock(profile, reader, current);
    for (;;) {
        if (current.IsLast() || threads == 1) {
            ConvertBlock(profile, table, current, threads);
            WriteBlock(profile, current, writer);
            if (current.IsLast()) return current.Refusal;
            ReadBlock(profile, reader, next);
        } else {
            std::future<void> converting = std::async(std::launch::async, [&] {
                ConvertBlock(profile, table, current, threads);
            });
            std::exception_ptr readFailure;
            try {
                ReadBlock(profile, reader, next);
            } catch (...) {
                readFailure = std::current_exception();
            }
            converting.get();
            WriteBlock(profile, current, writer);
            if (readFailure) std::rethrow_exception(readFailure);
        }
        dialogs.ShowProgress(reader.BytesConsumed(), inputSize);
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
