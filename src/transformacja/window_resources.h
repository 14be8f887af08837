#pragma once
// The pictures compiled into the program: the emblem of the window and the
// application icon.

#include <QIcon>
#include <QPixmap>

namespace transformacja {

// The emblem: a 123 x 150 colour picture on a transparent background.
QPixmap EmblemPicture();

// The application icon: 32 x 32 with a one-bit transparency mask.
QIcon ApplicationIcon();

}  // namespace transformacja
