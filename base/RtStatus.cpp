/*
 * Keeps failures as a linked chain of heap records, newest first, in which each record owns the
 * next older one. The pushing functions format a text, choose the caller's chain or the
 * process-wide one, and put a new record at its head; the reporting functions print from the head
 * down and then empty the chain. Copying and destroying run in loops, so a long chain costs no
 * stack depth. The global chain, the abort switch and the cancel callback are state shared by the
 * whole process.
 */
#include "base/RtStatus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "base/RtSStream.h"

// Records still in this chain at normal exit are freed by its destructor without being printed, so
// a program has to report them before that.
RtStatus RtGlobalStatus;

namespace {

// Consulted by addError() after each push; warnings ignore it.
bool gAbortOnError = false;
// Null means that nobody can cancel, and RtCheckCancel() then answers false.
RtCancelCallback gCancelCallback = nullptr;
void* gCancelUserData = nullptr;

// Counts the message text alone. The prefix comes on top, so a wrapped line can reach 77 columns
// after "ERROR: " and 79 after "WARNING: ".
const int kWrapWidth = 70;
const int kTabWidth = 8;

// Every printf-style entry point goes through this one 1024-byte buffer.
RtStr formatMessage(const char* format, va_list args)
{
    // A longer text is cut to 1023 characters plus the terminator. A null format gives an empty
    // message, not a null one.
    char buffer[1024];
    buffer[0] = '\0';
    if (format && vsnprintf(buffer, sizeof buffer, format, args) < 0)
        buffer[0] = '\0';
    return RtStr(buffer);
}

// A null RtStr is read as empty text here, because strlen, strchr and append need a real string.
const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

// Deep copy of a chain, built from the oldest record up so that neither
// copying nor the later destruction recurses.
RtStatusRecord* copyChain(const RtStatusRecord* source)
{
    std::vector<const RtStatusRecord*> records;
    for (const RtStatusRecord* r = source; r; r = r->older())
        records.push_back(r);
    RtStatusRecord* copy = nullptr;
    // For a chain C, B, A with C newest, this makes A first, then B on top of A, then C on top of
    // B, and the last one made is the head. An empty source leaves copy null.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        copy = new RtStatusRecord((*it)->isWarning(), (*it)->message(), copy);
    return copy;
}

} // namespace

// ---- RtStatusRecord ------------------------------------------------------

RtStatusRecord::RtStatusRecord()
    : warning_(false), message_(), older_(nullptr)
{
}

// Takes over older, which must come from new, since deleteOlder() deletes it.
RtStatusRecord::RtStatusRecord(bool warning, const RtStr& message, RtStatusRecord* older)
    : warning_(warning), message_(message), older_(older)
{
}

RtStatusRecord::RtStatusRecord(const RtStatusRecord& other)
    : warning_(other.warning_), message_(other.message_), older_(copyChain(other.older_))
{
}

RtStatusRecord& RtStatusRecord::operator=(const RtStatusRecord& other)
{
    // Self-assignment would also come out right below, as everything is copied first; the test
    // only saves the work.
    if (this == &other)
        return *this;
    // Copy before freeing: other may be one of our own older records.
    RtStatusRecord* copy = copyChain(other.older_);
    // Taken into locals because deleteOlder() may destroy other itself.
    const bool warning = other.warning_;
    const RtStr message = other.message_;
    deleteOlder();
    warning_ = warning;
    message_ = message;
    older_ = copy;
    return *this;
}

RtStatusRecord::~RtStatusRecord()
{
    deleteOlder();
}

void RtStatusRecord::deleteOlder()
{
    // Unlink one record at a time so that destruction never recurses.
    RtStatusRecord* r = older_;
    older_ = nullptr;
    while (r) {
        // The link has to be read before it is cut. With older_ null, the destructor that delete
        // runs finds nothing more to free.
        RtStatusRecord* next = r->older_;
        r->older_ = nullptr;
        delete r;
        r = next;
    }
}

// Builds the joined text in a separate string, so text may even be this record's own message. A
// null message counts as empty, and the result then starts with the line break.
void RtStatusRecord::appendLine(const RtStr& text)
{
    RtStr s(textOf(message_));
    s.append("\n");
    s.append(textOf(text));
    message_ = s;
}

