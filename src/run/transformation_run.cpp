#include "run/transformation_run.h"

#include <memory>
#include <optional>
#include <string_view>

#include "check/sample_control_files.h"
#include "files/control_file.h"
#include "files/point_list_reader.h"
#include "files/result_writer.h"
#include "platform/paths.h"
#include "run/block_pipeline.h"
#include "transformation/point_transformation.h"

namespace transformacja {

namespace {

struct TEnding {
    std::string Message;
    TRunOutcome Outcome;
    TEndingDetail Detail;
};

TEnding Refusal(std::string_view message, TEndingDetail detail = {}) {
    return {std::string(message), TRunOutcome::Refused, std::move(detail)};
}

std::unique_ptr<TControlTable> LoadedControlTable(TSystemFile& controlFile) {
    auto table = std::make_unique<TControlTable>();
    LoadControlTable(controlFile, *table);
    LocateFailure(TFileRole::Control, TFileStep::Close, [&controlFile] { controlFile.Close(); });
    return table;
}

// The files no result may be: the input, the run's control file, and the other
// direction's control file, which the office keeps beside it.
TKeptFiles KeptFiles(const TDirectionProfile& profile, const std::string& baseDir, const TSystemFile& input,
                     const TSystemFile& controlFile) {
    const TDirectionProfile& other =
        &profile == &Profile1965To2000() ? Profile2000To1965() : Profile1965To2000();
    return {input, controlFile, ControlFilePath(baseDir, other)};
}

// The converted list's ending: its refusal, or the result message.
TEnding ConvertedEnding(const TDirectionProfile& profile, TConversionEnding conversion, const std::string& resultPath) {
    if (conversion.Refusal) return Refusal(*conversion.Refusal, std::move(conversion.RefusalDetail));
    return {std::string(profile.Texts.MsgDone) + resultPath, TRunOutcome::Converted,
            ConvertedDetail(resultPath, conversion.PointsConverted, conversion.Spreadsheet)};
}

// The same, saying so when the table is a sample's, which no office should convert with.
TEnding Converted(const TDirectionProfile& profile, TConversionEnding conversion, const std::string& resultPath,
                  const TControlTable& table) {
    TEnding ending = ConvertedEnding(profile, std::move(conversion), resultPath);
    if (IsSampleControlTable(table)) AddSampleNotice(ending.Detail);
    return ending;
}

// Every step of the run up to its closing message, one a line; every file it opens is
// closed when it returns or raises.
TEnding ConvertChosenFile(const TDirectionProfile& profile, const std::string& baseDir,
                          IUserDialogs& dialogs, unsigned threads, TListKind form) {
    if (!ControlFileExists(baseDir, profile))
        return Refusal(profile.Texts.MsgNoControlFile, NoControlFileDetail(profile, baseDir));
    TSystemFile controlFile = OpenControlFile(baseDir, profile);

    std::optional<std::string> chosen = dialogs.ChooseInputFile();
    if (!chosen) return Refusal(profile.Texts.MsgCancelled);
    dialogs.ShowMessageBox(*chosen);

    // The input is opened before its name is checked, so that one that cannot be opened
    // is a file failure whatever its name; but opening a FIFO waits for a writer.
    const std::string resultName = ListResultFileName(profile, form);
    const bool ownResult = FileNamePart(*chosen) == resultName;
    if (ownResult && IsFifo(*chosen))
        return Refusal(profile.Texts.MsgPickSourceFile, OwnResultChosenDetail(*chosen));
    TPointListReader reader(*chosen);
    if (ownResult) return Refusal(profile.Texts.MsgPickSourceFile, OwnResultChosenDetail(*chosen));

    const std::string resultPath = DirectoryPart(*chosen) + resultName;
    TResultWriter writer(OpenResultFile(resultPath, KeptFiles(profile, baseDir, reader.File(), controlFile)));

    std::unique_ptr<TControlTable> table = LoadedControlTable(controlFile);

    TConversionEnding conversion = ConvertLines(profile, *table, reader, writer, dialogs, threads, form);
    writer.Close();
    reader.Close();
    return Converted(profile, std::move(conversion), resultPath, *table);
}

// The same steps on the standard streams: nothing to choose, no result name to check.
TEnding ConvertStandardInput(const TDirectionProfile& profile, const std::string& baseDir,
                             IUserDialogs& dialogs, unsigned threads, TListKind form) {
    if (!ControlFileExists(baseDir, profile))
        return Refusal(profile.Texts.MsgNoControlFile, NoControlFileDetail(profile, baseDir));
    TSystemFile controlFile = OpenControlFile(baseDir, profile);

    TPointListReader reader(LocateFailure(TFileRole::Input, TFileStep::Open, TSystemFile::StandardInput));
    TResultWriter writer(OpenResultStream(KeptFiles(profile, baseDir, reader.File(), controlFile)));

    std::unique_ptr<TControlTable> table = LoadedControlTable(controlFile);

    TConversionEnding conversion = ConvertLines(profile, *table, reader, writer, dialogs, threads, form);
    writer.Close();
    reader.Close();
    return Converted(profile, std::move(conversion), writer.Path(), *table);
}

TRunOutcome ShowEnding(IUserDialogs& dialogs, const TEnding& ending) {
    dialogs.ShowClosingBox(ending.Message, ending.Detail);
    return ending.Outcome;
}

}  // namespace

TRunOutcome RunTransformation(const TDirectionProfile& profile, const std::string& baseDir,
                              IUserDialogs& dialogs, unsigned threads, TListKind form) {
    return ShowEnding(dialogs, ConvertChosenFile(profile, baseDir, dialogs, threads, form));
}

TRunOutcome RunFilter(const TDirectionProfile& profile, const std::string& baseDir, IUserDialogs& dialogs,
                      unsigned threads, TListKind form) {
    return ShowEnding(dialogs, ConvertStandardInput(profile, baseDir, dialogs, threads, form));
}

}  // namespace transformacja
