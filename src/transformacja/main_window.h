#pragma once
// The program's one window: a menu bar above the client area, which holds what the
// tool does, the emblem and one button per direction at their fixed places.

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

#include "files/spreadsheet_line.h"
#include "transformacja/background_task.h"
#include "transformacja/window_dialogs.h"
#include "transformation/direction_profile.h"

class QAction;
class QLabel;
class QMenuBar;
class QPushButton;

namespace transformacja {

class TCheckWindow;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the window at its fixed layout and runs FormCreate. The caption is fixed;
    // the boxes take the application name as theirs.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The menu bar: "Narzędzia" holds the conversions of spreadsheet (CSV) lists, one
    // entry a direction, and the check of the control files; "Pomoc" the program's
    // particulars.
    QMenuBar* MenuBar1;
    // The area of the fixed layout, 693 x 478, beneath the menu bar.
    QWidget* ClientArea;
    QLabel* Label13;
    QLabel* Label14;
    QLabel* Label1;
    QPushButton* Button1;
    QPushButton* Button3;
    QLabel* Image1;
    QLabel* Label2;
    // One line under the menu bar, shown while either control file of BaseDir is a
    // sample (check/sample_control_files.h).
    QLabel* SampleNotice;
    QAction* SpreadsheetAction1965To2000;
    QAction* SpreadsheetAction2000To1965;
    QAction* CheckAction;  // Narzędzia > Sprawdź pliki sterujące…
    QAction* AboutAction;  // Pomoc > O programie (F1)

    // The current directory when the window was created, as the system reports it;
    // the runs look for the control files there. Empty when the system cannot tell,
    // and then both buttons answer that their control file does not exist.
    const std::string& BaseDir() const { return baseDir_; }

    // The window's dialogs, for tests that tune how soon progress is shown.
    TWindowDialogs& Dialogs() { return dialogs_; }

    // Whether the sample notice is up to date with the files of BaseDir: false while
    // they are being looked at.
    bool SampleNoticeKnown() const { return sampleNoticeKnown_; }

public slots:
    void Button1Click();
    void Button3Click();
    // Opens the check of BaseDir's control files in a window of its own.
    void CheckControlFilesClick();
    // "O programie": the version and the control files in use.
    void AboutClick();
    // Looks again whether BaseDir holds a sample, off the window's thread.
    void RefreshSampleNotice();

protected:
    // A local file dragged onto a button runs that button's direction on it, exactly as
    // if it had been chosen in the file dialog; several files, a folder or anything that
    // is not a local file are refused while still being dragged, as is a drag that only
    // offers to move the file, and any drag while a run is going on.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Keeps the minimum size where the system is not asked for it: under Wine a window
    // manager shrinks the window's X11 window, Windows' own rules keep the window at its
    // minimum, and the X11 window stays smaller, hiding Button3 and the texts. A size
    // proposed below the minimum is answered by setting the window's size again.
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

    // Fits the minimum to the screen once the frame is known.
    void showEvent(QShowEvent* event) override;

    // The window's close during a run asks the run to stop, as the progress box's
    // Anuluj does; the window stays, to show how the run ended.
    void closeEvent(QCloseEvent* event) override;

private:
    // Captures BaseDir; run once, when the window is created.
    void FormCreate();

    // The menu bar and its entries, one line an entry.
    QMenuBar* BuildMenuBar();

    // The one place a run is started, on a thread of its own while the window goes on
    // with its events; returns once the run has ended. A failure that escapes it is
    // shown in the error box here, so that no exception reaches Qt's event loop. dropped: a file dropped on
    // the button, the run's choice instead of the file dialog's; kind: how the list is
    // written.
    void Run(const TDirectionProfile& profile, std::optional<std::string> dropped = std::nullopt,
             TListKind kind = TListKind::PointList);

    // The designed client size is the window's least, since its layout is fixed and a
    // smaller window would clip Button3 and the texts; but never more than the screen
    // holds (a high scale on a small screen: 200 % on 1280 x 1024), frame included, so
    // that the whole window fits it and every text and button can be reached.
    void FitToScreen();

    // Sets the window's size again, a pixel wider and back, so that the system takes
    // it as a change and hands it on to the X11 window under Wine.
    void ReassertSize();

    // The profile of a button that takes drops, else nullptr.
    const TDirectionProfile* ProfileOfButton(const QObject* button) const;

    QSize designedSize_;  // the client area and the menu bar
    std::string baseDir_;
    bool screenWatched_ = false;
    TWindowDialogs dialogs_;
    bool running_ = false;
    // The file of the drag over a button, as read while it moved.
    std::optional<std::string> draggedFile_;
    bool sampleNoticeKnown_ = false;
    QPointer<TCheckWindow> checkWindow_;
    TBackgroundTask sampleTask_;  // last, so that its thread ends before the rest goes
};

}  // namespace transformacja
