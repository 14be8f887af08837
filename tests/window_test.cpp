// The real window driven as a user drives it: clicks and keys on its buttons, and the
// real message boxes and file dialog answered as they appear.

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QUrl>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <thread>
#include <utility>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/control_file.h"
#include "platform/paths.h"
#include "platform/run_stop.h"
#include "run/transformation_run.h"
#include "test_support.h"
#include "transformacja/application_title.h"
#include "transformacja/main_window.h"
#include "transformacja/qt_texts.h"
#include "transformacja/window_dialogs.h"

using namespace transformacja;
using fixtures::GridRecords;
using fixtures::OpenDescriptors;
using fixtures::TScriptedDialogs;
using fixtures::ExpectedResultLine;
using fixtures::ReadFile;
using fixtures::TTempDir;
using fixtures::WriteFile;

// Runs a checking helper and ends the test when it failed.
#define CHECK(call)                              \
    do {                                         \
        call;                                    \
        if (QTest::currentTestFailed()) return;  \
    } while (false)

namespace {

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// What a modal window showed when it appeared.
struct TSeenWindow {
    bool IsFileDialog = false;
    QString ObjectName;
    QString Title;
    QString Text;  // a box's text, the lines it was broken into joined again
    QString Detail;  // its informative text, joined the same way; empty when it has none
    bool DetailSmaller = false;  // in a smaller font than the text
    int TextWidth = 0;
    bool HasIcon = false;
    QStringList Buttons;
    QRect Frame;
    // File dialog only.
    QString FileNameAtStart;
    QStringList NameFilters;
    QFileDialog::FileMode FileMode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode AcceptMode = QFileDialog::AcceptOpen;
    QStringList ColumnsCut;  // columns of the file list not shown whole
    QStringList Columns;     // the titles of the file list's columns
    QString Directory;       // the folder it started in
    bool KeptOpen = false;  // the response did not close it
};

// The answer to one modal window: a key pressed on its focused control, or a file
// name typed into a file dialog and its accept button pressed.
struct TResponse {
    Qt::Key Key = Qt::Key_Escape;
    std::optional<QString> TypedName;
};

TResponse Key(Qt::Key key) { return {key, std::nullopt}; }
TResponse Type(const std::string& path) { return {Qt::Key_unknown, QFile::decodeName(path.c_str())}; }

void Reject(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
    else window->close();
}

// Answers each modal window that appears with the next response, recording what it
// showed. A window beyond the script is recorded and rejected, so a test that goes
// wrong ends instead of waiting for a user.
class TDialogDriver : public QObject {
public:
    explicit TDialogDriver(std::vector<TResponse> responses) : responses_(responses.begin(), responses.end()) {
        connect(&timer_, &QTimer::timeout, this, &TDialogDriver::Poll);
        timer_.start(5);
        qApp->installEventFilter(this);  // a progress box shown between two polls counts
    }
    std::vector<TSeenWindow> Seen;
    bool SawProgress = false;
    QRect ProgressFrame;
    QStringList ProgressButtons;
    // Done to the progress box once it is seen, if set: how a user stops the run.
    std::function<void(QWidget*)> OnProgress;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == QStringLiteral("ProgressBox"))
            SawProgress = true;
        return QObject::eventFilter(watched, event);
    }

private:
    void Poll() {
        QWidget* window = QApplication::activeModalWidget();
        if (window == nullptr || !window->isVisible()) return;
        // The progress box of a long run needs no answer: the run closes it.
        if (window->objectName() == QStringLiteral("ProgressBox")) {
            if (ProgressFrame.isNull())
                for (QPushButton* button : window->findChildren<QPushButton*>())
                    if (button->isVisible() && button->isEnabled()) ProgressButtons << button->text();
            ProgressFrame = window->frameGeometry();
            if (!OnProgress) return;
            // Stopped once active, as a user does, for Esc to reach it.
            if (QApplication::activeWindow() != window && ++waitedForActivation_ < kActivationPolls) {
                window->activateWindow();
                return;
            }
            waitedForActivation_ = 0;
            std::exchange(OnProgress, nullptr)(window);
            return;
        }
        // Act on the window once it is active, as a user does; the file dialog keeps its
        // selection in step with the typed name only while its name box has the focus.
        if (QApplication::activeWindow() != window && ++waitedForActivation_ < kActivationPolls) {
            window->activateWindow();
            return;
        }
        waitedForActivation_ = 0;
        Seen.push_back(Describe(window));
        TResponse response;
        if (!responses_.empty()) {
            response = responses_.front();
            responses_.pop_front();
        }
        Respond(window, response);
        if (window->isVisible()) {
            Seen.back().KeptOpen = true;
            Reject(window);
        }
    }

    static TSeenWindow Describe(QWidget* window) {
        TSeenWindow seen;
        seen.ObjectName = window->objectName();
        seen.Title = window->windowTitle();
        seen.Frame = window->frameGeometry();
        if (auto* text = window->findChild<QLabel*>(QStringLiteral("MessageText"))) {
            seen.Text = text->text();
            seen.Text.remove(u'\n');
            seen.TextWidth = text->width();
        }
        if (auto* detail = window->findChild<QLabel*>(QStringLiteral("MessageDetail"))) {
            seen.Detail = detail->text();
            seen.Detail.remove(u'\n');
            if (auto* text = window->findChild<QLabel*>(QStringLiteral("MessageText")))
                seen.DetailSmaller = QFontInfo(detail->font()).pixelSize() < QFontInfo(text->font()).pixelSize();
        }
        seen.HasIcon = window->findChild<QLabel*>(QStringLiteral("MessageIcon")) != nullptr;
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->isVisible()) seen.Buttons << button->text();
        if (auto* dialog = qobject_cast<QFileDialog*>(window)) {
            seen.IsFileDialog = true;
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                seen.FileNameAtStart = edit->text();
            seen.NameFilters = dialog->nameFilters();
            seen.FileMode = dialog->fileMode();
            seen.AcceptMode = dialog->acceptMode();
            seen.Directory = QDir::toNativeSeparators(dialog->directory().absolutePath());
            if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView")))
                for (int i = 0; i < list->header()->count(); ++i)
                    seen.Columns << list->model()->headerData(i, Qt::Horizontal).toString();
            // The list fills from a thread of its own; what counts is what the user sees
            // once it has.
            for (int wait = 0; wait < 100; ++wait) {
                seen.ColumnsCut = ColumnsCut(*dialog);
                if (seen.ColumnsCut.isEmpty()) break;
                QTest::qWait(10);
            }
        }
        return seen;
    }

    // The columns of the file list that are not shown whole: a column is whole when it
    // ends inside the list and is as wide as its title and the texts of the rows shown.
    static QStringList ColumnsCut(const QFileDialog& dialog) {
        QStringList cut;
        auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        if (list == nullptr) return {QStringLiteral("no list")};
        const QHeaderView* header = list->header();
        const QAbstractItemModel* model = list->model();
        const QModelIndex shown = list->rootIndex();
        const QFontMetrics metrics(list->font());
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i)) continue;
            int needed = header->sectionSizeHint(i);
            for (int r = 0; r < model->rowCount(shown); ++r)
                needed = std::max(needed, metrics.horizontalAdvance(model->index(r, i, shown).data().toString()));
            const int right = header->sectionViewportPosition(i) + header->sectionSize(i);
            if (right > header->viewport()->width() || header->sectionSize(i) < needed)
                cut << model->headerData(i, Qt::Horizontal).toString();
        }
        return cut;
    }

    static void Respond(QWidget* window, const TResponse& response) {
        if (response.TypedName) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            if (dialog == nullptr) return;
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            if (edit == nullptr || buttons == nullptr) return;
            edit->setFocus();
            // QtTest types no letter beyond ASCII: such a name is pasted, as a clerk
            // pastes a path copied from a file manager.
            const QString& name = *response.TypedName;
            if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; }))
                QTest::keyClicks(edit, name);
            else
                edit->insert(name);
            if (QPushButton* open = buttons->button(QDialogButtonBox::Open)) open->click();
            return;
        }
        QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
        QTest::keyClick(target, response.Key);
    }

    static constexpr int kActivationPolls = 400;
    std::deque<TResponse> responses_;
    int waitedForActivation_ = 0;
    QTimer timer_;
};

// Runs what the action starts (a click or a key on the window) with the dialogs
// answered by responses; returns the windows that appeared, in order.
template <typename Action>
std::vector<TSeenWindow> Drive(Action action, std::vector<TResponse> responses, bool* sawProgress = nullptr,
                               QRect* progressFrame = nullptr) {
    TDialogDriver driver(std::move(responses));
    action();
    if (sawProgress != nullptr) *sawProgress = driver.SawProgress;
    if (progressFrame != nullptr) *progressFrame = driver.ProgressFrame;
    return driver.Seen;
}

