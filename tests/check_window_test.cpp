// The control-file check in the window: its menu entry, the check window's verdict,
// report and map, their saving, and "O programie"; run under Qt's offscreen platform.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>

#include "check/sha256.h"
#include "files/control_file.h"
#include "test_support.h"
#include "transformacja/application_title.h"
#include "transformacja/check_window.h"
#include "transformacja/main_window.h"
#include "transformacja/map_view.h"
#include "transformacja_version.h"

namespace transformacja {
namespace {

using fixtures::MarkersOf;
using fixtures::ReadFile;
using fixtures::RunProcess;
using fixtures::TProcessResult;
using fixtures::TTempDir;
using fixtures::WriteFile;

const std::string kData = TRANSFORMACJA_DATA_DIR;

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

enum { kSamples, kSwapped, kOffice };

// A sample with its first correction moved by 0.1 mm: no sample any more, and as sound.
std::string OfficeFile(const std::string& sample) {
    std::vector<TControlRecord> records;
    for (std::size_t i = 0; i + ControlRecordSize <= sample.size(); i += ControlRecordSize)
        records.push_back(DecodeControlRecord(reinterpret_cast<const unsigned char*>(sample.data() + i)));
    records[0].DX += 0.0001;
    return EncodeControlFile(records);
}

// The texts of the modal boxes that appear, each closed as soon as it is seen.
class TBoxCloser : public QObject {
public:
    TBoxCloser() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* box = QApplication::activeModalWidget();
            if (box == nullptr || !box->isVisible()) return;
            if (auto* text = box->findChild<QLabel*>(QStringLiteral("MessageText")))
                Texts << text->text().remove(QLatin1Char('\n'));
            box->close();
        });
        timer_.start(5);
    }
    QStringList Texts;

private:
    QTimer timer_;
};

}  // namespace

class TCheckWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void CheckWindowShowsTheVerdictReportAndMap_data();
    void CheckWindowShowsTheVerdictReportAndMap();
    void SavedReportAndMapAreTheCommandLinesBytes();
    void AboutNamesTheVersionAndTheControlFiles();

private:
    // The main window started in a folder holding these control files, and its check
    // window once the check is shown.
    std::unique_ptr<TForm1> OpenWindowWith(const std::string& bytes65, const std::string& bytes20);
    TCheckWindow* OpenCheckWindow(TForm1& form);
    // transformacja-cli sprawdz in base_, with these arguments.
    TProcessResult CliCheck(const std::vector<std::string>& args);

    std::string sample65_, sample20_;
    std::unique_ptr<TTempDir> base_;
};

void TCheckWindowTest::initTestCase() {
    QApplication::setApplicationName(ApplicationTitle(QCoreApplication::applicationFilePath()));
    sample65_ = ReadFile(kData + "/dost65.bin");
    sample20_ = ReadFile(kData + "/dost20.bin");
}

std::unique_ptr<TForm1> TCheckWindowTest::OpenWindowWith(const std::string& bytes65, const std::string& bytes20) {
    base_ = std::make_unique<TTempDir>();
    WriteFile(*base_ / "dost65.bin", bytes65);
    WriteFile(*base_ / "dost20.bin", bytes20);
    const std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(base_->Path());
    auto form = std::make_unique<TForm1>();
    std::filesystem::current_path(start);
    form->show();
    QApplication::setActiveWindow(form.get());
    if (!QTest::qWaitForWindowActive(form.get())) return nullptr;
    return form;
}

TCheckWindow* TCheckWindowTest::OpenCheckWindow(TForm1& form) {
    form.CheckAction->trigger();
    auto* window = form.findChild<TCheckWindow*>(QStringLiteral("CheckWindow"));
    if (window == nullptr) return nullptr;
    // The check runs on a thread of its own: the window is there, and paints, at once.
    if (!window->isVisible() || !window->VerdictLabel->text().startsWith(QStringLiteral("Sprawdzanie"))) return nullptr;
    if (!QTest::qWaitFor([window] { return window->Done(); }, 60000)) return nullptr;
    return window;
}

TProcessResult TCheckWindowTest::CliCheck(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"sprawdz"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProcess(TRANSFORMACJA_CLI_PATH, all, {base_->Path().string(), {}, -1});
}

void TCheckWindowTest::CheckWindowShowsTheVerdictReportAndMap_data() {
    QTest::addColumn<int>("pair");  // kSamples, kSwapped, kOffice
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("finding");
    QTest::newRow("an office's pair") << int(kOffice) << int(TCheckVerdict::Sound)
                                      << QStringLiteral("wynik: pliki sterujące są w porządku");
    QTest::newRow("the samples") << int(kSamples) << int(TCheckVerdict::NeedsLook)
                                 << QStringLiteral("dost65.bin: to przykładowe pliki sterujące: nie do prac geodezyjnych");
    QTest::newRow("a swapped pair")
        << int(kSwapped) << int(TCheckVerdict::Unusable)
        << QStringLiteral("dost65.bin: punkty leżą w układzie 2000, a nie 1965: to plik dost20.bin? czy pliki zamieniono?");
}

