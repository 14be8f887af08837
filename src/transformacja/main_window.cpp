#include "transformacja/main_window.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>
#include <optional>
#include <string_view>

#include "check/sample_control_files.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/run_stop.h"
#include "platform/window_message.h"
#include "run/transformation_run.h"
#include "transformacja/about_box.h"
#include "transformacja/check_window.h"
#include "transformacja/run_thread.h"
#include "transformacja/window_resources.h"

namespace transformacja {

namespace {

// The client area as designed, in pixels at 96 per inch.
constexpr QSize kClientArea(693, 478);

// The family where it is installed, else its stand-in of the same widths
// (Liberation Sans for Arial; for Tahoma, which has none, the same).
QFont FontOf(const QString& family, int pixelSize) {
    QFont font;
    font.setFamilies({family, QStringLiteral("Liberation Sans")});
    font.setPixelSize(pixelSize);
    return font;
}

QFont ArialFont(int pixelSize) { return FontOf(QStringLiteral("Arial"), pixelSize); }

// A label sized to its text on one line, at its place in the window.
QLabel* PlacedLabel(QWidget* parent, const char* name, int left, int top, int pixelSize,
                    const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setFont(ArialFont(pixelSize));
    label->move(left, top);
    label->adjustSize();
    return label;
}

QPushButton* PlacedButton(QWidget* parent, const char* name, const QRect& geometry,
                          const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(ArialFont(16));
    button->setGeometry(geometry);
    button->setFocusPolicy(Qt::StrongFocus);
    // Enter presses the focused button, as Space does; outside a dialog Qt's buttons
    // only take Enter when they are auto-default. Neither is the window's default.
    button->setAutoDefault(true);
    button->setDefault(false);
    return button;
}

// The one local file, not a folder, that mime holds, as DroppedPath gives it; nothing
// for anything else.
std::optional<std::string> DroppedFile(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    return DroppedPath(urls.front());
}

// A dropped file is a spreadsheet's list when its name says so.
TListKind KindOfDroppedFile(const std::string& path) {
    return QString::fromStdString(path).endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)
               ? TListKind::Spreadsheet
               : TListKind::PointList;
}

// The action a drop is taken with: a copy, or failing that a link, never a move, after
// which a file manager would remove the list itself. Nothing when neither is offered.
std::optional<Qt::DropAction> ReadingAction(Qt::DropActions possible) {
    if (possible.testFlag(Qt::CopyAction)) return Qt::CopyAction;
    if (possible.testFlag(Qt::LinkAction)) return Qt::LinkAction;
    return std::nullopt;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), dialogs_(this) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("transformacja współrzędnych dla powiatu velmarskiego. Grudzień 2013"));
    setFont(FontOf(QStringLiteral("Tahoma"), 11));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    // The client area keeps its fixed layout; the window grows by the menu bar.
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->setFixedSize(kClientArea);
    MenuBar1 = BuildMenuBar();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MenuBar1);
    layout->addWidget(ClientArea, 0, Qt::AlignLeft | Qt::AlignTop);
    designedSize_ = kClientArea + QSize(0, MenuBar1->sizeHint().height());
    FitToScreen();

    QWidget* area = ClientArea;
    Label13 = PlacedLabel(area, "Label13", 25, 32, 20,
                          QStringLiteral("Program umożliwia transformację współrzędnych z plików tekstowych"));
    Label14 = PlacedLabel(area, "Label14", 224, 72, 20, QStringLiteral("w formacie nr x y tekst. "));
    Label1 = PlacedLabel(area, "Label1", 192, 112, 17, QStringLiteral("Powiat velmarski. DEDIzU w Velmarze"));
    Button1 = PlacedButton(area, "Button1", QRect(25, 194, 232, 81), QStringLiteral("transformacja 1965->2000"));
    Button3 = PlacedButton(area, "Button3", QRect(448, 194, 209, 81), QStringLiteral("transformacja 2000->1965"));

    Image1 = new QLabel(area);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(EmblemPicture());
    Image1->setGeometry(288, 272, 123, 150);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Label2 = PlacedLabel(area, "Label2", 168, 428, 13,
                         QStringLiteral("Program dziala poprawnie tylko dla obszaru powiatu velmarskiego"));

    // In the strip above Label13, centred, where nothing else stands.
    const std::string_view notice = transformacja::SampleNotice;
    SampleNotice = PlacedLabel(area, "SampleNotice", 0, 8, 13,
                               QStringLiteral("Uwaga: ") +
                                   QString::fromUtf8(notice.data(), static_cast<qsizetype>(notice.size())));
    QFont bold = SampleNotice->font();
    bold.setBold(true);
    SampleNotice->setFont(bold);
    SampleNotice->adjustSize();
    SampleNotice->move((kClientArea.width() - SampleNotice->width()) / 2, 8);
    SampleNotice->setStyleSheet(QStringLiteral("color: #b00020"));
    SampleNotice->hide();

    setTabOrder(Button1, Button3);
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    for (QPushButton* button : {Button1, Button3}) {
        button->setAcceptDrops(true);
        button->installEventFilter(this);
    }
    FormCreate();
    RefreshSampleNotice();
}

