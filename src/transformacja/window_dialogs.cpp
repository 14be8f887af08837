#include "transformacja/window_dialogs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/run_stop.h"
#include "transformacja/message_text.h"
#include "transformation/direction_profile.h"


namespace transformacja {

namespace {

// A chosen path as the file layer takes it: UTF-8 on Windows, where the layer turns it
// into UTF-16 at the system call (QFile::encodeName would give the ANSI code page and
// lose what it cannot hold); the system's own bytes of the name elsewhere.
std::string FileLayerPath(const QString& path) {
#ifdef Q_OS_WIN
    return path.toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

// FileLayerPath undone, as far as the name is text: for the folder kept in the settings.
QString QtPath(const std::string& path) {
#ifdef Q_OS_WIN
    return QString::fromStdString(path);
#else
    return QFile::decodeName(QByteArray::fromStdString(path));
#endif
}

constexpr int kFileDialogWidth = 900;
constexpr int kFileDialogHeight = 560;

QScreen* ScreenOf(QWidget* owner) {
    QScreen* screen = owner != nullptr ? owner->screen() : nullptr;
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

QLabel* IconLabel(const QStyle& style, TBoxIcon icon) {
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("MessageIcon"));
    const int size = style.pixelMetric(QStyle::PM_MessageBoxIconSize);
    if (icon == TBoxIcon::Critical)
        label->setPixmap(style.standardIcon(QStyle::SP_MessageBoxCritical).pixmap(size, size));
    label->setAlignment(Qt::AlignTop);
    return label;
}

// Moves window to the centre of screen; the frame is counted where the platform
// already knows it.
void CentreOnScreen(QWidget& window, const QScreen& screen) {
    QRect frame(QPoint(), window.frameGeometry().size());
    frame.moveCenter(screen.availableGeometry().center());
    window.move(frame.topLeft());
}

// A box that centres itself on its screen once its size is final, when it is shown.
class TMessageBox : public QDialog {
public:
    TMessageBox(QWidget* owner, QScreen* screen) : QDialog(owner), screen_(screen) {}

protected:
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        CentreOnScreen(*this, *screen_);
    }

private:
    QScreen* screen_;
};

// The progress box of a long run: its button "Anuluj", Esc and its close button all
// ask the run to stop; the box stays until the run has ended, which closes it. Centred
// on the screen like the message boxes, not over the window's buttons.
class TProgressBox : public QProgressDialog {
public:
    explicit TProgressBox(QWidget* owner) : QProgressDialog(owner), screen_(ScreenOf(owner)) {
        setObjectName(QStringLiteral("ProgressBox"));
        setWindowTitle(QCoreApplication::applicationName());
        setLabelText(QStringLiteral("Transformacja współrzędnych…"));
        cancel_ = new QPushButton(QStringLiteral("Anuluj"));
        cancel_->setObjectName(QStringLiteral("StopButton"));
        setCancelButton(cancel_);
        // Qt's own cancel, which the button calls, hides the box and resets it; the run's
        // end closes it instead.
        disconnect(this, &QProgressDialog::canceled, this, &QProgressDialog::cancel);
        disconnect(cancel_, nullptr, this, nullptr);
        connect(cancel_, &QPushButton::clicked, this, &TProgressBox::Stop);

        setWindowModality(Qt::ApplicationModal);
        setAutoClose(false);
        setAutoReset(false);
        setMinimumDuration(0);
        setRange(0, kSteps);
    }
    static constexpr int kSteps = 1000;

protected:
    void reject() override { Stop(); }
    // Esc is the box's own key, not Qt's shortcut for its cancel: the key press reaches
    // QDialog, which rejects.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return QProgressDialog::event(event);
    }
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        Stop();
    }
    void showEvent(QShowEvent* event) override {
        QProgressDialog::showEvent(event);
        CentreOnScreen(*this, *screen_);
    }

private:
    void Stop() {
        RequestRunStop();
        cancel_->setEnabled(false);
    }

    QScreen* screen_;
    QPushButton* cancel_;
};

// Opens the dialog large enough for the name, size, type and date columns, within the
// screen, with the size, type and date columns as wide as what they show and the name
// taking the rest.
void ShowEveryColumn(QFileDialog& dialog, const QSize& screen) {
    dialog.resize(QSize(kFileDialogWidth, kFileDialogHeight).boundedTo(screen));
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (list == nullptr) return;
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int i = 1; i < header->count(); ++i) header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
}

// The frame around a window's client area: as the platform tells it once the window is
// shown, else a title bar and borders of the style's size.
QMargins FrameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry(), client = window.geometry();
    if (frame != client)
        return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                frame.bottom() - client.bottom()};
    const int border = window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return {border, title + border, border, border};
}

