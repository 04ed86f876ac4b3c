// short_writes.h -- put before everything in the write loop test's build of
// platform_windows.cpp: each _write there is the test's ScriptedWrite, which
// takes as many bytes as the test's script says.

#ifndef SQ_TESTS_SHORT_WRITES_H
#define SQ_TESTS_SHORT_WRITES_H

#include <io.h>

int ScriptedWrite(int fd, const void *buf, unsigned size);

#define _write ScriptedWrite

#endif