TForm1::~TForm1() = default;

void TForm1::FitToScreen() {
    // The frame is known once the window is shown; before, the client area alone counts.
    const QSize frame = frameGeometry().size() - size();
    const QScreen* shownOn = screen();
    if (shownOn == nullptr) return;
    const QSize room = shownOn->availableGeometry().size() - frame;
    setMinimumSize(designedSize_.boundedTo(room));
    if (!isVisible())
        resize(minimumSize());
    else if (windowState() == Qt::WindowNoState && (width() > room.width() || height() > room.height()))
        resize(size().boundedTo(room));
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FitToScreen();
    if (QWindow* window = windowHandle(); window != nullptr && !screenWatched_) {
        connect(window, &QWindow::screenChanged, this, &TForm1::FitToScreen);
        screenWatched_ = true;
    }
}

void TForm1::FormCreate() { baseDir_ = StartDirectory().value_or(std::string()); }

QMenuBar* TForm1::BuildMenuBar() {
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MenuBar1"));
    QMenu* tools = bar->addMenu(QStringLiteral("&Narzędzia"));
    tools->setObjectName(QStringLiteral("ToolsMenu"));
    SpreadsheetAction1965To2000 = tools->addAction(QStringLiteral("Przelicz arkusz (CSV) 1965→2000…"), this, [this] {
        Run(Profile1965To2000(), std::nullopt, TListKind::Spreadsheet);
    });
    SpreadsheetAction2000To1965 = tools->addAction(QStringLiteral("Przelicz arkusz (CSV) 2000→1965…"), this, [this] {
        Run(Profile2000To1965(), std::nullopt, TListKind::Spreadsheet);
    });
    tools->addSeparator();
    CheckAction = tools->addAction(QStringLiteral("&Sprawdź pliki sterujące…"), this, &TForm1::CheckControlFilesClick);
    QMenu* help = bar->addMenu(QStringLiteral("&Pomoc"));
    AboutAction = help->addAction(QStringLiteral("&O programie"), QKeySequence(Qt::Key_F1), this, &TForm1::AboutClick);
    return bar;
}

void TForm1::CheckControlFilesClick() {
    // A check of the files as they are now: an older one's window gives way.
    if (checkWindow_ != nullptr) checkWindow_->close();
    checkWindow_ = new TCheckWindow(baseDir_, this);
    checkWindow_->setAttribute(Qt::WA_DeleteOnClose);
    connect(checkWindow_, &TCheckWindow::CheckShown, this, &TForm1::RefreshSampleNotice);
    KeepInsideScreen(*checkWindow_);
    checkWindow_->show();
}

void TForm1::AboutClick() {
    if (running_) return;
    ShowAboutBox(this, baseDir_);
}

