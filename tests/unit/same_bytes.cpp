// same_bytes.cpp -- the unit tests' comparison of two texts, reported by the
// place where they first differ (same_bytes.h).

#include "same_bytes.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

namespace {

// How many bytes a failure shows before the first difference and from it on.
const size_t kShown = 16;

// ============================ Showing bytes ================================

// 'size' bytes of 'text' from 'start' (fewer where it ends) as a C string
// literal: printable ASCII as it is, everything else escaped.
std::string Escaped(const std::string &text, size_t start, size_t size) {
    std::string shown = "\"";
    for (size_t i = start; i < std::min(text.size(), start + size); i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '"' || c == '\\') {
            shown += '\\';
            shown += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
        } else {
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            shown += hex;
        }
    }
    return shown + "\"";
}

// One line of the failure: 'name', padded to 'width', then its bytes from
// 'start' to 'at' and from 'at' on, apart.
std::string Around(const std::string &name, size_t width, const std::string &text, size_t start,
                   size_t at) {
    return "  " + name + ":" + std::string(width - name.size() + 1, ' ') +
           (start > 0 ? "... " : "") + Escaped(text, start, at - start) + " | " +
           Escaped(text, at, kShown) + (at + kShown < text.size() ? " ..." : " (its end)") + "\n";
}

}  // namespace

// ============================ The comparison ===============================

testing::AssertionResult SameBytes(const char *expected_name, const char *actual_name,
                                   const std::string &expected, const std::string &actual) {
    if (expected == actual) return testing::AssertionSuccess();
    const size_t common = std::min(expected.size(), actual.size());
    size_t at = 0;
    while (at < common && expected[at] == actual[at]) at++;
    const size_t start = at > kShown ? at - kShown : 0;
    const size_t width = std::max(strlen(expected_name), strlen(actual_name));
    return testing::AssertionFailure()
           << actual_name << " differs from " << expected_name << " at byte " << at << " ("
           << expected.size() << " bytes expected, " << actual.size() << " came); from byte "
           << start << ", the same bytes | the first that differ:\n"
           << Around(expected_name, width, expected, start, at)
           << Around(actual_name, width, actual, start, at);
}
