// transformacja: the desktop program. One window; each button press converts one
// point list in its direction, with the control files of the start directory.

#include <QApplication>
#include <QCommandLineParser>

#include <clocale>
#include <cstring>

#include "transformacja/application_title.h"
#include "transformacja/main_window.h"
#include "transformacja/qt_texts.h"
#include "transformacja/window_resources.h"
#include "transformacja_version.h"

namespace {

// --help and --version answer and end the program; other arguments are ignored, as
// they always were. They need no display, so a core application serves them.
void AnswerHelpOrVersion(int argc, char** argv) {
    bool asked = false;
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"--help", "-h", "-?", "--help-all", "--version", "-v"})
            asked = asked || std::strcmp(argv[i], option) == 0;
    if (!asked) return;
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(TRANSFORMACJA_VERSION));
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("transformacja " TRANSFORMACJA_VERSION ": converts point lists between the 1965 and "
                       "2000 coordinate systems,\nwith the control files of the directory it is started in."));
    const QCommandLineOption help = options.addHelpOption();
    const QCommandLineOption version = options.addVersionOption();
    options.parse(QCoreApplication::arguments());
    if (options.isSet(help)) options.showHelp();
    if (options.isSet(version)) options.showVersion();
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    AnswerHelpOrVersion(argc, argv);
    QApplication application(argc, argv);
    // The boxes take their caption from the application name; the window's own
    // caption is fixed.
    QApplication::setApplicationName(
        transformacja::ApplicationTitle(QCoreApplication::applicationFilePath()));
    QApplication::setWindowIcon(transformacja::ApplicationIcon());
    QApplication::setApplicationVersion(QStringLiteral(TRANSFORMACJA_VERSION));
    transformacja::InstallPolishQtTexts(application);

    transformacja::TForm1 Form1;
    // Qt applies the launcher's window options (-qwindowgeometry, and -geometry on X11)
    // to the first window shown.
    Form1.show();
    return application.exec();
}