// Shrinks window to the work area of its screen, frame included, and moves it into it.
void FitInsideScreen(QWidget& window) {
    const QRect area = ScreenOf(&window)->availableGeometry();
    const QMargins frame = FrameMargins(window);
    const QSize room = area.size().shrunkBy(frame);
    if (window.width() > room.width() || window.height() > room.height())
        window.resize(window.size().boundedTo(room).expandedTo(window.minimumSize().boundedTo(room)));
    QRect outer = window.geometry().marginsAdded(frame);
    outer.moveLeft(std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    outer.moveTop(std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    if (outer.topLeft() != window.frameGeometry().topLeft()) window.move(outer.topLeft());
}

// Fits its window inside the screen when it is shown, and once more when the platform
// has placed it and knows its frame.
class TScreenKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* window = static_cast<QWidget*>(watched);
            FitInsideScreen(*window);
            QTimer::singleShot(0, window, [window] { FitInsideScreen(*window); });
        }
        return QObject::eventFilter(watched, event);
    }
};

QSettings WindowSettings() {
    return QSettings(QString::fromLatin1(SettingsOrganization), QString::fromLatin1(SettingsApplication));
}

// The informative label: the box's font a step smaller, broken like the text.
QLabel* InformativeLabel(const QString& text, int width) {
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("MessageDetail"));
    label->setTextFormat(Qt::PlainText);
    QFont smaller = label->font();
    if (smaller.pixelSize() > 0) smaller.setPixelSize(std::max(1, smaller.pixelSize() * 9 / 10));
    else smaller.setPointSizeF(smaller.pointSizeF() * 0.9);
    label->setFont(smaller);
    label->setText(WrapMessageText(text, smaller, width));
    return label;
}

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseSensitive;
#endif

bool SameFolder(const QString& a, const QString& b) {
    return !a.isEmpty() && QDir::cleanPath(a).compare(QDir::cleanPath(b), kFileNameCase) == 0;
}

bool IsControlFileName(const QString& name) {
    for (const TDirectionProfile* profile : {&Profile1965To2000(), &Profile2000To1965()})
        if (name.compare(QString::fromLatin1(profile->ControlFileName.data(), profile->ControlFileName.size()),
                         kFileNameCase) == 0)
            return true;
    return false;
}

// The folders the installation puts the control files in, as they are on this machine.
QStringList InstallFolders() {
    QStringList folders;
#ifdef Q_OS_WIN
    folders << QCoreApplication::applicationDirPath();
#endif
#ifdef TRANSFORMACJA_INSTALLED_CONTROL_DIR
    folders << QString::fromUtf8(TRANSFORMACJA_INSTALLED_CONTROL_DIR);
#endif
    for (QString& folder : folders) folder = QFileInfo(folder).canonicalFilePath();
    return folders;
}

// FirstDialogFolder for the current directory of the process.
QString FirstDialogFolderHere() {
    const QString current = QDir::currentPath();
    const QStringList entries =
        QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return FirstDialogFolder(current, entries, InstallFolders(), UserListsFolder());
}

}  // namespace

QString FirstDialogFolder(const QString& currentDir, const QStringList& entries,
                          const QStringList& installFolders, const QString& homeDir) {
    const bool installed = std::any_of(installFolders.begin(), installFolders.end(),
                                       [&](const QString& folder) { return SameFolder(folder, currentDir); });
    const bool onlyControlFiles = !entries.isEmpty() && std::all_of(entries.begin(), entries.end(), IsControlFileName);
    return installed || onlyControlFiles ? homeDir : currentDir;
}

QString UserListsFolder() {
#ifdef Q_OS_WIN
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
#endif
    return QDir::homePath();
}

void ShowBox(QWidget* owner, const QString& text, TBoxIcon icon, const QString& informative) {
    QScreen* screen = ScreenOf(owner);
    TMessageBox box(owner, screen);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setWindowModality(Qt::ApplicationModal);
    box.setSizeGripEnabled(false);

    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("MessageText"));
    label->setTextFormat(Qt::PlainText);
    // Broken here rather than by the label, which cannot break a path without spaces.
    label->setText(WrapMessageText(text, label->font(), screen->geometry().width() / 2));

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);  // Enter; Esc closes the dialog itself
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);

    auto* textRow = new QHBoxLayout;
    if (icon != TBoxIcon::None) textRow->addWidget(IconLabel(*box.style(), icon));
    auto* texts = new QVBoxLayout;
    texts->addWidget(label);
    if (!informative.isEmpty()) texts->addWidget(InformativeLabel(informative, screen->geometry().width() / 2));
    textRow->addLayout(texts);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(ok);
    buttonRow->addStretch();
    auto* layout = new QVBoxLayout(&box);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(textRow);
    layout->addLayout(buttonRow);

    ok->setFocus();
    box.exec();
}

QString InformativeText(const std::string& boxText, const TEndingDetail& detail) {
    if (detail.Text.empty()) return {};
    QString text = DecodeDetailText(detail.Text);
    if (detail.Line > 0) return QStringLiteral("Wiersz %1: ").arg(detail.Line) + text;
    if (detail.File.empty() || boxText.find(detail.File) != std::string::npos) {
        text[0] = text[0].toUpper();
        return text;
    }
    return DecodeMessageText(detail.File) + QStringLiteral(": ") + text;
}

void ShowErrorBox(QWidget* owner, const std::string& text, const TEndingDetail& detail) {
    ShowBox(owner, DecodeMessageText(text), TBoxIcon::Critical, InformativeText(text, detail));
}

