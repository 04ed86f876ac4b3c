/* pause.cpp -- the pause that ends the run, the same on every platform; the
 * platform tells whether a person is at the console and waits for the key. */

#include "console/pause.h"

#include "console/output.h"
#include "console/platform.h"

void ConsolePause(void) {
    ConsoleWrite(ConsolePauseText, sizeof ConsolePauseText - 1);
    if (PlatformAtConsole()) {
        ConsoleFlush(); /* the text is on the screen before the wait */
        PlatformWaitForKey(ConsolePauseText, sizeof ConsolePauseText - 1);
    }
    /* Without a wait, the text and its line break leave in one write. */
    ConsoleWriteText("\n");
    ConsoleFlush();
}
