#pragma once
// The texts of the message boxes: the run's byte strings made readable, and broken
// into lines of a given width.

#include <QFont>
#include <QString>

#include <string>

namespace transformacja {

// The text of a box from the bytes the run hands over: the program's own texts are
// UTF-8, while point numbers and paths are the file's bytes, often Windows-1250 in
// older Polish point lists; decoded by the core's DecodeUtf8OrWindows1250, so that the
// window shows them as the command-line program prints them, on every system.
QString DecodeMessageText(const std::string& bytes);

// The text of a detail: as DecodeMessageText, but the quotation marks and the ellipsis
// the program puts around and after a quoted field ("„", "”", "…", UTF-8) are decoded
// apart from the field's bytes, which may be Windows-1250 touching them.
QString DecodeDetailText(const std::string& bytes);

// text broken into lines no wider than width pixels in font: at spaces where it can,
// inside a word that is wider than a line by itself (a long path). The lines are joined
// by '\n' and keep every character of text, so removing the inserted '\n' gives it
// back; text's own line ends are kept.
QString WrapMessageText(const QString& text, const QFont& font, int width);

}  // namespace transformacja
