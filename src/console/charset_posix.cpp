/* charset_posix.cpp -- the texts converted to UTF-8 for a terminal whose
 * locale speaks it, with the C library's iconv and its own converters (no
 * table of the program's). */

#include "console/charset_posix.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstring>

/* ============================ The choice ================================ */

/* The conversion from the stored set to UTF-8, once it is open. */
static iconv_t converter;

bool CharsetOpenForTerminal(const char *stored) {
    setlocale(LC_CTYPE, "");
    if (strcmp(nl_langinfo(CODESET), "UTF-8") != 0) return false;
    converter = iconv_open("UTF-8", stored);
    return converter != (iconv_t)-1;
}

/* ============================ The conversion ============================ */

/* The converted bytes on their way out. A full output buffer of GBK
 * (64 KiB) fits whole: each of its characters takes at most half as many
 * bytes again in UTF-8, so a full buffer leaves in one write, as it does
 * unconverted. */
static char converted[96 * 1024];

bool CharsetWrite(const char *text, size_t size, bool (*write)(const char *bytes, size_t size)) {
    char *in = const_cast<char *>(text); /* iconv's own type; it only reads */
    while (size > 0) {
        char *out = converted;
        size_t room = sizeof converted;
        /* Stops where the room ends, or at a byte that begins no character
         * (or one cut short), having converted all before it. */
        iconv(converter, &in, &size, &out, &room);
        if (out == converted) {
            /* It stopped at once: that byte goes out as it is. */
            *out++ = *in++;
            size--;
        }
        if (!write(converted, (size_t)(out - converted))) return false;
    }
    return true;
}
