/* key.h -- where the bytes of one key end, for the pause at a POSIX
 * terminal.
 *
 * A key sends one byte or several: a character of the terminal's set (one
 * byte of ASCII, two of GBK, two to four of UTF-8), an escape sequence (CSI:
 * ESC [, parameter and intermediate bytes, a final byte from 0x40 to 0x7E;
 * SS3: ESC O and one byte), or ESC before another key, as Alt sends it. The
 * pause ends as soon as it has one whole key, and waits for the rest of a
 * key that has only begun (a lone ESC, ESC [ with no final byte yet, a
 * character's first byte). A byte that begins no character is a key of its
 * own, and so is a sequence that a byte breaks off: nothing waits for what
 * cannot come. Part of the POSIX platform: the wait for the key
 * (wait_for_key.cpp) alone includes this. */

#ifndef SQ_CONSOLE_POSIX_KEY_H
#define SQ_CONSOLE_POSIX_KEY_H

#include <stddef.h>

/* How far the bytes taken so far have come into a key. */
struct KeyBytes {
    bool utf8;           /* the terminal's characters are UTF-8, else GBK */
    unsigned char state; /* what the next byte continues (key.cpp) */
    unsigned char left;  /* the bytes a character still needs */
};

/* Begin a new key at a terminal whose characters are UTF-8 ('utf8') or, as
 * any other terminal's are taken, GBK. */
void KeyStart(KeyBytes &key, bool utf8);

/* Take in the 'size' bytes at 'bytes', which came after those taken so far.
 * Returns true once they complete the key; the bytes after its end are not
 * looked at. False while the key has only begun, or no byte has come. */
bool KeyTake(KeyBytes &key, const char *bytes, size_t size);

#endif
