/* desktop-keeper: holds a Wine prefix's desktop while programs come and go
 * (scripts/windows/wine-run starts it, under the prefix's lock, and ends it).
 *
 * Wine closes the desktop a second after its last program, and the next
 * program to need it starts explorer.exe again, waiting at most ten seconds
 * for it; past that, Wine's server makes a desktop that nobody serves, where
 * no message-only window can be made and a program sending to the desktop
 * waits for ever. Beside a dozen programs starting at once that wait is not
 * enough. So the desktop is made once, while nothing else runs, and kept.
 *
 * Prints "ready" once the desktop has its manager and takes a message-only
 * window, else a line saying what failed, and exits 1. Then waits until its
 * standard input ends. It keeps no window: a window nobody serves would hold
 * up any program that sends to all windows. */
#include <windows.h>
#include <stdio.h>

static int fail(const char *what)
{
    printf("%s (error %lu)\n", what, (unsigned long)GetLastError());
    fflush(stdout);
    return 1;
}

int main(void)
{
    DWORD manager = 0;
    HWND desktop = GetDesktopWindow();
    if (!desktop || !GetWindowThreadProcessId(desktop, &manager) || !manager)
        return fail("the desktop has no manager: explorer.exe did not take it within Wine's 10 s");
    HWND probe = CreateWindowExW(0, L"Static", NULL, 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    if (!probe) return fail("the desktop takes no message-only window");
    DestroyWindow(probe);
    printf("ready\n");
    fflush(stdout);

    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[64];
    DWORD got;
    while (ReadFile(input, buffer, sizeof buffer, &got, NULL) && got > 0) {
    }
    return 0;
}
