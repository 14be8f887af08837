#pragma once
// The window's dialogs: the run's message boxes and file dialog as real modal
// windows, and the error box of a file failure.

#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "run/ending_detail.h"
#include "run/user_dialogs.h"

class QProgressDialog;
class QUrl;
class QWidget;

namespace transformacja {

enum class TBoxIcon { None, Critical };

// Shows text in a modal box over the whole application: the application name as
// caption, the text broken into lines at half the width of owner's screen, beneath it
// the informative text, if any, smaller and broken the same way, one "OK" button that
// Enter, Space and Esc all activate, the box centred on the screen. Returns when the
// box is closed. The box is a QDialog named "MessageBox"; its text label is named
// "MessageText", its informative label (only with such a text) "MessageDetail", its
// icon label (only with an icon) "MessageIcon".
void ShowBox(QWidget* owner, const QString& text, TBoxIcon icon, const QString& informative = {});

// The informative text of a box for the run's detail: "Wiersz 17: pole x „55x0000.00”
// nie jest liczbą", "/dane/dost65.bin: brak pliku sterującego", or the detail alone
// ("Przeliczono 12 punktów") where boxText already names its file. Empty for none.
QString InformativeText(const std::string& boxText, const TEndingDetail& detail);

// The error box: text (the error-box text of a failure, bytes as the run's messages)
// in a box with a stop icon, and beneath it which file failed in which step.
void ShowErrorBox(QWidget* owner, const std::string& text, const TEndingDetail& detail = {});

// The path the run is handed for a file the user chose in the dialog or dropped on a
// button: native separators, in the file system's own bytes, whatever its length (one
// longer than the system opens fails there as "Invalid filename", saying so). Nothing
// for an empty path.
std::optional<std::string> ChosenPath(const QString& path);

// The same for a local file dropped on a button, given by its URL, and nothing for a
// folder. Where file names are
// bytes (not Windows), the URL's own bytes, so that a name that is not UTF-8 (from an
// older Polish program, say) arrives whole rather than decoded to replacement marks.
std::optional<std::string> DroppedPath(const QUrl& url);

// The folder the file dialog starts in when it remembers none: currentDir, unless it is
// where the installed control files live, among which no office keeps its lists: one of
// installFolders (the package's folder of control files, the program's own folder on
// Windows), or a folder whose entries (names, without . and ..) are control files and
// nothing else. Then homeDir. Paths compare as cleaned, without regard to case on
// Windows; hand them in canonical form.
QString FirstDialogFolder(const QString& currentDir, const QStringList& entries,
                          const QStringList& installFolders, const QString& homeDir);

// The user's own folder for lists: Documents on Windows, the home folder elsewhere.
QString UserListsFolder();

// A modal save dialog captioned title (the system's own on Windows, Qt's elsewhere)
// offering name in the user's folder for lists, with the file types of filter ("Mapa
// SVG (*.svg);;..."); asks before a file is replaced. The chosen path, or empty for a
// cancellation.
QString ChooseSavePath(QWidget* owner, const QString& title, const QString& name, const QString& filter);

// Keeps window (a dialog, a box) inside the work area of its screen from when it is
// shown on: no larger than the area with its frame, and moved into it.
void KeepInsideScreen(QWidget& window);

class TWindowDialogs : public IUserDialogs {
public:
    // owner is the window the boxes and dialogs belong to; it must outlive the object.
    explicit TWindowDialogs(QWidget* owner);

    // text decoded by DecodeMessageText, shown by ShowBox without an icon.
    void ShowMessageBox(const std::string& text) override;

    // The same box with the detail as its informative text.
    void ShowClosingBox(const std::string& text, const TEndingDetail& detail) override;

    // A file dialog made afresh, so its file-name box starts empty (the system's own on
    // Windows, Qt's elsewhere): no caption of its own, every file listed, one file, a
    // typed name that does not exist is returned.
    // It starts in the folder of the last file chosen (kept in the desktop's settings
    // across program starts, see LastFolderKey), or the first time or when that folder
    // is gone where FirstDialogFolder says for the current directory. The path comes
    // back as ChosenPath gives it.
    // With a dropped file waiting, that file is the choice and no dialog is shown.
    std::optional<std::string> ChooseInputFile() override;

    // The file dropped on a button, to be the choice of the next run; nothing forgets it.
    // path is as DroppedPath gives it.
    void SetDroppedFile(std::optional<std::string> path) { dropped_ = std::move(path); }

    // How far the input has been read, for the progress box.
    void ShowProgress(std::uint64_t bytesRead, std::uint64_t totalBytes) override;

    // A run (on a thread of its own) has begun: once it has gone on for the progress
    // delay since it began or since its last box or dialog was closed, whatever it waits
    // on, a modal progress box shows how far the input has been read, which also keeps
    // the buttons from starting a second run. Its button "Anuluj" (and Esc, and its
    // close button) asks the run to stop (RequestRunStop).
    void BeginRun();

    // Closes the progress box, if any; called when a run ends, however it ends.
    void FinishRun();

    // How long a run goes on before its progress is shown; half a second unless a test
    // wants it otherwise.
    void SetProgressDelay(std::chrono::milliseconds delay) { progressDelay_ = delay; }

    ~TWindowDialogs() override;

private:
    // The file dialog's choice, as Qt gives it.
    std::optional<QString> ChooseInDialog();

    // Around each box and dialog of a run: no progress box over it, and the delay
    // counted afresh once it is closed.
    void PauseProgress();
    void ResumeProgress();
    void ShowProgressBox();

    QWidget* owner_;
    std::chrono::milliseconds progressDelay_{500};
    QTimer progressDue_;  // the progress delay, while a run goes on without a box
    bool running_ = false;
    std::uint64_t bytesRead_ = 0, totalBytes_ = 0;  // as the run said last
    std::unique_ptr<QProgressDialog> progress_;
    std::optional<std::string> dropped_;
};

// The settings where the window keeps what it remembers between program starts.
inline constexpr const char* SettingsOrganization = "transformacja";
inline constexpr const char* SettingsApplication = "transformacja";
// The folder of the last file chosen, where the next file dialog starts.
inline constexpr const char* LastFolderKey = "FileDialog/LastFolder";

}  // namespace transformacja
