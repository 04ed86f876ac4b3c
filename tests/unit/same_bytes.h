// same_bytes.h -- the unit tests' comparison of two texts, long ones above
// all: a difference is reported by the offset of its first byte and a few
// bytes on each side of it, where GoogleTest's own EXPECT_EQ would print
// both texts whole (for the output buffer's tests, hundreds of kilobytes).
//
//     EXPECT_PRED_FORMAT2(SameBytes, expected, TakeOutput());

#ifndef SQ_TESTS_SAME_BYTES_H
#define SQ_TESTS_SAME_BYTES_H

#include <gtest/gtest.h>

#include <string>

// Success when 'expected' and 'actual' hold the same bytes; else a failure
// that names the first byte that differs, the two sizes, and the bytes
// around it in each, escaped as in C. The two names are the expressions,
// as EXPECT_PRED_FORMAT2 gives them.
testing::AssertionResult SameBytes(const char *expected_name, const char *actual_name,
                                   const std::string &expected, const std::string &actual);

#endif
