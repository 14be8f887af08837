/*
 * Tells whether a pending window change asks for less than a minimum width or height.
 */
#include "platform/window_message.h"

#include <windows.h>

namespace transformacja {

bool ProposesSizeBelow(const void* message, int minWidth, int minHeight) {
    const auto* msg = static_cast<const MSG*>(message);
    if (msg == nullptr || msg->message != WM_WINDOWPOSCHANGING) return false;
    const auto* proposed = reinterpret_cast<const WINDOWPOS*>(msg->lParam);
    // SWP_NOSIZE makes Windows ignore cx and cy.
    if ((proposed->flags & SWP_NOSIZE) != 0) return false;
    return proposed->cx < minWidth || proposed->cy < minHeight;
}

}  // namespace transformacja