std::optional<std::string> ChosenPath(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    if (native.isEmpty()) return std::nullopt;
    return FileLayerPath(native);
}

std::optional<std::string> DroppedPath(const QUrl& url) {
#ifdef Q_OS_WIN
    const QString path = url.toLocalFile();
    if (QFileInfo(path).isDir()) return std::nullopt;
    return ChosenPath(path);
#else
    // toLocalFile decodes the name as UTF-8; QUrl keeps a byte sequence that is not
    // UTF-8 percent-encoded, so the encoded path gives back every byte.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (bytes.isEmpty()) return std::nullopt;
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::path(bytes.toStdString()), error)) return std::nullopt;
    return bytes.toStdString();
#endif
}

TWindowDialogs::TWindowDialogs(QWidget* owner) : owner_(owner) {
    progressDue_.setSingleShot(true);
    QObject::connect(&progressDue_, &QTimer::timeout, [this] { ShowProgressBox(); });
}

TWindowDialogs::~TWindowDialogs() = default;

void TWindowDialogs::ShowMessageBox(const std::string& text) {
    PauseProgress();
    ShowBox(owner_, DecodeMessageText(text), TBoxIcon::None);
    ResumeProgress();
}

void TWindowDialogs::ShowClosingBox(const std::string& text, const TEndingDetail& detail) {
    PauseProgress();
    ShowBox(owner_, DecodeMessageText(text), TBoxIcon::None, InformativeText(text, detail));
    ResumeProgress();
}

void TWindowDialogs::ShowProgress(std::uint64_t bytesRead, std::uint64_t totalBytes) {
    bytesRead_ = bytesRead;
    totalBytes_ = totalBytes;
    if (progress_ == nullptr) return;
    if (totalBytes == 0) {
        progress_->setRange(0, 0);  // size unknown: a busy bar
    } else {
        const double share = static_cast<double>(std::min(bytesRead, totalBytes)) / static_cast<double>(totalBytes);
        progress_->setRange(0, TProgressBox::kSteps);
        progress_->setValue(static_cast<int>(share * TProgressBox::kSteps));
    }
}

void TWindowDialogs::BeginRun() {
    running_ = true;
    bytesRead_ = totalBytes_ = 0;
    ResumeProgress();
}

void TWindowDialogs::FinishRun() {
    running_ = false;
    PauseProgress();
}

void TWindowDialogs::PauseProgress() {
    progressDue_.stop();
    progress_.reset();
}

void TWindowDialogs::ResumeProgress() {
    if (running_) progressDue_.start(progressDelay_);
}

void TWindowDialogs::ShowProgressBox() {
    if (!running_ || progress_ != nullptr) return;
    progress_ = std::make_unique<TProgressBox>(owner_);
    progress_->show();
    ShowProgress(bytesRead_, totalBytes_);
}

std::optional<std::string> TWindowDialogs::ChooseInputFile() {
    std::optional<std::string> choice;
    if (dropped_) {
        choice = std::exchange(dropped_, std::nullopt);
    } else {
        PauseProgress();
        std::optional<QString> chosen = ChooseInDialog();
        ResumeProgress();
        if (!chosen) return std::nullopt;
        choice = ChosenPath(*chosen);
    }
    if (choice)
        WindowSettings().setValue(QString::fromLatin1(LastFolderKey),
                                  QFileInfo(QtPath(*choice)).absolutePath());
    return choice;
}

void KeepInsideScreen(QWidget& window) { window.installEventFilter(new TScreenKeeper(&window)); }

QString ChooseSavePath(QWidget* owner, const QString& title, const QString& name, const QString& filter) {
    QFileDialog dialog(owner, title);
#ifndef Q_OS_WIN
    dialog.setOption(QFileDialog::DontUseNativeDialog);  // Qt's own, as the open dialog
#endif
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setNameFilter(filter);
    dialog.setDirectory(UserListsFolder());
    dialog.selectFile(name);
    ShowEveryColumn(dialog, ScreenOf(owner)->availableGeometry().size());
    KeepInsideScreen(dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.size() == 1 ? files.front() : QString();
}

std::optional<QString> TWindowDialogs::ChooseInDialog() {
    QFileDialog dialog(owner_);
#ifndef Q_OS_WIN
    // Qt's own dialog on Linux: some desktops' open dialogs refuse a name that does not
    // exist, and the run must be handed what the user typed. On Windows the system's
    // own (Explorer's), which for AnyFile asks only that the folder exists; a platform
    // without a dialog of its own (the tests' offscreen one) gets Qt's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // an open dialog: nothing is overwritten
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setWindowModality(Qt::ApplicationModal);
    const QString lastFolder = WindowSettings().value(QString::fromLatin1(LastFolderKey)).toString();
    // Set either way: Qt would otherwise start where its own dialog was last, or near it.
    dialog.setDirectory(!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir() ? lastFolder : FirstDialogFolderHere());
    ShowEveryColumn(dialog, ScreenOf(owner_)->availableGeometry().size());
    KeepInsideScreen(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.size() != 1) return std::nullopt;
    return files.front();
}

}  // namespace transformacja
