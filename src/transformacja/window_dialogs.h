#pragma once
// The window's dialogs: the run's message boxes and file dialog as real modal
// windows, and the error box of a file failure.

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "run/user_dialogs.h"

class QProgressDialog;
class QWidget;

namespace transformacja {

// The longest path the file dialog returns, in UTF-16 units; a longer choice is a
// cancellation, as the system dialogs of older desktops give.
inline constexpr qsizetype MaxChosenPathLength = 259;

enum class TBoxIcon { None, Critical };

// Shows text in a modal box over the whole application: the application name as
// caption, the text broken into lines at half the width of owner's screen, one "OK"
// button that Enter, Space and Esc all activate, the box centred on the screen.
// Returns when the box is closed. The box is a QDialog named "MessageBox"; its text
// label is named "MessageText", its icon label (only with an icon) "MessageIcon".
void ShowBox(QWidget* owner, const QString& text, TBoxIcon icon);

// The error box: text (the error-box text of a failure, bytes as the run's messages)
// in a box with a stop icon.
void ShowErrorBox(QWidget* owner, const std::string& text);

class TWindowDialogs : public IUserDialogs {
public:
    // owner is the window the boxes and dialogs belong to; it must outlive the object.
    explicit TWindowDialogs(QWidget* owner);

    // text decoded by DecodeMessageText, shown by ShowBox without an icon.
    void ShowMessageBox(const std::string& text) override;

    // A file dialog made afresh, so its file-name box starts empty: no caption of its
    // own, every file listed, one file, a typed name that does not exist is returned.
    // The path comes back in the file system's own bytes, native separators.
    std::optional<std::string> ChooseInputFile() override;

    // Keeps the window painting while a conversion runs; once it has run for the
    // progress delay, shows a modal progress box with how far the input has been read,
    // which also keeps the buttons from starting a second run.
    void ShowProgress(std::uint64_t bytesRead, std::uint64_t totalBytes) override;

    // Closes the progress box, if any; called when a run ends, however it ends.
    void FinishRun();

    // How long a conversion runs before its progress is shown; half a second unless
    // a test wants it otherwise.
    void SetProgressDelay(std::chrono::milliseconds delay) { progressDelay_ = delay; }

    ~TWindowDialogs() override;

private:
    QWidget* owner_;
    std::chrono::milliseconds progressDelay_{500};
    QElapsedTimer convertingFor_;  // since the last box was closed
    std::unique_ptr<QProgressDialog> progress_;
};

}  // namespace transformacja
