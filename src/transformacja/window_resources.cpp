#include "transformacja/window_resources.h"

// Resources compiled into a static library are linked only when they are referred
// to, and Q_INIT_RESOURCE must be used outside any namespace.
static void RegisterWindowResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(transformacja);
        return true;
    }();
    (void)registered;
}

namespace transformacja {

QPixmap EmblemPicture() {
    RegisterWindowResources();
    return QPixmap(QStringLiteral(":/transformacja/emblem.png"));
}

QIcon ApplicationIcon() {
    RegisterWindowResources();
    return QIcon(QStringLiteral(":/transformacja/icon.png"));
}

}  // namespace transformacja