std::vector<TSeenWindow> Click(QPushButton* button, std::vector<TResponse> responses) {
    return Drive([button] { QTest::mouseClick(button, Qt::LeftButton); }, std::move(responses));
}

// A point line at the middle of the profile's box.
std::string InsideLine(const TDirectionProfile& profile, const std::string& number) {
    const double x = static_cast<double>(profile.XMin.TenThousandths + profile.XMax.TenThousandths) / 2e4;
    const double y = static_cast<double>(profile.YMin.TenThousandths + profile.YMax.TenThousandths) / 2e4;
    return number + " " + QString::number(x, 'f', 3).toStdString() + " " + QString::number(y, 'f', 3).toStdString();
}

}  // namespace

class TWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void WindowHasItsComponents_data();
    void WindowHasItsComponents();
    void WindowCaptionSizeAndFocus();
    void MissingControlFileIsReportedWithoutAFileDialog_data();
    void MissingControlFileIsReportedWithoutAFileDialog();
    void UnknownStartDirectoryHasNoControlFile();
    void PointNumbersReadRightInEitherEncoding_data();
    void PointNumbersReadRightInEitherEncoding();
    void TypedNameThatDoesNotExistEndsInTheErrorBox();
    void QtTextsArePolish();
    void LongTextIsBrokenAtHalfTheScreenWidth();
    void LongPathIsTakenWhereverTheSystemOpensIt_data();
    void LongPathIsTakenWhereverTheSystemOpensIt();
    void WindowFitsTheScreen();
    void StartFolderRenamedIsStillFound();
    void LongRunShowsProgressShortRunDoesNot_data();
    void LongRunShowsProgressShortRunDoesNot();
    void RunIsStoppedWhereverItIs_data();
    void RunIsStoppedWhereverItIs();
    void BoxesSayWhereAndWhy_data();
    void BoxesSayWhereAndWhy();
    void FileIsConvertedWhetherChosenOrDropped_data();
    void FileIsConvertedWhetherChosenOrDropped();
    void SpreadsheetIsConvertedFromTheMenuOrDropped_data();
    void SpreadsheetIsConvertedFromTheMenuOrDropped();
    void DropOfAnythingButOneLocalFileIsRefused_data();
    void DropOfAnythingButOneLocalFileIsRefused();
    void FileDialogStartsInTheFolderOfTheLastChoice();
    void FirstDialogFolderIsNeverAmongTheControlFiles_data();
    void FirstDialogFolderIsNeverAmongTheControlFiles();
    void FreshStartAmongTheControlFilesOpensTheUsersFolder();
    void DialogLargerThanTheScreenIsKeptInsideIt();

private:
    // A window created with dir as the current directory, shown and active; the
    // current directory is put back at once, so the runs rely on BaseDir alone.
    std::unique_ptr<TForm1> OpenWindowIn(const std::string& dir);
    void WriteControlFiles();
    // Clicks each button in turn, cancelling any file dialog, and checks that each
    // answers with its own message: what a user sees right after any ending.
    void CheckBothButtonsWork(TForm1& form, bool controlFilesPresent);
    void CheckIsBox(const TSeenWindow& seen, const QString& text, bool icon);
    // The result a run through scripted dialogs writes for content, with the control
    // files of base_.
    std::string ReferenceResult(const TDirectionProfile& profile, const std::string& content,
                                TListKind kind = TListKind::PointList);

    std::filesystem::path startDir_;
    std::unique_ptr<TTempDir> base_;   // where the control files lie
    std::unique_ptr<TTempDir> lists_;  // where the point lists lie
    std::unique_ptr<TTempDir> home_;
};

void TWindowTest::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);  // the file dialog's remembered state
#ifndef _WIN32
    // Settings under a home folder of this process's own, so that suites run at once
    // (by other builds on the machine too) never see each other's last folder. Windows
    // keeps them in the registry, which each Wine prefix has of its own.
    home_ = std::make_unique<TTempDir>();
    qputenv("HOME", QByteArray::fromStdString(home_->Path().string()));
#endif
    QSettings(QString::fromLatin1(SettingsOrganization), QString::fromLatin1(SettingsApplication)).clear();
    QApplication::setApplicationName(ApplicationTitle(QCoreApplication::applicationFilePath()));
    startDir_ = std::filesystem::current_path();
}

void TWindowTest::cleanup() {
    std::filesystem::current_path(startDir_);
    base_.reset();
    lists_.reset();
}

std::unique_ptr<TForm1> TWindowTest::OpenWindowIn(const std::string& dir) {
    std::filesystem::current_path(dir);
    auto form = std::make_unique<TForm1>();
    std::filesystem::current_path(startDir_);
    form->show();
    QApplication::setActiveWindow(form.get());
    if (!QTest::qWaitForWindowActive(form.get())) return nullptr;
    return form;
}

void TWindowTest::WriteControlFiles() { fixtures::WriteControlFiles(base_->Path().string()); }

std::string TWindowTest::ReferenceResult(const TDirectionProfile& profile, const std::string& content,
                                         TListKind kind) {
    TTempDir reference;
    WriteFile(reference / "punkty.txt", content);
    TScriptedDialogs scripted(reference / "punkty.txt");
    if (RunTransformation(profile, base_->Path().string(), scripted, 0, kind) != TRunOutcome::Converted)
        return "<refused>";
    return ReadFile(reference / ListResultFileName(profile, kind));
}

void TWindowTest::CheckIsBox(const TSeenWindow& seen, const QString& text, bool icon) {
    QVERIFY(!seen.IsFileDialog);
    QCOMPARE(seen.ObjectName, QStringLiteral("MessageBox"));
    QCOMPARE(seen.Text, text);
    QCOMPARE(seen.Title, QCoreApplication::applicationName());
    QCOMPARE(seen.HasIcon, icon);
    QCOMPARE(seen.Buttons, QStringList{QStringLiteral("OK")});
    QVERIFY(!seen.KeptOpen);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2((seen.Frame.center() - screen.center()).manhattanLength() <= 2, qPrintable(QStringLiteral("box at %1,%2 %3x%4").arg(seen.Frame.x()).arg(seen.Frame.y()).arg(seen.Frame.width()).arg(seen.Frame.height())));
}

void TWindowTest::CheckBothButtonsWork(TForm1& form, bool controlFilesPresent) {
    struct TRow {
        QPushButton* button;
        const TDirectionProfile& profile;
    };
    for (const TRow& row : {TRow{form.Button1, Profile1965To2000()}, TRow{form.Button3, Profile2000To1965()}}) {
        QVERIFY(row.button->isEnabled());
        QVERIFY(form.isEnabled());
        const std::vector<TSeenWindow> seen = Click(row.button, {Key(Qt::Key_Escape), Key(Qt::Key_Return)});
        if (controlFilesPresent) {
            QCOMPARE(seen.size(), std::size_t{2});
            QVERIFY(seen[0].IsFileDialog);
            QCOMPARE(seen[0].FileNameAtStart, QString());  // a new dialog for every run
            CHECK(CheckIsBox(seen[1], Utf8(row.profile.Texts.MsgCancelled), false));
        } else {
            QCOMPARE(seen.size(), std::size_t{1});
            CHECK(CheckIsBox(seen[0], Utf8(row.profile.Texts.MsgNoControlFile), false));
        }
        QCOMPARE(form.focusWidget(), row.button);
    }
}

void TWindowTest::WindowHasItsComponents_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("size");  // empty: sized to its text
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fontPixels");
    QTest::newRow("Label13") << "Label13" << "QLabel" << QPoint(25, 32) << QSize()
                             << QStringLiteral("Program umożliwia transformację współrzędnych z plików tekstowych") << 20;
    QTest::newRow("Label14") << "Label14" << "QLabel" << QPoint(224, 72) << QSize()
                             << QStringLiteral("w formacie nr x y tekst. ") << 20;
    QTest::newRow("Label1") << "Label1" << "QLabel" << QPoint(192, 112) << QSize()
                            << QStringLiteral("Powiat velmarski. DEDIzU w Velmarze") << 17;
    QTest::newRow("Button1") << "Button1" << "QPushButton" << QPoint(25, 194) << QSize(232, 81)
                             << QStringLiteral("transformacja 1965->2000") << 16;
    QTest::newRow("Button3") << "Button3" << "QPushButton" << QPoint(448, 194) << QSize(209, 81)
                             << QStringLiteral("transformacja 2000->1965") << 16;
    QTest::newRow("Image1") << "Image1" << "QLabel" << QPoint(288, 272) << QSize(123, 150) << QString() << 0;
    QTest::newRow("Label2") << "Label2" << "QLabel" << QPoint(168, 428) << QSize()
                            << QStringLiteral("Program dziala poprawnie tylko dla obszaru powiatu velmarskiego") << 13;
}

