/*
 * Builds a short text of the program's version, the control-file folder and one line for each of
 * the two control files, and shows it in a box. ShowAboutBox has the check and the text made on a
 * background thread while a local event loop keeps the window painting. The finished text comes
 * back through that loop, which then ends, and only after that does the box open.
 */
#include "transformacja/about_box.h"

#include <QApplication>
#include <QEventLoop>

#include "check/sample_control_files.h"
#include "transformacja/background_task.h"
#include "transformacja/message_text.h"
#include "transformacja/window_dialogs.h"
#include "transformacja_version.h"

namespace transformacja {

namespace {

// The digits an office reads out: enough to tell any two files apart.
constexpr std::size_t kDigestDigitsShown = 16;

// The check's verdict of one file, in words of the file.
std::string FileVerdictWords(const TFileCheck& file) {
    // A missing file and a sample are settled before the verdict, so a sample gets its notice
    // whatever FileVerdict would say of it.
    if (file.State == TFileState::Missing) return "brak pliku";
    if (file.IsSample) return std::string(SampleNotice);
    switch (FileVerdict(file)) {
        case TCheckVerdict::Sound:
            return "w porządku";
        case TCheckVerdict::NeedsLook:
            return "wymaga sprawdzenia";
        case TCheckVerdict::Unusable:
            break;
    }
    return "nie nadaje się do użycia";
}

std::string FileLine(const TFileCheck& file) {
    std::string line(file.Profile->ControlFileName);
    line += ": ";
    // A file without a digest gets the verdict alone, as in "dost65.bin: brak pliku".
    if (!file.Sha256.empty()) line += "SHA-256 " + file.Sha256.substr(0, kDigestDigitsShown) + "…, ";
    return line + FileVerdictWords(file);
}

}  // namespace

std::string AboutText(const TControlCheck& check) {
    std::string text = "transformacja " TRANSFORMACJA_VERSION "\n";
    text += "Pliki sterujące z folderu: " + (check.BaseDir.empty() ? std::string("(nieznany)") : check.BaseDir) + "\n";
    text += FileLine(check.File1965) + "\n";
    text += FileLine(check.File2000);
    return text;
}

void ShowAboutBox(QWidget* owner, const std::string& baseDir) {
    // The check takes a moment; the window repaints meanwhile, and takes no clicks.
    std::string text;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop waiting;
    TBackgroundTask task;
    task.Start(&waiting, [baseDir] { return AboutText(CheckControlFiles(baseDir, 0)); },
               [&](std::string about) {
                   text = std::move(about);
                   waiting.quit();
               });
    // The result is queued to this loop's object, so it cannot arrive before exec runs, and the
    // quit it brings cannot be missed.
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    task.Wait();
    QApplication::restoreOverrideCursor();
    ShowBox(owner, DecodeMessageText(text), TBoxIcon::None);
}

}  // namespace transformacja
