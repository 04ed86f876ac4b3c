/* key.cpp -- the bytes of one key, byte by byte: a small state
 * machine that says at which byte the key ends. */

#include "console/posix/key.h"

/* What the next byte continues. */
enum KeyState : unsigned char {
    KeyNone,      /* no key begun yet: the next byte begins it */
    KeyEscape,    /* after ESC */
    KeyCsi,       /* after ESC [ and any parameter or intermediate bytes */
    KeySs3,       /* after ESC O */
    KeyCharacter, /* inside a character, 'left' bytes still to come */
};

void KeyStart(KeyBytes &key, bool utf8) {
    key.utf8 = utf8;
    key.state = KeyNone;
    key.left = 0;
}

/* The bytes that follow the first of a character of the key's set that
 * begins with 'byte': 0 for ASCII and for a byte that begins none. */
static unsigned char BytesAfter(const KeyBytes &key, unsigned char byte) {
    if (!key.utf8) return byte >= 0x81 && byte <= 0xFE ? 1 : 0;
    if (byte >= 0xC2 && byte <= 0xDF) return 1;
    if (byte >= 0xE0 && byte <= 0xEF) return 2;
    if (byte >= 0xF0 && byte <= 0xF4) return 3;
    return 0;
}

/* True when 'byte' may stand inside a character of the key's set after its
 * first byte: UTF-8's continuation bytes, GBK's second bytes. */
static bool Continues(const KeyBytes &key, unsigned char byte) {
    if (key.utf8) return byte >= 0x80 && byte <= 0xBF;
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

/* Begin a key with 'byte'. Returns true when that byte is the whole key. */
static bool Begin(KeyBytes &key, unsigned char byte) {
    key.left = byte == 0x1B ? 0 : BytesAfter(key, byte);
    key.state = byte == 0x1B ? KeyEscape : key.left > 0 ? KeyCharacter : KeyNone;
    return key.state == KeyNone;
}

/* Take in one byte. Returns true when the key ends with it, whole, or
 * before it: a byte that cannot continue what has begun breaks it off, a
 * key of its own. */
static bool TakeByte(KeyBytes &key, unsigned char byte) {
    switch (key.state) {
        case KeyEscape:
            if (byte == '[') {
                key.state = KeyCsi;
                return false;
            }
            if (byte == 'O') {
                key.state = KeySs3;
                return false;
            }
            return Begin(key, byte); /* Alt: ESC, then the key's own bytes */
        case KeyCsi:
            /* Parameter and intermediate bytes go on; a final byte ends it. */
            return !(byte >= 0x20 && byte <= 0x3F);
        case KeySs3:
            return true;
        case KeyCharacter:
            return !Continues(key, byte) || --key.left == 0;
        default:
            return Begin(key, byte);
    }
}

bool KeyTake(KeyBytes &key, const char *bytes, size_t size) {
    for (size_t i = 0; i < size; i++) {
        if (TakeByte(key, (unsigned char)bytes[i])) return true;
    }
    return false;
}
