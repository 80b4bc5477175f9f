// Debug log: a process-wide append-only text file for diagnostic traces,
// rotated to one backup file when it grows too large.
//
// The log is /var/tmp/default.<uid>.log (the backup default.<uid>.last_log),
// one per user. It lives in a shared temporary directory, so it is only ever
// opened without following symbolic links, created private to the user, and
// written only when it is a regular file of the user's own.
#ifndef RT_DEBUG_LOG_H
#define RT_DEBUG_LOG_H

#include <cstdint>
#include <ostream>

#include "base/RtStr.h"

void RtLogSetProgramName(const RtStr& name);
void RtLogSetFileName(const RtStr& name);
void RtLogSetBackupFileName(const RtStr& name);
void RtLogSetMaxSize(int64_t bytes);

RtStr RtLogProgramName();
RtStr RtLogFileName();
RtStr RtLogBackupFileName();
int64_t RtLogMaxSize();

// The program name and ": " when a name is set; nothing otherwise.
void RtLogWritePrefix(std::ostream& os);

// Appends "(MM/DD/YYYY HH:MM:SS) message" (after the prefix) as one line.
void RtLogWrite(const char* message);

// Rotates the log when it is over the maximum size, then writes the
// formatted message (at most 1023 characters).
void RtLogPrintf(const char* format, ...) RT_PRINTF_FORMAT(1, 2);

// Creates the log empty; false (after a message on standard error) when it
// cannot be created or is not a private regular file.
bool RtLogCreateFile();

// Deletes the backup and the log; the result of deleting the log.
bool RtLogRemoveFiles();

namespace RtDebugLogInternal {
// Points both names into another directory (the default is "/var/tmp"),
// keeping the per-user names; for tests.
void setDirectory(const RtStr& dir);
}

#endif
