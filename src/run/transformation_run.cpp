#include "run/transformation_run.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "check/control_classification.h"
#include "check/sample_control_files.h"
#include "files/control_file.h"
#include "files/point_list_reader.h"
#include "files/result_writer.h"
#include "platform/paths.h"
#include "platform/run_stop.h"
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

// Refuses control data that the check calls unusable (status 2 of sprawdz), by the
// check's own classification of the records loaded: "Invalid numeric input", with the
// finding and its record for the detail. A file the check calls sound, or worth a look,
// converts.
void RefuseUnusableControlData(const TDirectionProfile& profile, const TControlTable& table,
                               const std::string& path) {
    std::vector<TControlRecord> records(table.Count);
    for (std::size_t i = 0; i < table.Count; ++i) records[i] = {table.X[i], table.Y[i], table.DX[i], table.DY[i]};
    const std::optional<TUnusableFinding> finding = UnusableFinding(ClassifyRecords(profile, records), records);
    if (!finding) return;
    TFileError unusable(InvalidNumericInputCode, path);
    unusable.Locate(TFileRole::Control, TFileStep::Read);
    unusable.SetReason(UnusableFindingText(profile, *finding) + "; sprawdź pliki sterujące: transformacja-cli sprawdz");
    throw unusable;
}

std::unique_ptr<TControlTable> LoadedControlTable(const TDirectionProfile& profile, TSystemFile& controlFile) {
    auto table = std::make_unique<TControlTable>();
    LoadControlTable(controlFile, *table);
    LocateFailure(TFileRole::Control, TFileStep::Close, [&controlFile] { controlFile.Close(); });
    RefuseUnusableControlData(profile, *table, controlFile.Path());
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
            ConvertedDetail(resultPath, conversion.PointsConverted, conversion.Spreadsheet,
                            conversion.LoneCarriageReturns)};
}

// Ends the conversion of reader's list: a list changed while it was read (by a program
// that takes no lock) is no list at all; the result of a refused file run is dropped,
// so that its name keeps what it held; the rest is written whole under its name.
void EndConversion(TPointListReader& reader, TResultWriter& writer, const TConversionEnding& conversion,
                   bool keepRefusedLines) {
    reader.RefuseIfChanged();
    if (!conversion.Refusal || keepRefusedLines) writer.Close();
    reader.Close();
}

// A standard stream, whose failure to be had is a stream closed (`<&-`, `>&-`).
template <typename Open>
TSystemFile StandardStream(TFileRole role, Open open) {
    try {
        return open();
    } catch (TFileError& e) {
        e.Locate(role, TFileStep::Open);
        e.SetReason(role == TFileRole::Input ? "standardowe wejście jest zamknięte"
                                             : "standardowe wyjście jest zamknięte");
        throw;
    }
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
// stopped is set to the ending of a stop, as soon as the result's name is known.
TEnding ConvertChosenFile(const TDirectionProfile& profile, const std::string& baseDir,
                          IUserDialogs& dialogs, unsigned threads, TListKind form, TEnding& stopped) {
    if (!ControlFileExists(baseDir, profile))
        return Refusal(profile.Texts.MsgNoControlFile, NoControlFileDetail(profile, baseDir));
    TSystemFile controlFile = OpenControlFile(baseDir, profile);

    std::optional<std::string> chosen = dialogs.ChooseInputFile();
    if (!chosen) return Refusal(profile.Texts.MsgCancelled);
    dialogs.ShowMessageBox(*chosen);

    // The input is opened before its name is checked, so that one that cannot be opened
    // is a file failure whatever its name; but opening a FIFO waits for a writer.
    const std::string resultName = ListResultFileName(profile, form);
    stopped = {"Przerwano; " + resultName + " bez zmian", TRunOutcome::Stopped,
               StoppedDetail(DirectoryPart(*chosen) + resultName)};
    const bool ownResult = FileNamePart(*chosen) == resultName;
    if (ownResult && IsFifo(*chosen))
        return Refusal(profile.Texts.MsgPickSourceFile, OwnResultChosenDetail(*chosen));
    TPointListReader reader(*chosen);
    if (ownResult) return Refusal(profile.Texts.MsgPickSourceFile, OwnResultChosenDetail(*chosen));

    const std::string resultPath = DirectoryPart(*chosen) + resultName;
    TResultWriter writer(OpenResultFile(resultPath, KeptFiles(profile, baseDir, reader.File(), controlFile)));

    std::unique_ptr<TControlTable> table = LoadedControlTable(profile, controlFile);

    TConversionEnding conversion = ConvertLines(profile, *table, reader, writer, dialogs, threads, form);
    EndConversion(reader, writer, conversion, false);
    return Converted(profile, std::move(conversion), resultPath, *table);
}

// The same steps on the standard streams: nothing to choose, no result name to check.
TEnding ConvertStandardInput(const TDirectionProfile& profile, const std::string& baseDir,
                             IUserDialogs& dialogs, unsigned threads, TListKind form, TEnding& stopped) {
    // What a filter has written before the stop is the stream's already.
    stopped = {"Przerwano", TRunOutcome::Stopped, StoppedStreamDetail()};
    if (!ControlFileExists(baseDir, profile))
        return Refusal(profile.Texts.MsgNoControlFile, NoControlFileDetail(profile, baseDir));
    TSystemFile controlFile = OpenControlFile(baseDir, profile);

    TPointListReader reader(StandardStream(TFileRole::Input, TSystemFile::StandardInput));
    const TKeptFiles kept = KeptFiles(profile, baseDir, reader.File(), controlFile);
    TResultWriter writer(OpenResultStream(StandardStream(TFileRole::Result, TSystemFile::StandardOutput), kept));

    std::unique_ptr<TControlTable> table = LoadedControlTable(profile, controlFile);

    // A filter's lines before a refused one are the stream's already.
    TConversionEnding conversion = ConvertLines(profile, *table, reader, writer, dialogs, threads, form);
    EndConversion(reader, writer, conversion, true);
    return Converted(profile, std::move(conversion), writer.Path(), *table);
}

TRunOutcome ShowEnding(IUserDialogs& dialogs, const TEnding& ending) {
    dialogs.ShowClosingBox(ending.Message, ending.Detail);
    return ending.Outcome;
}

// The ending of convert, or of a stop, once every file it opened is closed.
template <typename Convert>
TEnding EndingOrStop(const TDirectionProfile& profile, TListKind form, Convert convert) {
    const std::string resultName = ListResultFileName(profile, form);
    TEnding stopped{"Przerwano; " + resultName + " bez zmian", TRunOutcome::Stopped, StoppedDetail(resultName)};
    try {
        return convert(stopped);
    } catch (const TRunStopped&) {
        return stopped;
    }
}

}  // namespace

TRunOutcome RunTransformation(const TDirectionProfile& profile, const std::string& baseDir,
                              IUserDialogs& dialogs, unsigned threads, TListKind form) {
    return ShowEnding(dialogs, EndingOrStop(profile, form, [&](TEnding& stopped) {
                          return ConvertChosenFile(profile, baseDir, dialogs, threads, form, stopped);
                      }));
}

TRunOutcome RunFilter(const TDirectionProfile& profile, const std::string& baseDir, IUserDialogs& dialogs,
                      unsigned threads, TListKind form) {
    return ShowEnding(dialogs, EndingOrStop(profile, form, [&](TEnding& stopped) {
                          return ConvertStandardInput(profile, baseDir, dialogs, threads, form, stopped);
                      }));
}

}  // namespace transformacja