void TWindowTest::WindowHasItsComponents() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QPoint, position);
    QFETCH(QSize, size);
    QFETCH(QString, text);
    QFETCH(int, fontPixels);
    TForm1 form;
    auto* widget = form.findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->parentWidget(), form.ClientArea);
    QVERIFY(widget->inherits(className.toLatin1().constData()));
    QCOMPARE(widget->pos(), position);
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QCOMPARE(button->text(), text);
        QVERIFY(!button->isDefault());
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        QCOMPARE(label->text(), text);
        QVERIFY(!label->wordWrap());
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }
    if (size.isValid()) {
        QCOMPARE(widget->size(), size);
    } else {
        QCOMPARE(widget->size(), widget->sizeHint());  // one line, as wide as its text
        QVERIFY(QFontMetrics(widget->font()).horizontalAdvance(text) <= widget->width());
    }
    if (fontPixels > 0) {
        QCOMPARE(widget->font().pixelSize(), fontPixels);
        const QString family = QFontInfo(widget->font()).family();
        QVERIFY2(family == "Arial" || family == "Liberation Sans", qPrintable(family));
    }
    const std::vector<QWidget*> members = {form.Label13, form.Label14, form.Label1, form.Button1,
                                           form.Button3, form.Image1,  form.Label2};
    QVERIFY(std::find(members.begin(), members.end(), widget) != members.end());
}

