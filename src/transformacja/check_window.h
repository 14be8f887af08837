#pragma once
// The control-file check in a window of its own: the verdict on top in words and
// colour, the report's lines as the command line prints them (selectable, copyable),
// the map, and buttons that save the report and the map.

#include <QDialog>

#include <string>

#include "check/control_check.h"
#include "transformacja/background_task.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace transformacja {

class TMapView;

// What the check found, made off the window's thread.
struct TCheckOutcome {
    TCheckVerdict Verdict = TCheckVerdict::Unusable;
    std::string Report;  // as transformacja-cli sprawdz prints it, UTF-8
    std::string Map;     // as sprawdz --mapa writes it
    std::string Failure;  // what stopped the check itself (memory, say); empty when it ran
};

// Checks the control files of baseDir, as the buttons' runs find them.
TCheckOutcome RunCheck(const std::string& baseDir);

class TCheckWindow : public QDialog {
    Q_OBJECT

public:
    // Starts the check of baseDir's control files at once; the window shows it when it
    // is done and repaints meanwhile.
    TCheckWindow(const std::string& baseDir, QWidget* owner);
    ~TCheckWindow() override;

    QLabel* VerdictLabel;
    QPlainTextEdit* ReportText;
    TMapView* MapView;
    QPushButton* SaveReportButton;
    QPushButton* SaveMapButton;

    // Whether the check has ended and its outcome is shown; what it found.
    bool Done() const { return done_; }
    const TCheckOutcome& Outcome() const { return outcome_; }

    // Saves the report or the map to path, as the save buttons do once a path is
    // chosen; a failure is shown in the error box.
    void SaveReportTo(const QString& path);
    void SaveMapTo(const QString& path);

signals:
    // The check has ended and is shown.
    void CheckShown();

private:
    void ShowOutcome(TCheckOutcome outcome);
    void SaveReport();
    void SaveMap();
    // Writes bytes to path by the check's own rules; a failure goes to the error box,
    // with unsaved ("mapa nie została zapisana") as its detail.
    void SaveTo(const QString& path, const std::string& bytes, const char* unsaved);

    std::string baseDir_;
    TCheckOutcome outcome_;
    bool done_ = false;
    TBackgroundTask task_;  // last, so that its thread ends before the rest goes
};

// The verdict's words and colour as the check window and "O programie" show them.
QString VerdictWords(TCheckVerdict verdict);
QColor VerdictColour(TCheckVerdict verdict);

}  // namespace transformacja
