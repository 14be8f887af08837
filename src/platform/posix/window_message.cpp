#include "platform/window_message.h"

namespace transformacja {

// X11 and Wayland keep a window at its minimum through the size hints the toolkit sets.
bool ProposesSizeBelow(const void*, int, int) { return false; }

}  // namespace transformacja