void TWindowTest::WindowCaptionSizeAndFocus() {
    base_ = std::make_unique<TTempDir>();
    std::unique_ptr<TForm1> form = OpenWindowIn(base_->Path().string());
    QVERIFY(form != nullptr);
    QCOMPARE(form->windowTitle(), QStringLiteral("transformacja współrzędnych dla powiatu velmarskiego. Grudzień 2013"));
    // The designed client area under the menu bar, which the window grows by.
    QCOMPARE(form->ClientArea->size(), QSize(693, 478));
    QCOMPARE(form->ClientArea->geometry().top(), form->MenuBar1->geometry().bottom() + 1);
    const QSize designed(693, 478 + form->MenuBar1->height());
    QCOMPARE(form->size(), designed);
    form->resize(400, 300);  // the designed size is the smallest: nothing is clipped
    QCOMPARE(form->size(), designed);
    QCOMPARE(form->metaObject()->className(), "transformacja::TForm1");
    QCOMPARE(form->objectName(), QStringLiteral("Form1"));
    QCOMPARE(form->font().pixelSize(), 11);
    QCOMPARE(form->BaseDir(), base_->Path().string());
    QCOMPARE(form->Image1->pixmap().size(), QSize(123, 150));
    // The emblem stands on the window's colour, whatever the system's: its corners are
    // transparent, its shield is not.
    const QImage emblem = form->Image1->pixmap().toImage();
    QCOMPARE(qAlpha(emblem.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(emblem.pixel(122, 149)), 0);
    QCOMPARE(qAlpha(emblem.pixel(61, 75)), 255);

    QCOMPARE(QApplication::focusWidget(), form->Button1);
    const QList<QPair<Qt::Key, QPushButton*>> keys = {
        {Qt::Key_Tab, form->Button3}, {Qt::Key_Tab, form->Button1}, {Qt::Key_Backtab, form->Button3}};
    for (const auto& [key, next] : keys) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TWindowTest::MissingControlFileIsReportedWithoutAFileDialog_data() {
    QTest::addColumn<int>("button");  // 1 or 3
    QTest::addColumn<int>("pressKey");  // 0: a mouse click
    QTest::addColumn<int>("closeKey");
    QTest::newRow("Button1 clicked, box closed with Enter") << 1 << 0 << int(Qt::Key_Return);
    QTest::newRow("Button3 clicked, box closed with Esc") << 3 << 0 << int(Qt::Key_Escape);
    QTest::newRow("Button1 pressed with Space, box closed with Space") << 1 << int(Qt::Key_Space) << int(Qt::Key_Space);
    QTest::newRow("Button3 pressed with Enter, box closed with Enter") << 3 << int(Qt::Key_Return) << int(Qt::Key_Return);
}

void TWindowTest::MissingControlFileIsReportedWithoutAFileDialog() {
    QFETCH(int, button);
    QFETCH(int, pressKey);
    QFETCH(int, closeKey);
    base_ = std::make_unique<TTempDir>();
    std::unique_ptr<TForm1> form = OpenWindowIn(base_->Path().string());
    QVERIFY(form != nullptr);
    QPushButton* pressed = button == 1 ? form->Button1 : form->Button3;
    const TDirectionProfile& profile = button == 1 ? Profile1965To2000() : Profile2000To1965();
    pressed->setFocus();
    const std::vector<TSeenWindow> seen = Drive(
        [&] {
            if (pressKey == 0) QTest::mouseClick(pressed, Qt::LeftButton);
            else QTest::keyClick(QApplication::focusWidget(), Qt::Key(pressKey));
        },
        {Key(Qt::Key(closeKey))});
    QCOMPARE(seen.size(), std::size_t{1});
    CHECK(CheckIsBox(seen[0], Utf8(profile.Texts.MsgNoControlFile), false));
    CHECK(CheckBothButtonsWork(*form, false));
}

void TWindowTest::UnknownStartDirectoryHasNoControlFile() {
#ifdef Q_OS_WIN
    QSKIP("Windows does not remove a folder that is a process's current directory");
#endif
    // Started in a directory removed under it, the window must not seek its control
    // files anywhere else, such as the root, where this test puts some when it can.
    std::vector<std::string> planted;
    for (const TDirectionProfile* profile : {&Profile1965To2000(), &Profile2000To1965()}) {
        std::string atRoot = "/";
        atRoot += profile->ControlFileName;
        if (std::filesystem::exists(atRoot) || ::access("/", W_OK) != 0) continue;
        WriteFile(atRoot, EncodeControlFile(GridRecords(*profile, ControlCapacity, 0.1, 0.1)));
        planted.push_back(atRoot);
    }
    struct TRemove {
        std::vector<std::string>& paths;
        ~TRemove() {
            for (const std::string& p : paths) std::filesystem::remove(p);
        }
    } removeLater{planted};

    std::unique_ptr<TForm1> form;
    {
        TTempDir gone;
        std::filesystem::current_path(gone.Path());
    }  // removed while it is the current directory
    form = std::make_unique<TForm1>();
    std::filesystem::current_path(startDir_);
    QCOMPARE(form->BaseDir(), std::string());
    form->show();
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    CHECK(CheckBothButtonsWork(*form, false));
}

void TWindowTest::PointNumbersReadRightInEitherEncoding_data() {
    QTest::addColumn<QByteArray>("number");
    QTest::newRow("UTF-8") << QByteArray("\xC5\xBC\xC3\xB3\xC5\x82w-1");
    QTest::newRow("Windows-1250") << QByteArray("\xBF\xF3\xB3w-1");
}

void TWindowTest::PointNumbersReadRightInEitherEncoding() {
    QFETCH(QByteArray, number);
    base_ = std::make_unique<TTempDir>();
    lists_ = std::make_unique<TTempDir>();
    WriteControlFiles();
    const std::string list = *lists_ / "lista.txt";
    WriteFile(list, InsideLine(Profile1965To2000(), "1") + "\n" + number.toStdString() + " 5600000 4736000 opis\n");
    std::unique_ptr<TForm1> form = OpenWindowIn(base_->Path().string());
    QVERIFY(form != nullptr);
    const std::vector<TSeenWindow> seen = Click(form->Button1, {Type(list), Key(Qt::Key_Return), Key(Qt::Key_Return)});
    QCOMPARE(seen.size(), std::size_t{3});
    CHECK(CheckIsBox(seen[2], QStringLiteral("Współrzędne poza powiatem żółw-1"), false));
    CHECK(CheckBothButtonsWork(*form, true));
}

void TWindowTest::TypedNameThatDoesNotExistEndsInTheErrorBox() {
    base_ = std::make_unique<TTempDir>();
    lists_ = std::make_unique<TTempDir>();
    WriteControlFiles();
    std::unique_ptr<TForm1> form = OpenWindowIn(base_->Path().string());
    QVERIFY(form != nullptr);
    const std::string missing = *lists_ / "nie_ma.txt";
    const std::vector<TSeenWindow> seen =
        Click(form->Button3, {Type(missing), Key(Qt::Key_Return), Key(Qt::Key_Return)});
    QCOMPARE(seen.size(), std::size_t{3});
    QVERIFY(seen[0].IsFileDialog);
    QVERIFY(!seen[0].KeptOpen);
    CHECK(CheckIsBox(seen[1], QString::fromStdString(missing), false));
    CHECK(CheckIsBox(seen[2], QStringLiteral("File not found."), true));
    QVERIFY(!std::filesystem::exists(*lists_ / "wynik_1965.txt"));
    QCOMPARE(form->focusWidget(), form->Button3);
    CHECK(CheckBothButtonsWork(*form, true));
}

// The program's start-up installs Qt's Polish texts, so the file dialog speaks the
// language of the window's own texts whatever the user's locale.
void TWindowTest::QtTextsArePolish() {
#ifdef Q_OS_WIN
    QSKIP("the cross-built Qt has no catalogues of its own; the installed program carries Debian's");
#endif
    QVERIFY(InstallPolishQtTexts(*QCoreApplication::instance()));
    base_ = std::make_unique<TTempDir>();
    WriteControlFiles();
    std::unique_ptr<TForm1> form = OpenWindowIn(base_->Path().string());
    QVERIFY(form != nullptr);
    const std::vector<TSeenWindow> seen = Click(form->Button1, {Key(Qt::Key_Escape)});
    for (QTranslator* texts : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(texts);
        delete texts;
    }
    QCOMPARE(seen.size(), std::size_t{2});
    QVERIFY(seen[0].IsFileDialog);
    QCOMPARE(seen[0].Title, QStringLiteral("Otwórz"));
    QCOMPARE(seen[0].Buttons, (QStringList{QStringLiteral("&Otwórz"), QStringLiteral("Anuluj")}));
    QCOMPARE(seen[0].Columns.value(0), QStringLiteral("Nazwa"));
    QCOMPARE(seen[0].NameFilters, QStringList{QStringLiteral("Wszystkie pliki (*)")});
}

void TWindowTest::LongTextIsBrokenAtHalfTheScreenWidth() {
    base_ = std::make_unique<TTempDir>();
    lists_ = std::make_unique<TTempDir>();
    WriteControlFiles();
    std::unique_ptr<TForm1> form = OpenWindowIn(base_->Path().string());
    QVERIFY(form != nullptr);
    const std::string list = *lists_ / "lista punktow z pomiaru sytuacyjnego wykonanego w grudniu 2013 roku.txt";
    WriteFile(list, "");
    const std::vector<TSeenWindow> seen = Click(form->Button1, {Type(list), Key(Qt::Key_Return), Key(Qt::Key_Return)});
    QCOMPARE(seen.size(), std::size_t{3});
    CHECK(CheckIsBox(seen[1], QString::fromStdString(list), false));
    const int halfScreen = QGuiApplication::primaryScreen()->geometry().width() / 2;
    QVERIFY(QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromStdString(list)) > halfScreen);
    QVERIFY(seen[1].TextWidth <= halfScreen);
    QVERIFY(seen[1].TextWidth > halfScreen / 2);
}

void TWindowTest::LongRunShowsProgressShortRunDoesNot_data() {
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("progressShown");
    QTest::newRow("several blocks past the delay") << 300000 << 0 << true;
    QTest::newRow("one block within the delay") << 50 << 60000 << false;
    QTest::newRow("several blocks within half a second") << 20000 << 60000 << false;
}

void TWindowTest::LongRunShowsProgressShortRunDoesNot() {
    QFETCH(int, points);
    QFETCH(int, delayMs);
    QFETCH(bool, progressShown);
    const TDirectionProfile& profile = Profile1965To2000();
    base_ = std::make_unique<TTempDir>();
    lists_ = std::make_unique<TTempDir>();
    WriteControlFiles();
    std::string content;
    for (int i = 0; i < points; ++i) content += InsideLine(profile, std::to_string(i)) + " opis\n";
    TTempDir reference;
    WriteFile(reference / "punkty.txt", content);
    TScriptedDialogs scripted(reference / "punkty.txt");
    QCOMPARE(RunTransformation(profile, base_->Path().string(), scripted), TRunOutcome::Converted);
    const std::string expected = ReadFile(reference / std::string(profile.ResultFileName));

    std::unique_ptr<TForm1> form = OpenWindowIn(base_->Path().string());
    QVERIFY(form != nullptr);
    form->Dialogs().SetProgressDelay(std::chrono::milliseconds(delayMs));
    const std::string list = *lists_ / "punkty.txt";
    WriteFile(list, content);
    bool sawProgress = false;
    const std::vector<TSeenWindow> seen = Drive([&] { QTest::mouseClick(form->Button1, Qt::LeftButton); },
                                                {Type(list), Key(Qt::Key_Return), Key(Qt::Key_Escape)}, &sawProgress);
    QCOMPARE(sawProgress, progressShown);
    QCOMPARE(seen.size(), std::size_t{3});
    CHECK(CheckIsBox(seen[1], QString::fromStdString(list), false));
    const std::string result = *lists_ / std::string(profile.ResultFileName);
    CHECK(CheckIsBox(seen[2], Utf8(profile.Texts.MsgDone) + QString::fromStdString(result), false));
    QCOMPARE(ReadFile(result), expected);
    QVERIFY(form->findChild<QWidget*>(QStringLiteral("ProgressBox")) == nullptr);
    CHECK(CheckBothButtonsWork(*form, true));
}

namespace {

// What the list of a run to be stopped is, and how the user stops it.
enum class TStoppedList { FifoWithoutWriter, SlowWriter, TwoMillionPoints };
enum class TStopBy { StopButton, Escape, CloseButton, WindowClose };

#ifndef _WIN32
// Writes a line to the FIFO at path every 20 ms from a thread of its own, from when a
// reader has opened it until the reader is gone or the object is destroyed.
class TSlowWriter {
public:
    explicit TSlowWriter(std::string path) : thread_([this, path = std::move(path)] { Write(path); }) {}
    ~TSlowWriter() {
        done_ = true;
        thread_.join();
    }
    int LinesWritten() const { return lines_; }

private:
    void Write(const std::string& path) {
        int fd = -1;
        while (!done_ && (fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (fd < 0) return;
        for (int i = 1; !done_; ++i) {
            const std::string line = InsideLine(Profile1965To2000(), std::to_string(i)) + " wolny\n";
            if (::write(fd, line.data(), line.size()) < 0 && errno != EAGAIN) break;  // the reader is gone
            ++lines_;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(fd);
    }

    std::atomic<bool> done_{false};
    std::atomic<int> lines_{0};
    std::thread thread_;
};
#else
// FIFOs are POSIX's: the Windows suite stops the runs of files alone.
class TSlowWriter {
public:
    explicit TSlowWriter(std::string) {}
};
#endif

void StopRun(QWidget* progressBox, TStopBy by, QWidget* window) {
    switch (by) {
        case TStopBy::StopButton:
            if (auto* stop = progressBox->findChild<QPushButton*>(QStringLiteral("StopButton"))) stop->click();
            return;
        case TStopBy::Escape:
            QTest::keyClick(progressBox->focusWidget() != nullptr ? progressBox->focusWidget() : progressBox,
                            Qt::Key_Escape);
            return;
        case TStopBy::CloseButton:
            progressBox->close();
            return;
        case TStopBy::WindowClose:
            window->close();
            return;
    }
}

}  // namespace

void TWindowTest::RunIsStoppedWhereverItIs_data() {
    QTest::addColumn<int>("listColumn");  // TStoppedList
    QTest::addColumn<int>("byColumn");    // TStopBy
#ifndef _WIN32
    QTest::newRow("FIFO without a writer, Anuluj") << int(TStoppedList::FifoWithoutWriter) << int(TStopBy::StopButton);
    QTest::newRow("FIFO without a writer, Esc") << int(TStoppedList::FifoWithoutWriter) << int(TStopBy::Escape);
    QTest::newRow("slow writer, the box's close") << int(TStoppedList::SlowWriter) << int(TStopBy::CloseButton);
    QTest::newRow("slow writer, the window's close") << int(TStoppedList::SlowWriter) << int(TStopBy::WindowClose);
#endif
    QTest::newRow("2 million points, Anuluj") << int(TStoppedList::TwoMillionPoints) << int(TStopBy::StopButton);
}

void TWindowTest::RunIsStoppedWhereverItIs() {
    QFETCH(int, listColumn);
    QFETCH(int, byColumn);
    const auto list = static_cast<TStoppedList>(listColumn);
    const auto by = static_cast<TStopBy>(byColumn);
    const TDirectionProfile& profile = Profile1965To2000();
    base_ = std::make_unique<TTempDir>();
    lists_ = std::make_unique<TTempDir>();
    WriteControlFiles();
    const std::string path = *lists_ / "punkty.txt";
    const std::string result = *lists_ / std::string(profile.ResultFileName);
    WriteFile(result, "stary wynik\r\n");
    std::unique_ptr<TSlowWriter> writer;
    if (list == TStoppedList::TwoMillionPoints) {
        const std::string line = InsideLine(profile, "") + " opis\n";  // " x y opis"
        std::string content;
        content.reserve(2000000 * (line.size() + 8));
        for (int i = 0; i < 2000000; ++i) content += std::to_string(i) + line;
        WriteFile(path, content);
    } else {
#ifndef _WIN32
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
        std::signal(SIGPIPE, SIG_IGN);  // the writer learns of the reader's end from EPIPE
#endif
    }

    std::unique_ptr<TForm1> form = OpenWindowIn(base_->Path().string());
    QVERIFY(form != nullptr);
    // The list's own points come a block at a time; the FIFO's run waits in the system
    // and is shown at the usual delay all the same.
    if (list == TStoppedList::TwoMillionPoints) form->Dialogs().SetProgressDelay(std::chrono::milliseconds(0));
    auto driver = std::make_unique<TDialogDriver>(std::vector<TResponse>{Type(path), Key(Qt::Key_Return), Key(Qt::Key_Return)});
    TForm1* window = form.get();
    driver->OnProgress = [&, window](QWidget* box) {
        StopRun(box, by, window);
    };
    if (list == TStoppedList::SlowWriter) writer = std::make_unique<TSlowWriter>(path);
    // Should the progress box never come, the run is stopped all the same, so that the
    // test fails rather than waits for ever.
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, [] { RequestRunStop(); });
    bound.start(60000);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    bound.stop();
    writer.reset();
    const std::vector<TSeenWindow> seen = driver->Seen;
    const bool sawProgress = driver->SawProgress;
    const QRect progressFrame = driver->ProgressFrame;
    const QStringList progressButtons = driver->ProgressButtons;
    driver.reset();  // the windows of the runs after are another's

    QVERIFY(sawProgress);
    QCOMPARE(progressButtons, QStringList{QStringLiteral("Anuluj")});
    // Centred like the message boxes, not at the window's corner over Button1.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY((progressFrame.center() - screen.center()).manhattanLength() <= 2);
    QCOMPARE(seen.size(), std::size_t{3});
    CHECK(CheckIsBox(seen[1], QString::fromStdString(path), false));
    CHECK(CheckIsBox(seen[2], QStringLiteral("Przerwano; wynik_2000.txt bez zmian"), false));
    QVERIFY(seen[2].Detail.contains(QStringLiteral("pozostał taki, jaki był")));
    QCOMPARE(ReadFile(result), std::string("stary wynik\r\n"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(lists_->Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    QCOMPARE(names, (std::vector<std::string>{"punkty.txt", std::string(profile.ResultFileName)}));
    QVERIFY(form->isVisible());  // the window's close asked for the stop, not to go
    QVERIFY(form->findChild<QWidget*>(QStringLiteral("ProgressBox")) == nullptr);
    CHECK(CheckBothButtonsWork(*form, true));
}

void TWindowTest::BoxesSayWhereAndWhy_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("controlFiles");
    QTest::addColumn<QByteArray>("content");  // of the list; null: the typed name does not exist
    QTest::addColumn<QString>("text");        // of the last box; {lists} and {base}: the folders
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<QString>("name");  // of the list typed into the dialog
    const QByteArray good = QByteArray::fromStdString(InsideLine(Profile1965To2000(), "1") + "\r\n" +
                                                      InsideLine(Profile1965To2000(), "2") + "\n");
    QTest::newRow("converted") << 1 << true << good << QStringLiteral("Wynik w pliku :{lists}/wynik_2000.txt")
                               << QStringLiteral("Przeliczono 2 punkty") << false << "lista.txt";
    QTest::newRow("bad x") << 1 << true << good + "3 55x0000.00 4736000\n"
                           << Utf8(Profile1965To2000().Texts.MsgBadNumber)
                           << QStringLiteral("Wiersz 3: pole x „55x0000.00” nie jest liczbą") << false
                           << "lista.txt";
    QTest::newRow("Windows-1250 field") << 1 << true << good + "3 \xBF\xF3\xB3w 4736000\n"
                                        << Utf8(Profile1965To2000().Texts.MsgBadNumber)
                                        << QStringLiteral("Wiersz 3: pole x „żółw” nie jest liczbą") << false
                                        << "lista.txt";
    QTest::newRow("pasted from a spreadsheet")
        << 1 << true << QByteArray("1021\t5497832.04\t4736000\r\n") << Utf8(Profile1965To2000().Texts.MsgBadNumber)
        << QStringLiteral("Wiersz 1: pola rozdzielone tabulatorami „1021\\x095497832.04\\x094736000”, "
                          "a potrzebne są spacje: nr x y tekst")
        << false << "lista.txt";
    QTest::newRow("saved as UTF-16") << 3 << true << QByteArray("\xFF\xFE" "1\0 \0" "5\0" "6\0", 10)
                                     << Utf8(Profile2000To1965().Texts.MsgBadNumber)
                                     << QStringLiteral("Wiersz 1: plik zapisany w UTF-16: zapisz go w kodowaniu "
                                                       "UTF-8 albo Windows-1250")
                                     << false << "lista.txt";
    QTest::newRow("other system") << 3 << true << QByteArray("1 5650000 4736000\r\n")
                                  << Utf8(Profile2000To1965().Texts.MsgWrongSystem)
                                  << QStringLiteral("Wiersz 1: y 4736000 < 8000000: to nie jest układ 2000") << false
                                  << "lista.txt";
    QTest::newRow("outside") << 1 << true << good + "A7 5489341.215 4736000"
                             << QStringLiteral("Współrzędne poza powiatem A7")
                             << QStringLiteral("Wiersz 3: x 5489341.215 < 5489342: poza obszarem powiatu") << false
                             << "lista.txt";
    QTest::newRow("no control file") << 3 << false << good << Utf8(Profile2000To1965().Texts.MsgNoControlFile)
                                     << QStringLiteral("{base}/dost20.bin: brak pliku sterującego") << false
                                     << "lista.txt";
    QTest::newRow("own result chosen") << 1 << true << good << Utf8(Profile1965To2000().Texts.MsgPickSourceFile)
                                       << QStringLiteral("{lists}/wynik_2000.txt: to plik wynikowy tego kierunku transformacji")
                                       << false << "wynik_2000.txt";
    QTest::newRow("file failure") << 1 << true << QByteArray() << QStringLiteral("File not found.")
                                  << QStringLiteral("{lists}/lista.txt: plik wejściowy, błąd otwarcia") << true
                                  << "lista.txt";
}

void TWindowTest::BoxesSayWhereAndWhy() {
    QFETCH(int, button);
    QFETCH(bool, controlFiles);
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QFETCH(QString, detail);
    QFETCH(bool, icon);
    QFETCH(QString, name);
    base_ = std::make_unique<TTempDir>();
    lists_ = std::make_unique<TTempDir>();
    if (controlFiles) WriteControlFiles();
    const std::string list = *lists_ / name.toStdString();
    if (!content.isNull()) WriteFile(list, content.toStdString());
    const QString folder = QString::fromStdString(lists_->Path().string());
    const QString baseFolder = QString::fromStdString(base_->Path().string());
    for (QString* t : {&text, &detail})
        t->replace(QStringLiteral("{lists}/"), folder + QDir::separator())
            .replace(QStringLiteral("{base}/"), baseFolder + QDir::separator());
    std::unique_ptr<TForm1> form = OpenWindowIn(base_->Path().string());
    QVERIFY(form != nullptr);
    std::vector<TResponse> responses{Type(list), Key(Qt::Key_Return), Key(Qt::Key_Return)};
    if (!controlFiles) responses = {Key(Qt::Key_Return)};
    const std::vector<TSeenWindow> seen = Click(button == 1 ? form->Button1 : form->Button3, responses);
    QCOMPARE(seen.size(), std::size_t{controlFiles ? 3u : 1u});
    if (controlFiles) QCOMPARE(seen[1].Detail, QString());  // the chosen path needs no more
    CHECK(CheckIsBox(seen.back(), text, icon));
    QCOMPARE(seen.back().Detail, detail);
    QVERIFY(seen.back().DetailSmaller);
}

// Sends a drag offering actions (a file manager offers all three) that enters button
// with mime and then drops there; returns whether the button took the drag, and with
// which action.
struct TDragAnswer {
    bool Taken = false;
    Qt::DropAction Action = Qt::IgnoreAction;
};

TDragAnswer DragAndDrop(QPushButton* button, const QMimeData& mime,
                        Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
    const QPoint centre = button->rect().center();
    QDragEnterEvent enter(centre, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(button, &enter);
    QDragMoveEvent move(centre, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(false);
    QApplication::sendEvent(button, &move);
    // Dropped even when refused, as a faulty platform might: the button must not run then.
    QDropEvent drop(QPointF(centre), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(button, &drop);
    // The run starts once the drop is over.
    QCoreApplication::processEvents();
    const bool taken = enter.isAccepted() && move.isAccepted() && drop.isAccepted();
    return {taken, taken ? drop.dropAction() : Qt::IgnoreAction};
}

void TWindowTest::FileIsConvertedWhetherChosenOrDropped_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("dropped");  // on the button; otherwise chosen in its real file dialog
    QTest::addColumn<QByteArray>("listName");  // the list's file name, bytes
    QTest::addColumn<QString>("shownName");    // as the path box shows it
    const QByteArray plain("punkty.txt"), spaced("punkty z pomiaru.txt");
    QTest::newRow("chosen, 1965 -> 2000") << 1 << false << plain << QString::fromUtf8(plain);
    QTest::newRow("chosen, 2000 -> 1965") << 3 << false << plain << QString::fromUtf8(plain);
    QTest::newRow("dropped, 1965 -> 2000") << 1 << true << spaced << QString::fromUtf8(spaced);
    QTest::newRow("dropped, 2000 -> 1965") << 3 << true << spaced << QString::fromUtf8(spaced);
    // Bytes of Windows-1250 in the name, as an older program wrote it: the URL's bytes are
    // the file's, shown decoded as Windows-1250.
    QTest::newRow("dropped, a name that is not UTF-8") << 1 << true << QByteArray("punkty_\xB3\xB9ka.txt")
                                                       << QStringLiteral("punkty_łąka.txt");
}

void TWindowTest::FileIsConvertedWhetherChosenOrDropped() {
    QFETCH(int, button);
    QFETCH(bool, dropped);
    QFETCH(QByteArray, listName);
    QFETCH(QString, shownName);
#ifdef Q_OS_WIN
    if (listName != shownName.toUtf8()) QSKIP("Windows names are UTF-16: no name is other bytes");
#endif
    const TDirectionProfile& profile = button == 1 ? Profile1965To2000() : Profile2000To1965();
    base_ = std::make_unique<TTempDir>();
    lists_ = std::make_unique<TTempDir>();
    WriteControlFiles();
    const std::string content = InsideLine(profile, "12") + "\r\n" + InsideLine(profile, "A-7") + " słup\n";
    const std::string expected = ReferenceResult(profile, content);
    QCOMPARE(std::count(expected.begin(), expected.end(), '\n'), 2);

    std::unique_ptr<TForm1> form = OpenWindowIn(base_->Path().string());
    QVERIFY(form != nullptr);
    const std::string list = *lists_ / listName.toStdString();
    WriteFile(list, content);
    QPushButton* target = button == 1 ? form->Button1 : form->Button3;
    std::vector<TSeenWindow> seen;
    if (dropped) {
        QMimeData mime;
        // As a file manager offers it: a URI list, the name's bytes percent-encoded.
        mime.setData(QStringLiteral("text/uri-list"),
                     QUrl::fromLocalFile(QString::fromStdString(lists_->Path().string()) + QLatin1Char('/')).toEncoded() +
                         listName.toPercentEncoding() + "\r\n");
        TDragAnswer answer;
        seen = Drive([&] { answer = DragAndDrop(target, mime); }, {Key(Qt::Key_Return), Key(Qt::Key_Return)});
        QVERIFY(answer.Taken);
        QCOMPARE(answer.Action, Qt::CopyAction);  // never a move, which would take the list away
        // No file dialog: the path box, then the closing box.
        QCOMPARE(seen.size(), std::size_t{2});
    } else {
        seen = Click(target, {Type(list), Key(Qt::Key_Return), Key(Qt::Key_Escape)});
        QCOMPARE(seen.size(), std::size_t{3});
        QVERIFY(seen[0].IsFileDialog);
        QVERIFY(!seen[0].KeptOpen);
        QCOMPARE(seen[0].FileNameAtStart, QString());
        QCOMPARE(seen[0].FileMode, QFileDialog::AnyFile);
        QCOMPARE(seen[0].AcceptMode, QFileDialog::AcceptOpen);
        QCOMPARE(seen[0].NameFilters, QStringList{QStringLiteral("All Files (*)")});  // Qt's "no filter"
        QCOMPARE(seen[0].Title, QStringLiteral("Open"));  // no caption of its own: Qt's default
        QCOMPARE(seen[0].ColumnsCut, QStringList());
        seen.erase(seen.begin());  // the boxes that follow, as after a drop
    }
    CHECK(CheckIsBox(seen[0], QString::fromStdString(lists_->Path().string()) + QDir::separator() + shownName, false));
    const std::string result = *lists_ / std::string(profile.ResultFileName);
    CHECK(CheckIsBox(seen[1], Utf8(profile.Texts.MsgDone) + QString::fromStdString(result), false));
    QCOMPARE(seen[1].Detail, QStringLiteral("Przeliczono 2 punkty"));
    QCOMPARE(ReadFile(result), expected);
    QCOMPARE(ReadFile(list), content);
    if (!dropped) QCOMPARE(form->focusWidget(), target);
    // Either way the file counts as chosen: the next dialog starts in its folder.
    const std::vector<TSeenWindow> next = Click(target, {Key(Qt::Key_Escape), Key(Qt::Key_Return)});
    QCOMPARE(next.size(), std::size_t{2});
    QVERIFY(next[0].IsFileDialog);
    QCOMPARE(next[0].Directory, QString::fromStdString(lists_->Path().string()));
    CHECK(CheckBothButtonsWork(*form, true));
}

void TWindowTest::SpreadsheetIsConvertedFromTheMenuOrDropped_data() {
    QTest::addColumn<int>("direction");  // 1: 1965 -> 2000, 3: 2000 -> 1965
    QTest::addColumn<bool>("dropped");   // on the direction's button; otherwise chosen from the menu
    QTest::addColumn<bool>("calc");      // the sample points as LibreOffice Calc saves them
    QTest::newRow("menu, 1965 -> 2000") << 1 << false << false;
    QTest::newRow("menu, 2000 -> 1965") << 3 << false << false;
    QTest::newRow("dropped .CSV, 1965 -> 2000") << 1 << true << false;
    QTest::newRow("the samples saved by Calc, menu") << 1 << false << true;
}

// The menu's entries take a spreadsheet's list, and so does a button a .csv is dropped
// on; the closing box tells the form found.
void TWindowTest::SpreadsheetIsConvertedFromTheMenuOrDropped() {
    QFETCH(int, direction);
    QFETCH(bool, dropped);
    QFETCH(bool, calc);
    const TDirectionProfile& profile = direction == 1 ? Profile1965To2000() : Profile2000To1965();
    base_ = std::make_unique<TTempDir>();
    lists_ = std::make_unique<TTempDir>();
    WriteControlFiles();
    const std::string textList = InsideLine(profile, "12") + "\n";
    std::string textResult = ReferenceResult(profile, textList);
    std::replace(textResult.begin(), textResult.end(), '.', ',');
    const std::string xOut = textResult.substr(3, 11), yOut = textResult.substr(15, 11);
    std::string csvLine = textList.substr(0, textList.size() - 1);
    std::replace(csvLine.begin(), csvLine.end(), '.', ',');
    std::replace(csvLine.begin(), csvLine.end(), ' ', ';');
    std::string content = "Nr;X;Y;Opis\r\n" + csvLine + ";\"słup; stary\"\r\n";
    std::string expected = "Nr;X;Y;Opis\r\n12;" + xOut + ";" + yOut + ";\"słup; stary\"\r\n";
    QString detail = QStringLiteral("Przeliczono 1 punkt; arkusz: średniki, przecinek dziesiętny, wiersz nagłówka");
    if (calc) {
        // The run's own bytes, which the command-line suite holds to punkty_1965.txt's.
        content = ReadFile(TRANSFORMACJA_TEST_DATA_DIR "/punkty_1965_calc.csv");
        expected = ReferenceResult(profile, content, TListKind::Spreadsheet);
        detail.replace(QStringLiteral("1 punkt"), QStringLiteral("50 punktów"));
    }

    std::unique_ptr<TForm1> form = OpenWindowIn(base_->Path().string());
    QVERIFY(form != nullptr);
    auto* tools = form->MenuBar1->findChild<QMenu*>(QStringLiteral("ToolsMenu"));
    QVERIFY(tools != nullptr);
    QCOMPARE(tools->title(), QStringLiteral("&Narzędzia"));
    QCOMPARE(form->SpreadsheetAction1965To2000->text(), QStringLiteral("Przelicz arkusz (CSV) 1965→2000…"));
    QCOMPARE(form->SpreadsheetAction2000To1965->text(), QStringLiteral("Przelicz arkusz (CSV) 2000→1965…"));
    const std::string list = *lists_ / (dropped ? "ARKUSZ.CSV" : "arkusz.csv");
    WriteFile(list, content);
    std::vector<TSeenWindow> seen;
    if (dropped) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(list))});
        seen = Drive([&] { QVERIFY(DragAndDrop(direction == 1 ? form->Button1 : form->Button3, mime).Taken); },
                     {Key(Qt::Key_Return), Key(Qt::Key_Return)});
    } else {
        QAction* entry = direction == 1 ? form->SpreadsheetAction1965To2000 : form->SpreadsheetAction2000To1965;
        seen = Drive([entry] { entry->trigger(); }, {Type(list), Key(Qt::Key_Return), Key(Qt::Key_Escape)});
        QCOMPARE(seen.size(), std::size_t{3});
        QVERIFY(seen[0].IsFileDialog);
        seen.erase(seen.begin());
    }
    QCOMPARE(seen.size(), std::size_t{2});
    const std::string result = *lists_ / ListResultFileName(profile, TListKind::Spreadsheet);
    CHECK(CheckIsBox(seen[1], Utf8(profile.Texts.MsgDone) + QString::fromStdString(result), false));
    QCOMPARE(seen[1].Detail, detail);
    QCOMPARE(ReadFile(result), expected);
    QCOMPARE(ReadFile(list), content);
    // The buttons still take point lists.
    CHECK(CheckBothButtonsWork(*form, true));
}

void TWindowTest::DropOfAnythingButOneLocalFileIsRefused_data() {
    QTest::addColumn<QStringList>("urls");  // "%1": the folder of the lists
    QTest::addColumn<QString>("text");      // text of the drag, when it has no URLs
    QTest::addColumn<int>("actions");       // offered by the drag
    const int all = int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    QTest::newRow("two files") << QStringList{QStringLiteral("file://%1/a.txt"), QStringLiteral("file://%1/b.txt")}
                               << QString() << all;
    QTest::newRow("a web address") << QStringList{QStringLiteral("https://example.org/a.txt")} << QString() << all;
    QTest::newRow("a folder") << QStringList{QStringLiteral("file://%1")} << QString() << all;
    QTest::newRow("text, no file") << QStringList() << QStringLiteral("1 5530000 4736000") << all;
    QTest::newRow("one file, but only to move it") << QStringList{QStringLiteral("file://%1/a.txt")} << QString()
                                                   << int(Qt::MoveAction);
}

void TWindowTest::DropOfAnythingButOneLocalFileIsRefused() {
    QFETCH(QStringList, urls);
    QFETCH(QString, text);
    QFETCH(int, actions);
    base_ = std::make_unique<TTempDir>();
    lists_ = std::make_unique<TTempDir>();
    WriteControlFiles();
    const QString folder = QString::fromStdString(lists_->Path().string());
    for (const char* name : {"a.txt", "b.txt"}) WriteFile(*lists_ / name, InsideLine(Profile1965To2000(), "1") + "\n");
    QMimeData mime;
    QList<QUrl> list;
    // Local files as the system's file manager offers them (QUrl::fromLocalFile also
    // gives Windows paths their file:///C:/ form).
    for (const QString& url : urls) {
        list << (url.startsWith(QStringLiteral("file://%1"))
                     ? QUrl::fromLocalFile(QDir::fromNativeSeparators(folder) + url.mid(9))
                     : QUrl(url));
    }
    if (!list.isEmpty()) mime.setUrls(list);
    if (!text.isEmpty()) mime.setText(text);
    std::unique_ptr<TForm1> form = OpenWindowIn(base_->Path().string());
    QVERIFY(form != nullptr);
    for (QPushButton* button : {form->Button1, form->Button3}) {
        TDragAnswer answer;
        const std::vector<TSeenWindow> seen =
            Drive([&] { answer = DragAndDrop(button, mime, Qt::DropActions(actions)); }, {});
        QVERIFY(!answer.Taken);
        QCOMPARE(seen.size(), std::size_t{0});
    }
    QVERIFY(!std::filesystem::exists(*lists_ / "wynik_2000.txt"));
    QVERIFY(!std::filesystem::exists(*lists_ / "wynik_1965.txt"));
    CHECK(CheckBothButtonsWork(*form, true));
}

void TWindowTest::FileDialogStartsInTheFolderOfTheLastChoice() {
    QSettings(QString::fromLatin1(SettingsOrganization), QString::fromLatin1(SettingsApplication)).clear();
    base_ = std::make_unique<TTempDir>();
    lists_ = std::make_unique<TTempDir>();
    WriteControlFiles();
    const QString folder = QString::fromStdString(lists_->Path().string());
    const std::string list = *lists_ / "punkty.txt";
    WriteFile(list, InsideLine(Profile1965To2000(), "1") + "\n");
    {
        std::unique_ptr<TForm1> form = OpenWindowIn(base_->Path().string());
        QVERIFY(form != nullptr);
        std::vector<TSeenWindow> seen = Click(form->Button1, {Key(Qt::Key_Escape), Key(Qt::Key_Return)});
        QCOMPARE(seen.size(), std::size_t{2});
        QCOMPARE(seen[0].Directory, QDir::toNativeSeparators(QDir::currentPath()));  // the first time: the current directory
        seen = Click(form->Button1, {Type(list), Key(Qt::Key_Return), Key(Qt::Key_Return)});
        QCOMPARE(seen.size(), std::size_t{3});
        seen = Click(form->Button3, {Key(Qt::Key_Escape), Key(Qt::Key_Return)});
        QCOMPARE(seen.size(), std::size_t{2});
        QCOMPARE(seen[0].Directory, folder);  // after a choice: its folder, for either button
    }
    // A new start of the program remembers it.
    std::unique_ptr<TForm1> restarted = OpenWindowIn(base_->Path().string());
    QVERIFY(restarted != nullptr);
    std::vector<TSeenWindow> seen = Click(restarted->Button1, {Key(Qt::Key_Escape), Key(Qt::Key_Return)});
    QCOMPARE(seen.size(), std::size_t{2});
    QCOMPARE(seen[0].Directory, folder);
    // A folder that is gone leaves the current directory.
    lists_.reset();
    seen = Click(restarted->Button1, {Key(Qt::Key_Escape), Key(Qt::Key_Return)});
    QCOMPARE(seen.size(), std::size_t{2});
    QCOMPARE(seen[0].Directory, QDir::toNativeSeparators(QDir::currentPath()));
}

void TWindowTest::FirstDialogFolderIsNeverAmongTheControlFiles_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("expected");  // "current" or "home"
    const QString installed = QStringLiteral("/etc/transformacja");
    const QStringList both{QStringLiteral("dost20.bin"), QStringLiteral("dost65.bin")};
    QTest::newRow("lists beside the control files") << QStringLiteral("/home/ala/data")
                                                    << (both + QStringList{QStringLiteral("punkty_1965.txt")})
                                                    << QStringLiteral("current");
    QTest::newRow("only the control files") << QStringLiteral("/home/ala/kopia") << both << QStringLiteral("home");
    QTest::newRow("one control file alone") << QStringLiteral("/srv/x") << QStringList{QStringLiteral("dost65.bin")}
                                            << QStringLiteral("home");
    QTest::newRow("an empty folder") << QStringLiteral("/home/ala/nowy") << QStringList() << QStringLiteral("current");
    QTest::newRow("a folder of lists") << QStringLiteral("/home/ala/pomiary")
                                       << QStringList{QStringLiteral("a.txt"), QStringLiteral("wynik_2000.txt")}
                                       << QStringLiteral("current");
    QTest::newRow("the installed control files") << installed << both << QStringLiteral("home");
    QTest::newRow("the installed folder with an old copy")
        << installed << (both + QStringList{QStringLiteral("dost65.bin.dpkg-old")}) << QStringLiteral("home");
    QTest::newRow("the installed folder written with a trailing separator")
        << QStringLiteral("/etc/transformacja/") << QStringList{QStringLiteral("x")} << QStringLiteral("home");
    QTest::newRow("the program's own folder") << QStringLiteral("/opt/transformacja")
                                              << QStringList{QStringLiteral("transformacja.exe")}
                                              << QStringLiteral("home");
#ifdef Q_OS_WIN
    const QString otherCase = QStringLiteral("home");
#else
    const QString otherCase = QStringLiteral("current");
#endif
    QTest::newRow("control files in capitals") << QStringLiteral("/srv/y")
                                               << QStringList{QStringLiteral("DOST65.BIN"), QStringLiteral("Dost20.bin")}
                                               << otherCase;
    QTest::newRow("the program's folder in other letters")
        << QStringLiteral("/OPT/Transformacja") << QStringList{QStringLiteral("x")} << otherCase;
}

void TWindowTest::FirstDialogFolderIsNeverAmongTheControlFiles() {
    QFETCH(QString, current);
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);
    const QString home = QStringLiteral("/home/ala");
    const QStringList installFolders{QStringLiteral("/etc/transformacja"), QStringLiteral("/opt/transformacja")};
    QCOMPARE(FirstDialogFolder(current, entries, installFolders, home), expected == QStringLiteral("home") ? home : current);
}

void TWindowTest::FreshStartAmongTheControlFilesOpensTheUsersFolder() {
    // As the installed menu entry starts the window: in the folder of the control
    // files, with nothing remembered.
    QSettings(QString::fromLatin1(SettingsOrganization), QString::fromLatin1(SettingsApplication)).clear();
    base_ = std::make_unique<TTempDir>();
    WriteControlFiles();
    std::unique_ptr<TForm1> form = OpenWindowIn(base_->Path().string());
    QVERIFY(form != nullptr);
    std::filesystem::current_path(base_->Path());
    const std::vector<TSeenWindow> seen = Click(form->Button1, {Key(Qt::Key_Escape), Key(Qt::Key_Return)});
    QCOMPARE(seen.size(), std::size_t{2});
    QVERIFY(seen[0].IsFileDialog);
    QVERIFY(QFileInfo(UserListsFolder()).isDir());
    QCOMPARE(seen[0].Directory, QDir::toNativeSeparators(QDir(UserListsFolder()).absolutePath()));
    CHECK(CheckIsBox(seen[1], Utf8(Profile1965To2000().Texts.MsgCancelled), false));
}

// A dialog asked for more than the screen holds (the file dialog at a scale factor of
// 2 on a 1920 x 1080 screen), or placed past its edge, is shown whole within the work
// area, its frame included.
void TWindowTest::DialogLargerThanTheScreenIsKeptInsideIt() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QRect& asked : {QRect(area.topLeft(), area.size() + QSize(300, 200)),
                               QRect(area.bottomRight() - QPoint(100, 100), QSize(400, 300))}) {
        QDialog dialog;
        dialog.setGeometry(asked);
        KeepInsideScreen(dialog);
        dialog.show();
        QTest::qWait(50);  // the second fitting, once the platform has placed it
        QVERIFY(area.contains(dialog.frameGeometry()));
        QVERIFY(dialog.width() < area.width() && dialog.height() < area.height());
    }
}

