#pragma once
// What a window's system message asks of the window's size. One implementation per
// system: posix/window_message.cpp, windows/window_message.cpp.

namespace transformacja {

// True when message, a system message as the window toolkit hands it on (a MSG on
// Windows), proposes an outer size of the window narrower than minWidth or lower than
// minHeight, in the system's pixels. False for every other message, and on systems whose
// toolkit asks the window manager for the minimum itself.
bool ProposesSizeBelow(const void* message, int minWidth, int minHeight);

}  // namespace transformacja
