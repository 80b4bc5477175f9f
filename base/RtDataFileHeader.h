// The two-line header of every text data file: the format's identification
// text, then "v" and the version with two decimals.
#ifndef RT_DATA_FILE_HEADER_H
#define RT_DATA_FILE_HEADER_H

#include <istream>
#include <ostream>

#include "base/RtStatus.h"
#include "base/RtStr.h"

// Writes the header. A null id sets the stream's bad state and writes
// nothing. The stream's format flags and precision are kept.
std::ostream& RtWriteDataFileHeader(std::ostream& os, const char* id, float version);

// Reads and checks the header: the first line must begin with id and the
// file's major version must equal the program's. Failures go on status (a
// null status means RtGlobalStatus); on success the stream stands at the
// start of the body. A header line longer than 4096 characters (the blank
// lines before the version count with it) ends the check with "Data file
// header line is longer than 4096 characters.", so an endless line cannot
// keep it reading.
void RtReadDataFileHeader(std::istream& is, const RtStr& id, RtStatus* status, float version);

// The header form of the directory history and configuration files, with
// their own messages on RtGlobalStatus: the first line (up to 80 characters)
// must begin with id, and the major version must equal the program's. The
// same bound on the length of a header line holds.
bool RtReadDirDataFileHeader(std::istream& in, const char* id, double version);
// Writes and flushes each header line, recording "Unable to write data file
// id." or "Unable to write data file version." when the stream fails. The
// stream's format flags and precision are kept.
bool RtWriteDirDataFileHeader(std::ostream& out, const char* id, double version);

#endif