void TWindowTest::LongPathIsTakenWhereverTheSystemOpensIt_data() {
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<bool>("opens");  // false: a name longer than any system takes
    QTest::newRow("chosen") << false << true;
    QTest::newRow("dropped") << true << true;
    QTest::newRow("dropped, a name past the system's limit") << true << false;
}

// A list deep in an office's folders, its path over 300 characters with Polish letters,
// is converted, never taken for a cancelled choice; a dropped name the system cannot
// open ends in the error box saying why (Qt's own dialog keeps such a typed name from
// being chosen at all).
void TWindowTest::LongPathIsTakenWhereverTheSystemOpensIt() {
    QFETCH(bool, dropped);
    QFETCH(bool, opens);
    base_ = std::make_unique<TTempDir>();
    lists_ = std::make_unique<TTempDir>();
    WriteControlFiles();
    const std::string separator(1, PathSeparator);
    std::string folder = lists_->Path().string() + separator + "Pomiary" + separator + "Operaty techniczne 2024";
    while (Utf8(folder).size() < 280) folder += separator + "Zgłoszenie GKN.6640.1234.2024 – Gmina Łąka";
    std::filesystem::create_directories(fixtures::PathFromUtf8(folder));
    const std::string list = folder + separator + (opens ? "punkty_1965.txt" : std::string(300, 'p') + ".txt");
    QVERIFY(Utf8(list).size() > 300);
    const std::string content = InsideLine(Profile1965To2000(), "12") + "\n";
    if (opens) WriteFile(list, content);

    std::unique_ptr<TForm1> form = OpenWindowIn(base_->Path().string());
    QVERIFY(form != nullptr);
    std::vector<TSeenWindow> seen;
    if (dropped) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(Utf8(list))});
        TDragAnswer answer;
        seen = Drive([&] { answer = DragAndDrop(form->Button1, mime); }, {Key(Qt::Key_Return), Key(Qt::Key_Return)});
        QVERIFY(answer.Taken);
    } else {
        seen = Click(form->Button1, {TResponse{Qt::Key_unknown, Utf8(list)}, Key(Qt::Key_Return), Key(Qt::Key_Return)});
        QVERIFY(!seen.empty());
        QVERIFY(seen[0].IsFileDialog);
        seen.erase(seen.begin());
    }
    QCOMPARE(seen.size(), std::size_t{2});
    CHECK(CheckIsBox(seen[0], Utf8(list), false));
    const std::string result = folder + separator + "wynik_2000.txt";
    if (opens) {
        CHECK(CheckIsBox(seen[1], Utf8(Profile1965To2000().Texts.MsgDone) + Utf8(result), false));
        QCOMPARE(ReadFile(result), ReferenceResult(Profile1965To2000(), content));
    } else {
        CHECK(CheckIsBox(seen[1], QStringLiteral("Invalid filename."), true));
        QVERIFY2(seen[1].Detail.contains(QStringLiteral("system przyjmuje najwyżej 255")), qPrintable(seen[1].Detail));
        QVERIFY(!std::filesystem::exists(fixtures::PathFromUtf8(result)));
    }
}