void RtStatusRecord::prependLine(const RtStr& text)
{
    RtStr s(textOf(text));
    s.append("\n");
    s.append(textOf(message_));
    message_ = s;
}

// ---- RtStatus ------------------------------------------------------------

RtStatus::RtStatus(const RtStatus& other)
    : newest_(copyChain(other.newest_))
{
}

RtStatus& RtStatus::operator=(const RtStatus& other)
{
    if (this == &other)
        return *this;
    // Copied before clear(), so an allocation that throws leaves the old chain in place.
    RtStatusRecord* copy = copyChain(other.newest_);
    clear();
    newest_ = copy;
    return *this;
}

RtStatus::~RtStatus()
{
    clear();
}

// Detaches the chain before deleting it. Deleting the head is enough, since its destructor frees
// the older records one by one.
void RtStatus::clear()
{
    RtStatusRecord* r = newest_;
    newest_ = nullptr;
    delete r;
}

void RtStatus::addError(const RtStr& message)
{
    // The old head passes into the new record's ownership. The push comes before the abort test,
    // so the record is already in the chain when the process stops.
    newest_ = new RtStatusRecord(false, message, newest_);
    if (gAbortOnError)
        abort();
}

void RtStatus::addWarning(const RtStr& message)
{
    newest_ = new RtStatusRecord(true, message, newest_);
}

// The caller starts and ends args; formatting uses the list up, so it cannot be read again without
// a va_copy made beforehand.
void RtStatus::addErrorV(const char* format, va_list args)
{
    addError(formatMessage(format, args));
}

void RtStatus::addWarningV(const char* format, va_list args)
{
    addWarning(formatMessage(format, args));
}

void RtStatus::error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RtStr message = formatMessage(format, args);
    va_end(args);
    addError(message);
}

void RtStatus::warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RtStr message = formatMessage(format, args);
    va_end(args);
    addWarning(message);
}

// ---- Process-wide switches -----------------------------------------------

void RtSetAbortOnError(bool on)
{
    gAbortOnError = on;
}

bool RtAbortOnError()
{
    return gAbortOnError;
}

// Null switches polling off. userData is handed back to the callback as it is and is never freed
// here.
void RtSetCancelCallback(RtCancelCallback callback, void* userData)
{
    gCancelCallback = callback;
    gCancelUserData = userData;
}

// ---- Pushing -------------------------------------------------------------

namespace {

RtStatus& chainOf(RtStatus* status)
{
    return status ? *status : RtGlobalStatus;
}

} // namespace

void RtError(RtStatus* status, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RtStr message = formatMessage(format, args);
    va_end(args);
    chainOf(status).addError(message);
}

void RtWarning(RtStatus* status, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RtStr message = formatMessage(format, args);
    va_end(args);
    chainOf(status).addWarning(message);
}

void RtGlobalError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RtStr message = formatMessage(format, args);
    va_end(args);
    RtGlobalStatus.addError(message);
}

void RtGlobalWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RtStr message = formatMessage(format, args);
    va_end(args);
    RtGlobalStatus.addWarning(message);
}

void RtAddError(RtStatus* status, const RtStr& message)
{
    chainOf(status).addError(message);
}

void RtAddWarning(RtStatus* status, const RtStr& message)
{
    chainOf(status).addWarning(message);
}

void RtAddGlobalError(const RtStr& message)
{
    RtGlobalStatus.addError(message);
}

void RtAddGlobalWarning(const RtStr& message)
{
    RtGlobalStatus.addWarning(message);
}

// Keeps the newest record's kind: a line added to a warning leaves it a warning. Only the push on
// an empty chain goes through addError() and can therefore abort.
void RtAppendToNewestStatus(RtStatus* status, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RtStr text = formatMessage(format, args);
    va_end(args);
    RtStatus& chain = chainOf(status);
    if (chain.newest())
        chain.newest()->appendLine(text);
    else
        chain.addError(text);
}

void RtPrependToNewestStatus(RtStatus* status, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RtStr text = formatMessage(format, args);
    va_end(args);
    RtStatus& chain = chainOf(status);
    if (chain.newest())
        chain.newest()->prependLine(text);
    else
        chain.addError(text);
}

