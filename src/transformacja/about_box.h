#pragma once
// "O programie": which program and which control files a PC uses, for an office to tell
// over the telephone: the version, the folder the control files are taken from and,
// for each, the start of its SHA-256 and the check's verdict of it.

#include <string>

#include "check/control_check.h"

class QWidget;

namespace transformacja {

// The text of the box, one fact a line: "transformacja 1.0", "Pliki sterujące z folderu:
// /etc/transformacja", "dost65.bin: SHA-256 8bd377d72c692e49…, …".
std::string AboutText(const TControlCheck& check);

// Checks baseDir's control files off the window's thread, then shows AboutText in a
// modal box over owner; returns when it is closed.
void ShowAboutBox(QWidget* owner, const std::string& baseDir);

}  // namespace transformacja
