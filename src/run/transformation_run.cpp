#include "run/transformation_run.h"

#include <memory>
#include <optional>
#include <string_view>

#include "files/control_file.h"
#include "files/paths.h"
#include "files/point_list_reader.h"
#include "files/result_writer.h"
#include "run/block_pipeline.h"
#include "transformation/point_transformation.h"

namespace transformacja {

namespace {

struct TEnding {
    std::string Message;
    TRunOutcome Outcome;
};

TEnding Refusal(std::string_view message) { return {std::string(message), TRunOutcome::Refused}; }

// Every step of the run up to its closing message, one a line; every file it opens is
// closed when it returns or raises.
TEnding ConvertChosenFile(const TDirectionProfile& profile, const std::string& baseDir,
                          IUserDialogs& dialogs, unsigned threads) {
    if (!ControlFileExists(baseDir, profile)) return Refusal(profile.Texts.MsgNoControlFile);
    TSystemFile controlFile = OpenControlFile(baseDir, profile);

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

TRunOutcome RunTransformation(const TDirectionProfile& profile, const std::string& baseDir,
                              IUserDialogs& dialogs, unsigned threads) {
    TEnding ending = ConvertChosenFile(profile, baseDir, dialogs, threads);
    dialogs.ShowMessageBox(ending.Message);
    return ending.Outcome;
}

}  // namespace transformacja
