#pragma once
// The texts Qt itself shows (the file dialog's buttons, column titles and context
// menus, the standard buttons) in Polish, as the program's own texts are.

class QCoreApplication;

namespace transformacja {

// Installs Qt's Polish catalogue (qtbase_pl.qm) into application, whatever the user's
// locale: from Qt's translations folder (/usr/share/qt6/translations on Debian, the
// translations folder beside the program on Windows, as its qt.conf says). Returns
// false, and leaves Qt's English texts, when the catalogue is not there.
bool InstallPolishQtTexts(QCoreApplication& application);

}  // namespace transformacja
