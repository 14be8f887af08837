/*
 * Makes the title from the executable's path; a file name that begins with a full stop gives an
 * empty title.
 */
#include "transformacja/application_title.h"

#include <QFileInfo>

namespace transformacja {

QString ApplicationTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype stop = name.indexOf(u'.');
    if (stop >= 0) name.truncate(stop);
    if (name.isEmpty()) return name;
    return name.left(1) + name.mid(1).toLower();
}

}  // namespace transformacja