// However small the screen's room (800 x 600 offscreen, 400 x 300 at twice the scale,
// as window_test_small_screen runs it), the whole window fits it and shrinks no
// further than the designed size.
void TWindowTest::WindowFitsTheScreen() {
    base_ = std::make_unique<TTempDir>();
    std::unique_ptr<TForm1> form = OpenWindowIn(base_->Path().string());
    QVERIFY(form != nullptr);
    const QSize room = form->screen()->availableGeometry().size();
    const QSize frame = form->frameGeometry().size() - form->size();
    const QSize designed(693, 478 + form->MenuBar1->height());
    QCOMPARE(form->minimumSize(), designed.boundedTo(room - frame));
    QVERIFY2(form->frameGeometry().width() <= room.width(), qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(form->frameGeometry().width()).arg(form->frameGeometry().height()).arg(room.width()).arg(room.height())));
    QVERIFY(form->frameGeometry().height() <= room.height());
    if (room.width() - frame.width() >= designed.width() && room.height() - frame.height() >= designed.height()) {
        QCOMPARE(form->size(), designed);
    }
}

// The start folder renamed while the window is open (an office tidying its share) is
// still where the control files are found.
void TWindowTest::StartFolderRenamedIsStillFound() {
#ifdef Q_OS_WIN
    QSKIP("Windows renames no folder that is a program's current directory");
#else
    base_ = std::make_unique<TTempDir>();
    lists_ = std::make_unique<TTempDir>();
    const std::string start = *lists_ / "dane";
    std::filesystem::create_directory(start);
    fixtures::WriteControlFiles(start);
    std::filesystem::current_path(start);
    auto form = std::make_unique<TForm1>();  // the start folder is the current directory
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    const std::string renamed = *lists_ / "dane przeniesione";
    std::filesystem::rename(start, renamed);
    const std::string list = *lists_ / "punkty.txt";
    WriteFile(list, InsideLine(Profile1965To2000(), "12") + "\n");
    const std::vector<TSeenWindow> seen = Click(form->Button1, {Type(list), Key(Qt::Key_Return), Key(Qt::Key_Return)});
    QCOMPARE(seen.size(), std::size_t{3});
    CHECK(CheckIsBox(seen[2], Utf8(Profile1965To2000().Texts.MsgDone) + QString::fromStdString(*lists_ / "wynik_2000.txt"),
                     false));
#endif
}

QTEST_MAIN(TWindowTest)
#include "window_test.moc"
