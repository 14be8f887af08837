/*
 * Loads a Qt translation catalogue and installs it; the translator is the application's child, so
 * it lives as long as its texts are needed.
 */
#include "transformacja/qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace transformacja {

bool InstallPolishQtTexts(QCoreApplication& application) {
    auto* texts = new QTranslator(&application);
    if (!texts->load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(texts)) {
        delete texts;
        return false;
    }
    return true;
}

}  // namespace transformacja
