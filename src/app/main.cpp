// transformacja: the desktop program. One window; each button press converts one
// point list in its direction, with the control files of the start directory.

#include <QApplication>
#include <QCommandLineParser>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/system_file.h"
#include "transformacja/application_title.h"
#include "transformacja/main_window.h"
#include "transformacja/qt_texts.h"
#include "transformacja/window_resources.h"
#include "transformacja_version.h"

namespace {

constexpr int kExitUsage = 64;

// Qt's own options that a launcher or a session manager may give, each followed by its
// value; QApplication takes them.
constexpr const char* kQtOptionsWithValue[] = {"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
                                               "-qwindowgeometry", "-qwindowtitle", "-qwindowicon", "-geometry",
                                               "-display", "-style", "-stylesheet", "-session"};
constexpr const char* kQtFlags[] = {"-reverse"};
constexpr const char* kHelpOptions[] = {"--help", "-h", "-?", "--help-all"};
constexpr const char* kVersionOptions[] = {"--version", "-v"};

enum class TAsked { Window, Help, Version, Unknown };

template <typename Names>
bool IsOneOf(const char* argument, const Names& names) {
    return std::any_of(std::begin(names), std::end(names),
                       [argument](const char* name) { return std::strcmp(argument, name) == 0; });
}

// What the arguments ask for. Options are those the help lists and Qt's window options;
// any other argument beginning with "-" is unknown. Other arguments are ignored, as
// they always were.
TAsked Asked(int argc, char** argv) {
    TAsked asked = TAsked::Window;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (IsOneOf(argument, kHelpOptions)) {
            if (asked == TAsked::Window) asked = TAsked::Help;
        } else if (IsOneOf(argument, kVersionOptions)) {
            if (asked == TAsked::Window) asked = TAsked::Version;
        } else if (IsOneOf(argument, kQtOptionsWithValue)) {
            if (i + 1 == argc) return TAsked::Unknown;
            ++i;
        } else if (!IsOneOf(argument, kQtFlags) && argument[0] == '-' && argument[1] != '\0') {
            return TAsked::Unknown;
        }
    }
    return asked;
}

// --help, --version and a wrong option are answered without a display, by a core
// application: the help or the version on standard output, a wrong option with the
// help on standard error and status 64. Returns only when the window is asked for.
void AnswerWithoutWindow(int argc, char** argv) {
    const TAsked asked = Asked(argc, argv);
    if (asked == TAsked::Window) return;
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(TRANSFORMACJA_VERSION));
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("transformacja " TRANSFORMACJA_VERSION ": converts point lists between the 1965 and "
                       "2000 coordinate systems,\nwith the control files of the directory it is started in.\n"
                       "Qt's window options are taken too, each but the last with a value: -platform,\n"
                       "-platformpluginpath, -platformtheme, -plugin, -qwindowgeometry, -qwindowtitle,\n"
                       "-qwindowicon, -geometry, -display, -style, -stylesheet, -session, -reverse."));
    options.addHelpOption();
    options.addVersionOption();
    if (asked == TAsked::Version) options.showVersion();
    if (asked == TAsked::Help) options.showHelp();
    std::fputs(options.helpText().toLocal8Bit().constData(), stderr);
    std::exit(kExitUsage);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    transformacja::WriteFailuresInsteadOfFileSizeSignal();
    AnswerWithoutWindow(argc, argv);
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