// ---- Printing ------------------------------------------------------------

std::ostream& RtPrintStatusMessage(std::ostream& os, bool indentAsWarning,
                                   const RtStr& message, int wrapMode)
{
    if (message.isNull())
        return os;
    // Wrapping happens before indenting, so the indentation does not count towards the width.
    const RtStr text = wrapMode == RtStatusWrap ? message.wordWrap(kWrapWidth, kTabWidth)
                                                : message;
    // Continuation lines line up under the text after "WARNING: " or "ERROR: ".
    const char* indent = indentAsWarning ? "\n         " : "\n       ";
    const size_t indentLen = strlen(indent);
    const char* p = textOf(text);
    // Each line break in the text is replaced by a break plus the indent. As an error, "a\nb"
    // prints "a", then seven blanks and "b" on the next line.
    while (*p) {
        const char* nl = strchr(p, '\n');
        if (!nl) {
            os.write(p, std::streamsize(strlen(p)));
            break;
        }
        os.write(p, nl - p);
        os.write(indent, std::streamsize(indentLen));
        p = nl + 1;
    }
    return os;
}

std::ostream& RtPrintStatusRecords(std::ostream& os, const RtStatusRecord& newest,
                                   const char* prefix, int wrapMode)
{
    if (!prefix)
        prefix = "";
    // Older records share the newest record's indentation.
    const bool warning = newest.isWarning();
    // As wide as the prefix that was passed, so the first lines of older records start under the
    // newest one's text. Continuation lines within a message use the fixed indent of
    // RtPrintStatusMessage() instead.
    const std::string blanks(strlen(prefix), ' ');

    os << '\n' << std::flush;
    os << '\n' << std::flush;
    os << prefix;
    RtPrintStatusMessage(os, warning, newest.message(), wrapMode);
    os << '\n' << std::flush;
    for (const RtStatusRecord* r = newest.older(); r; r = r->older()) {
        os << blanks;
        RtPrintStatusMessage(os, warning, r->message(), wrapMode);
        os << '\n' << std::flush;
    }
    os << '\n' << std::flush;
    os.flush();
    return os;
}

// The label follows the newest record only; older records print without one, whatever their kind.
std::ostream& RtPrintStatus(std::ostream& os, const RtStatusRecord& newest, int wrapMode)
{
    return RtPrintStatusRecords(os, newest, newest.isWarning() ? "WARNING: " : "ERROR: ",
                                wrapMode);
}

RtStr RtStatusToStr(const RtStatusRecord& newest)
{
    RtOSStream os;
    RtPrintStatus(os, newest, RtStatusWrap);
    // The result copies the characters, which belong to the local stream and go away with it.
    return RtStr(os.c_str());
}

// ---- Reporting -----------------------------------------------------------

bool RtReportStatus(RtStatus* status, std::ostream& os)
{
    // An empty chain and a chain headed by a warning both answer false.
    if (!status || !status->hasRecords())
        return false;
    // The kind is read before clear() deletes the record it comes from.
    const bool isError = status->newest()->isError();
    RtPrintStatus(os, *status->newest(), RtStatusWrap);
    status->clear();
    return isError;
}

bool RtReportStatus(RtStatus* status)
{
    return RtReportStatus(status, std::cerr);
}

bool RtReportGlobalStatus()
{
    return RtReportStatus(&RtGlobalStatus, std::cerr);
}

bool RtReportGlobalErrorContext(const char* format, ...)
{
    // The context is added only on top of an error. A newest warning is printed as it stands, and
    // an empty chain stays empty.
    if (RtGlobalStatus.newestIsError()) {
        va_list args;
        va_start(args, format);
        RtStr message = formatMessage(format, args);
        va_end(args);
        RtGlobalStatus.addError(message);
    }
    return RtReportGlobalStatus();
}

// Each call that finds a cancel request pushes one more record, so callers should stop at the
// first true.
bool RtCheckCancel()
{
    if (gCancelCallback && gCancelCallback(gCancelUserData)) {
        RtGlobalStatus.addError(RtStr("Canceled."));
        return true;
    }
    return false;
}