void TCheckWindowTest::CheckWindowShowsTheVerdictReportAndMap() {
    QFETCH(int, pair);
    QFETCH(int, verdict);
    QFETCH(QString, finding);
    std::unique_ptr<TForm1> form = pair == kSwapped  ? OpenWindowWith(sample20_, sample65_)
                                   : pair == kOffice ? OpenWindowWith(OfficeFile(sample65_), OfficeFile(sample20_))
                                                     : OpenWindowWith(sample65_, sample20_);
    QVERIFY(form != nullptr);
    TCheckWindow* window = OpenCheckWindow(*form);
    QVERIFY(window != nullptr);
    QCOMPARE(window->windowTitle(), QCoreApplication::applicationName());
    QCOMPARE(int(window->Outcome().Verdict), verdict);
    QCOMPARE(window->VerdictLabel->text(), VerdictWords(TCheckVerdict(verdict)));
    QVERIFY(window->VerdictLabel->styleSheet().contains(VerdictColour(TCheckVerdict(verdict)).name()));

    // The report's lines as the command line prints them, byte for byte as UTF-8.
    const TProcessResult cli = CliCheck({});
    QCOMPARE(window->ReportText->toPlainText().toUtf8().toStdString(), cli.Out);
    QVERIFY2(window->ReportText->toPlainText().contains(finding), qPrintable(window->ReportText->toPlainText()));
    QVERIFY(window->ReportText->isReadOnly());
    QVERIFY(window->ReportText->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));

    // The map drawn, one marker a control point of each file.
    if (!TMapView::CanDraw()) QEXPECT_FAIL("", "this build has no Qt SVG to draw the map with", Continue);
    QVERIFY(window->MapView->HasMap());
    for (const char* group : {"punkty-1965", "punkty-2000"}) {
        if (TMapView::CanDraw()) QVERIFY(!window->MapView->ElementBounds(QString::fromLatin1(group)).isEmpty());
        QCOMPARE(MarkersOf(window->Outcome().Map, group), ControlCapacity);
    }
    QVERIFY(window->SaveMapButton->isEnabled() && window->SaveReportButton->isEnabled());

    // Samples, whatever their names: the main window says so.
    QVERIFY(QTest::qWaitFor([&] { return form->SampleNoticeKnown(); }, 10000));
    QCOMPARE(form->SampleNotice->isVisible(), pair != kOffice);
}

void TCheckWindowTest::SavedReportAndMapAreTheCommandLinesBytes() {
    std::unique_ptr<TForm1> form = OpenWindowWith(sample65_, sample20_);
    TCheckWindow* window = OpenCheckWindow(*form);
    QVERIFY(window != nullptr);
    TTempDir out;
    window->SaveMapTo(Utf8(out / "mapa.svg"));
    window->SaveReportTo(Utf8(out / "raport.txt"));
    const TProcessResult cli = CliCheck({"--mapa", "cli.svg"});
    QCOMPARE(ReadFile(out / "mapa.svg"), ReadFile(*base_ / "cli.svg"));
    QCOMPARE(ReadFile(out / "raport.txt"), cli.Out);

    // Never over a control file: the error box, and the file as it was.
    TBoxCloser boxes;
    window->SaveMapTo(Utf8(*base_ / "dost65.bin"));
    QCOMPARE(boxes.Texts, QStringList{QStringLiteral("I/O error 32.")});
    QVERIFY(ReadFile(*base_ / "dost65.bin") == sample65_);
}

void TCheckWindowTest::AboutNamesTheVersionAndTheControlFiles() {
    // One sample, one file of the office's own: each named by its digest and verdict.
    const std::vector<TControlRecord> own = fixtures::GridRecords(Profile2000To1965(), ControlCapacity, -0.1, 0.2);
    const std::string office20 = EncodeControlFile(own);
    std::unique_ptr<TForm1> form = OpenWindowWith(sample65_, office20);
    TBoxCloser boxes;
    QTest::keyClick(form.get(), Qt::Key_F1);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Texts.size(), 1, 30000);
    const QString text = boxes.Texts.front();
    QVERIFY2(text.startsWith(QStringLiteral("transformacja " TRANSFORMACJA_VERSION)), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Pliki sterujące z folderu: ") + Utf8(base_->Path().string())));
    QVERIFY(text.contains(QStringLiteral("dost65.bin: SHA-256 ") + Utf8(Sha256Hex(sample65_).substr(0, 16)) +
                          QStringLiteral("…, to przykładowe pliki sterujące: nie do prac geodezyjnych")));
    QVERIFY(text.contains(QStringLiteral("dost20.bin: SHA-256 ") + Utf8(Sha256Hex(office20).substr(0, 16)) + QStringLiteral("…, ")));
    QVERIFY(!text.contains(QStringLiteral("dost20.bin: SHA-256 ") + Utf8(Sha256Hex(office20).substr(0, 17))));
}

}  // namespace transformacja

QTEST_MAIN(transformacja::TCheckWindowTest)
#include "check_window_test.moc"