void TForm1::RefreshSampleNotice() {
    sampleNoticeKnown_ = false;
    sampleTask_.Start(this, [baseDir = baseDir_] { return HoldsSampleControlFile(baseDir); },
                      [this](bool sample) {
                          SampleNotice->setVisible(sample);
                          sampleNoticeKnown_ = true;
                      });
}

void TForm1::Button1Click() { Run(Profile1965To2000()); }

void TForm1::Button3Click() { Run(Profile2000To1965()); }

const TDirectionProfile* TForm1::ProfileOfButton(const QObject* button) const {
    if (button == Button1) return &Profile1965To2000();
    if (button == Button3) return &Profile2000To1965();
    return nullptr;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const TDirectionProfile* profile = ProfileOfButton(watched);
    if (profile == nullptr) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            std::optional<std::string> file = DroppedFile(drop->mimeData());
            // Qt 6's X11 drops from another Qt 6 program arrive without the data their
            // drag offered while it moved: the file is the one read then, as the drag
            // stays the same from entering to its drop.
            const bool dataLost = drop->mimeData() != nullptr && drop->mimeData()->urls().isEmpty();
            if (event->type() == QEvent::Drop && !file && dataLost) file = draggedFile_;
            if (event->type() == QEvent::DragEnter) draggedFile_.reset();
            const std::optional<Qt::DropAction> action = ReadingAction(drop->possibleActions());
            if (!file || !action || running_) {
                draggedFile_.reset();
                drop->ignore();
                return true;
            }
            draggedFile_ = event->type() == QEvent::Drop ? std::nullopt : file;
            drop->setDropAction(*action);
            drop->accept();
            // Run once the drop is over, so the file manager is not kept waiting by the
            // run's boxes.
            if (event->type() == QEvent::Drop)
                QTimer::singleShot(0, this,
                                   [this, profile, path = *file] { Run(*profile, path, KindOfDroppedFile(path)); });
            return true;
        }
        case QEvent::DragLeave:
            draggedFile_.reset();
            return QWidget::eventFilter(watched, event);
        default:
            return QWidget::eventFilter(watched, event);
    }
}

bool TForm1::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    // The frame around the client area counts, in the system's pixels.
    const QSize least = (minimumSize() + frameGeometry().size() - size()) * devicePixelRatio();
    if (ProposesSizeBelow(message, least.width(), least.height())) QTimer::singleShot(0, this, &TForm1::ReassertSize);
    return QWidget::nativeEvent(eventType, message, result);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!running_) return QWidget::closeEvent(event);
    RequestRunStop();
    event->ignore();
}

void TForm1::ReassertSize() {
    if (windowState() != Qt::WindowNoState) return;  // minimised, maximised: the system's size
    const QSize now = size();
    resize(now + QSize(1, 0));
    resize(now);
}

void TForm1::Run(const TDirectionProfile& profile, std::optional<std::string> dropped, TListKind kind) {
    // One run at a time: a drop delivered while a run keeps the window painting waits
    // for nothing and is let go.
    if (running_) return;
    running_ = true;
    ClearRunStop();
    std::optional<std::string> failure;
    TEndingDetail detail;
    dialogs_.SetDroppedFile(std::move(dropped));
    dialogs_.BeginRun();
    TThreadDialogs runDialogs(this, dialogs_);
    const std::exception_ptr raised =
        RunOnThreadOfItsOwn([&] { RunTransformation(profile, baseDir_, runDialogs, 0, kind); });
    try {
        if (raised) std::rethrow_exception(raised);
    } catch (const TFileError& e) {
        failure = ErrorBoxText(e.what());
        detail = FileFailureDetail(e);
    } catch (const std::exception& e) {
        // A failure the run does not foresee (memory exhausted, say), shown the same
        // way, so that the window stays usable.
        failure = ErrorBoxText(e.what());
    }
    dialogs_.SetDroppedFile(std::nullopt);  // unused when there was no control file
    dialogs_.FinishRun();
    running_ = false;
    if (failure) ShowErrorBox(this, *failure, detail);
    RefreshSampleNotice();
}

}  // namespace transformacja
