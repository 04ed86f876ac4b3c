/* charset.h -- the texts in the character set of the terminal that
 * shows them, on POSIX systems.
 *
 * The program stores its texts in one character set (GBK), and scripts that
 * read it through a pipe or a file compare those bytes. A terminal that
 * reads UTF-8 cannot show them, so there, and only there, they are
 * converted on their way out, by the C library's iconv. Part of the POSIX
 * platform: its reads and writes (io.cpp) alone include this. */

#ifndef SQ_CONSOLE_POSIX_CHARSET_H
#define SQ_CONSOLE_POSIX_CHARSET_H

#include <stddef.h>

/* Tell, once at the start, whether the terminal reads UTF-8, by what the
 * locale that the environment names (LC_ALL, else LC_CTYPE, else LANG)
 * says of it: none at all, or C or POSIX, is a terminal nobody configured,
 * taken for UTF-8, as nearly every terminal is; a locale the system has, by
 * the character set the system gives it; one it lacks, by the set its name
 * gives after the dot (UTF-8 or utf8, in any case). Every other set (GBK,
 * GB18030 and GB2312, whose terminals read the stored bytes, among them)
 * is no UTF-8. Call only for a terminal: it may set the program's LC_CTYPE
 * from the environment. */
bool CharsetTerminalReadsUtf8(void);

/* Open the conversion of the texts stored in 'stored' (a name iconv knows,
 * such as "GBK") to UTF-8, for CharsetWrite. Returns false when the C
 * library has no such conversion. */
bool CharsetOpen(const char *stored);

/* Convert the 'size' bytes at 'text' to UTF-8 and hand them to 'write', in
 * as many pieces as the conversion's buffer needs. A byte that begins no
 * character of the stored set goes out as it is, so nothing is ever lost;
 * the program hands on only whole texts, so that never happens to its own
 * bytes. Returns false as soon as 'write' does, true once all has left. */
bool CharsetWrite(const char *text, size_t size, bool (*write)(const char *bytes, size_t size));

#endif
