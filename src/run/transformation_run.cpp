#include "run/transformation_run.h"

#include <sys/stat.h>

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

// Reads, parses and checks lines into block until it is full, the input ends or a line
// fails; returns the failing line's message. inputEnded tells the second case.
std::optional<std::string> ReadBlock(const TDirectionProfile& profile, TPointListReader& reader,
                                     std::vector<TPointLine>& block, bool& inputEnded) {
    block.clear();
    std::string line;
    while (block.size() < kBlockPoints) {
        if (!reader.ReadLine(line)) {
            inputEnded = true;
            return std::nullopt;
        }
        TParseResult parsed = ParsePointLine(line);
        if (std::optional<std::string> refusal = LineRefusal(profile, parsed)) return refusal;
        block.push_back(std::move(std::get<TPointLine>(parsed)));
    }
    return std::nullopt;
}

// The buffers of one block's conversion, kept from block to block.
struct TBlockWork {
    std::vector<TPointLine> Lines;
    std::vector<TPlanePoint> Source;
    std::vector<TPlanePoint> Target;
    std::string Text;
};

void ConvertAndWriteBlock(const TDirectionProfile& profile, const TControlTable& table,
                          TBlockWork& work, unsigned threads, TResultWriter& writer) {
    work.Source.clear();
    for (const TPointLine& line : work.Lines) work.Source.push_back({line.X, line.Y});
    work.Target.resize(work.Source.size());
    TransformPoints(profile.Params, table, work.Source, work.Target, threads);
    for (std::size_t k = 0; k < work.Lines.size(); ++k) {
        work.Text.clear();
        AppendResultLine(work.Text, profile, work.Lines[k], work.Target[k].X, work.Target[k].Y);
        writer.WriteLine(work.Text);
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

    const std::uint64_t inputSize = FileSize(reader.File());
    TBlockWork work;
    work.Lines.reserve(kBlockPoints);
    for (;;) {
        bool inputEnded = false;
        std::optional<std::string> refusal = ReadBlock(profile, reader, work.Lines, inputEnded);
        ConvertAndWriteBlock(profile, *table, work, threads, writer);
        if (refusal) {
            writer.Close();
            return Refusal(*refusal);
        }
        if (inputEnded) break;
        dialogs.ShowProgress(reader.BytesConsumed(), inputSize);
    }
    writer.Close();
    reader.Close();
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
