/* charset.cpp -- the texts converted to UTF-8 for a terminal that
 * speaks it, with the C library's iconv and its own converters (no table of
 * the program's). */

#include "console/posix/charset.h"

#include <ctype.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>

#include <cstring>

/* ============================ The choice ================================ */

/* The conversion from the stored set to UTF-8, once it is open. */
static iconv_t converter;

/* The name of the locale that sets the character set, as the C library
 * picks it: the first of LC_ALL, LC_CTYPE and LANG that is set and not
 * empty. Null when none is. */
static const char *LocaleName(void) {
    static const char *const variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char *variable : variables) {
        const char *name = getenv(variable);
        if (name && *name) return name;
    }
    return nullptr;
}

/* True when the 'size' bytes at 'set' name UTF-8, in any case and with or
 * without its hyphen ("UTF-8", "utf8"), as locale names spell it. */
static bool NamesUtf8(const char *set, size_t size) {
    const char *want = "utf8";
    for (size_t i = 0; i < size; i++) {
        if (set[i] == '-') continue;
        if (*want == '\0' || tolower((unsigned char)set[i]) != *want) return false;
        want++;
    }
    return *want == '\0';
}

/* The character set of a locale the system lacks, from its name alone
 * (language_TERRITORY.SET@modifier): true when SET names UTF-8. A name
 * without one says nothing, and keeps the stored bytes. */
static bool NameSpeaksUtf8(const char *name) {
    const char *dot = strchr(name, '.');
    if (!dot) return false;
    const char *set = dot + 1;
    return NamesUtf8(set, strcspn(set, "@"));
}

bool CharsetTerminalReadsUtf8(void) {
    const char *name = LocaleName();
    if (!name || strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0) return true;
    if (!setlocale(LC_CTYPE, "")) return NameSpeaksUtf8(name);
    const char *set = nl_langinfo(CODESET);
    return NamesUtf8(set, strlen(set));
}

bool CharsetOpen(const char *stored) {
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
