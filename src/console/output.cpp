/* output.cpp -- the output buffer: texts collect here and leave through the
 * platform's write, when the buffer is full or when ConsoleFlush is called. */

#include "console/output.h"

#include <charconv>

#include "console/platform.h"

/* The bytes added and not yet handed on. */
static struct {
    char bytes[1 << 16];
    size_t len;
} output;

void ConsoleWrite(const char *text, size_t size) {
    if (size > sizeof output.bytes - output.len) {
        ConsoleFlush();
        /* A text larger than the whole buffer goes out directly. */
        if (size > sizeof output.bytes) {
            PlatformWrite(text, size);
            return;
        }
    }
    memcpy(output.bytes + output.len, text, size);
    output.len += size;
}

void ConsoleWriteInt(int value) {
    const size_t most = 11; /* a sign and ten digits */
    if (sizeof output.bytes - output.len < most) ConsoleFlush();
    char *start = output.bytes + output.len;
    output.len += (size_t)(std::to_chars(start, start + most, value).ptr - start);
}

void ConsoleFlush(void) {
    if (output.len == 0) return;
    PlatformWrite(output.bytes, output.len);
    output.len = 0;
}
