#pragma once
// The program's one window: what the tool does, the emblem, and one button per
// direction.

#include <QWidget>

#include <string>

#include "transformacja/window_dialogs.h"
#include "transformation/direction_profile.h"

class QLabel;
class QPushButton;

namespace transformacja {

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the window at its fixed layout and runs FormCreate. The caption is fixed;
    // the boxes take the application name as theirs.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QLabel* Label13;
    QLabel* Label14;
    QLabel* Label1;
    QPushButton* Button1;
    QPushButton* Button3;
    QLabel* Image1;
    QLabel* Label2;

    // The current directory when the window was created, as the system reports it;
    // the runs look for the control files there. Empty when the system cannot tell,
    // and then both buttons answer that their control file does not exist.
    const std::string& BaseDir() const { return baseDir_; }

    // The window's dialogs, for tests that tune how soon progress is shown.
    TWindowDialogs& Dialogs() { return dialogs_; }

public slots:
    void Button1Click();
    void Button3Click();

private:
    // Captures BaseDir; run once, when the window is created.
    void FormCreate();

    // The one place a run is started: a failure that escapes it is shown in the error
    // box here, so that no exception reaches Qt's event loop.
    void Run(const TDirectionProfile& profile);

    std::string baseDir_;
    TWindowDialogs dialogs_;
};

}  // namespace transformacja
