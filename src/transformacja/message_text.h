#pragma once
// The texts of the message boxes: the run's byte strings made readable, and broken
// into lines of a given width.

#include <QFont>
#include <QString>

#include <string>

namespace transformacja {

// The text of a box from the bytes the run hands over: the program's own texts are
// UTF-8, while point numbers and paths are the file's bytes, often Windows-1250 in
// older Polish point lists. Each stretch of bytes from 0x80 up is decoded as UTF-8
// when it is valid UTF-8 as a whole, otherwise byte by byte as Windows-1250 (its five
// unassigned bytes as U+FFFD). ASCII passes as it is.
QString DecodeMessageText(const std::string& bytes);

// The text of a detail: as DecodeMessageText, but the quotation marks and the ellipsis
// the program puts around and after a quoted field ("„", "”", "…", UTF-8) are decoded
// apart from the field's bytes, which may be Windows-1250 touching them.
QString DecodeDetailText(const std::string& bytes);

// The Unicode character of one Windows-1250 byte.
char16_t Windows1250Character(unsigned char byte);

// text broken into lines no wider than width pixels in font: at spaces where it can,
// inside a word that is wider than a line by itself (a long path). The lines are joined
// by '\n' and keep every character of text, so removing the inserted '\n' gives it
// back; text's own line ends are kept.
QString WrapMessageText(const QString& text, const QFont& font, int width);

}  // namespace transformacja
