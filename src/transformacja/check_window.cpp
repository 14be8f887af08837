/*
 * Runs the control-file check for a window that opens at once and is filled in later. The
 * constructor builds the widgets and starts RunCheck on the background task; the outcome is queued
 * back to the window's thread, where ShowOutcome keeps it in outcome_ and shows the verdict,
 * report and map. The save buttons lead through a choice of path to SaveTo, which writes the bytes
 * held in outcome_, so a saved file comes from the same check as the window's contents.
 */
#include "transformacja/check_window.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

#include <exception>

#include "check/check_output.h"
#include "check/correction_map.h"
#include "platform/file_error.h"
#include "transformacja/map_view.h"
#include "transformacja/window_dialogs.h"

namespace transformacja {

namespace {

constexpr QSize kWindowSize(1000, 760);
constexpr int kReportHeight = 220;

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QPushButton* Button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Buttons in a dialog are auto-default unless told otherwise, and Enter could then press one
    // while the focus is elsewhere.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TCheckOutcome RunCheck(const std::string& baseDir) {
    TCheckOutcome outcome;
    // This runs on the task's thread, where an exception that got out would end the whole program,
    // so a failure travels back as text in the outcome.
    try {
        const TControlCheck check = CheckControlFiles(baseDir, 0);
        // Filled in this order, a throw while the map is drawn leaves Verdict and Report set
        // beside Failure; a reader must look at Failure first, as ShowOutcome does.
        outcome.Verdict = Verdict(check);
        outcome.Report = ControlCheckReport(check);
        outcome.Map = CorrectionMapSvg(check);
    } catch (const std::exception& e) {
        // The check turns file failures into findings; what is left is the machine's.
        outcome.Failure = ErrorBoxText(e.what());
    }
    return outcome;
}

QString VerdictWords(TCheckVerdict verdict) {
    switch (verdict) {
        case TCheckVerdict::Sound:
            return QStringLiteral("Pliki sterujące są w porządku");
        case TCheckVerdict::NeedsLook:
            return QStringLiteral("Pliki sterujące wymagają sprawdzenia: zob. raport");
        case TCheckVerdict::Unusable:
            break;
    }
    return QStringLiteral("Pliki sterujące nie nadają się do użycia");
}

QColor VerdictColour(TCheckVerdict verdict) {
    switch (verdict) {
        case TCheckVerdict::Sound:
            return QColor(0x1b, 0x7a, 0x2e);
        case TCheckVerdict::NeedsLook:
            return QColor(0xb0, 0x60, 0x00);
        case TCheckVerdict::Unusable:
            break;
    }
    return QColor(0xb0, 0x00, 0x20);
}

TCheckWindow::TCheckWindow(const std::string& baseDir, QWidget* owner) : QDialog(owner), baseDir_(baseDir) {
    setObjectName(QStringLiteral("CheckWindow"));
    setWindowTitle(QCoreApplication::applicationName());
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    VerdictLabel = new QLabel(QStringLiteral("Sprawdzanie plików sterujących…"), this);
    VerdictLabel->setObjectName(QStringLiteral("VerdictLabel"));
    QFont large = VerdictLabel->font();
    large.setBold(true);
    // A font sized in points reports a pixel size of -1, so the unit in use is the one scaled. In
    // pixels the division drops the fraction: 11 gives 33 / 2 = 16.
    if (large.pixelSize() > 0) large.setPixelSize(large.pixelSize() * 3 / 2);
    else large.setPointSizeF(large.pointSizeF() * 1.5);
    VerdictLabel->setFont(large);
    VerdictLabel->setMargin(6);

    ReportText = new QPlainTextEdit(this);
    ReportText->setObjectName(QStringLiteral("ReportText"));
    ReportText->setReadOnly(true);
    ReportText->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Must come after setReadOnly, which sets these flags itself and would leave out selection by
    // keyboard.
    ReportText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    MapView = new TMapView(this);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(ReportText);
    split->addWidget(MapView);
    // Height gained when the window grows goes to the map; the report keeps its own.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    // The report's lines in view, the rest for the map.
    split->setSizes({kReportHeight, kWindowSize.height()});

    SaveReportButton = Button(QStringLiteral("Zapisz &raport…"), this);
    SaveReportButton->setObjectName(QStringLiteral("SaveReportButton"));
    SaveMapButton = Button(QStringLiteral("Zapisz &mapę…"), this);
    SaveMapButton->setObjectName(QStringLiteral("SaveMapButton"));
    QPushButton* close = Button(QStringLiteral("Zamknij"), this);
    // Until ShowOutcome enables them there is nothing in outcome_ to save; after a failed check
    // they stay disabled.
    for (QPushButton* save : {SaveReportButton, SaveMapButton}) save->setEnabled(false);
    connect(SaveReportButton, &QPushButton::clicked, this, &TCheckWindow::SaveReport);
    connect(SaveMapButton, &QPushButton::clicked, this, &TCheckWindow::SaveMap);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SaveReportButton);
    buttons->addWidget(SaveMapButton);
    buttons->addStretch();
    auto* hint = new QLabel(QStringLiteral("Mapa: kółko myszy powiększa, przeciągnięcie przesuwa, Ctrl+0 dopasowuje"), this);
    hint->setEnabled(false);
    buttons->addWidget(hint);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(VerdictLabel);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    const QScreen* screen = owner != nullptr && owner->screen() != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    // Room for the frame, which the screen's work area must hold too.
    resize(kWindowSize.boundedTo(screen->availableGeometry().size() - QSize(40, 80)));

