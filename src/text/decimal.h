/* decimal.h -- writing a 32-bit integer in decimal, as printf's "%d" does.
 *
 * The menu's reports and the stack's listing put their numbers together
 * with FormatInt instead of printf: the same characters, at a fraction of
 * the cost, which matters when a script drives hundreds of thousands of
 * operations. Header only; nothing is allocated. */

#ifndef SQ_TEXT_DECIMAL_H
#define SQ_TEXT_DECIMAL_H

#include <stddef.h>
#include <stdint.h>

/* The most characters FormatInt writes: a sign and ten digits. */
const size_t FormatIntMax = 11;

/* The digit pairs "00" to "99", for writing two digits at a time. */
static const char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/* The smallest number of each length from 2 to 10 digits. */
static const uint32_t DigitBounds[] = {10,      100,      1000,      10000,     100000,
                                       1000000, 10000000, 100000000, 1000000000};

/* Write 'value' at 'out' as "%d" writes it: a '-' before a negative value,
 * then its digits without leading zeros ("0" for zero). 'out' must have room
 * for FormatIntMax characters; no terminating zero is written. Returns the
 * number of characters written. */
static inline size_t FormatInt(char *out, int32_t value) {
    char *start = out;
    uint32_t magnitude = (uint32_t)value;
    if (value < 0) {
        *out++ = '-';
        magnitude = 0u - magnitude;
    }
    size_t digits = 1;
    while (digits < 10 && magnitude >= DigitBounds[digits - 1]) digits++;
    char *end = out + digits;
    char *p = end;
    while (magnitude >= 100) {
        const char *pair = DigitPairs + 2 * (magnitude % 100);
        magnitude /= 100;
        *--p = pair[1];
        *--p = pair[0];
    }
    if (magnitude >= 10) {
        *--p = DigitPairs[2 * magnitude + 1];
        *--p = DigitPairs[2 * magnitude];
    } else {
        *--p = (char)('0' + magnitude);
    }
    return (size_t)(end - start);
}

#endif