    // Started last, when every widget ShowOutcome touches exists. The work holds its own copy of
    // baseDir, since the constructor's reference may be gone while the thread still runs.
    task_.Start(this, [baseDir] { return RunCheck(baseDir); },
                [this](TCheckOutcome outcome) { ShowOutcome(std::move(outcome)); });
}

// Destroying the window during a check waits here until RunCheck returns, because task_ joins its
// thread.
TCheckWindow::~TCheckWindow() = default;

void TCheckWindow::ShowOutcome(TCheckOutcome outcome) {
    outcome_ = std::move(outcome);
    // Set before either emit, so that a slot of CheckShown finds Done() true and Outcome() filled,
    // for a failed check too.
    done_ = true;
    if (!outcome_.Failure.empty()) {
        VerdictLabel->setText(QStringLiteral("Sprawdzenie nie powiodło się: ") + Utf8(outcome_.Failure));
        VerdictLabel->setStyleSheet(QStringLiteral("color: %1").arg(VerdictColour(TCheckVerdict::Unusable).name()));
        emit CheckShown();
        return;
    }
    VerdictLabel->setText(VerdictWords(outcome_.Verdict));
    const QColor colour = VerdictColour(outcome_.Verdict);
    VerdictLabel->setStyleSheet(QStringLiteral("color: white; background-color: %1; border-radius: 3px").arg(colour.name()));
    ReportText->setPlainText(Utf8(outcome_.Report));
    MapView->ShowMap(outcome_.Map);
    SaveReportButton->setEnabled(true);
    SaveMapButton->setEnabled(true);
    emit CheckShown();
}

void TCheckWindow::SaveReport() {
    const QString path = ChooseSavePath(this, QStringLiteral("Zapisz raport"), QStringLiteral("raport.txt"),
                                               QStringLiteral("Tekst (*.txt);;Wszystkie pliki (*)"));
    if (!path.isEmpty()) SaveReportTo(path);
}

void TCheckWindow::SaveMap() {
    const QString path = ChooseSavePath(this, QStringLiteral("Zapisz mapę"), QStringLiteral("mapa.svg"),
                                               QStringLiteral("Mapa SVG (*.svg);;Wszystkie pliki (*)"));
    if (!path.isEmpty()) SaveMapTo(path);
}

void TCheckWindow::SaveReportTo(const QString& path) { SaveTo(path, outcome_.Report, "raport nie został zapisany"); }

void TCheckWindow::SaveMapTo(const QString& path) { SaveTo(path, outcome_.Map, "mapa nie została zapisana"); }

void TCheckWindow::SaveTo(const QString& path, const std::string& bytes, const char* unsaved) {
    const std::optional<std::string> file = ChosenPath(path);
    if (!file) return;
    try {
        WriteCheckOutput(*file, baseDir_, bytes);
    } catch (const TFileError& e) {
        // The box names the path the failure carries, which need not be the chosen one. The
        // outcome is untouched, so the user can save again to another path.
        ShowErrorBox(this, ErrorBoxText(e.what()), {e.Path(), 0, unsaved});
    }
}

}  // namespace transformacja
