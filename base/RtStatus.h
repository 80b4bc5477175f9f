// Status chain: failures are pushed as error or warning records, newest
// first, and shown or cleared by the caller. The system's code throws no
// exceptions; this is how it reports.
#ifndef RT_STATUS_H
#define RT_STATUS_H

#include <cstdarg>
#include <ostream>

#include "base/RtStr.h"

// One record; it owns every record older than itself.
class RtStatusRecord {
public:
    RtStatusRecord();
    RtStatusRecord(bool warning, const RtStr& message, RtStatusRecord* older);
    RtStatusRecord(const RtStatusRecord& other);
    RtStatusRecord& operator=(const RtStatusRecord& other);
    ~RtStatusRecord();

    bool isWarning() const { return warning_; }
    bool isError() const { return !warning_; }
    void setWarning() { warning_ = true; }
    void setError() { warning_ = false; }

    RtStr message() const { return message_; }
    RtStatusRecord* older() { return older_; }
    const RtStatusRecord* older() const { return older_; }
    bool hasOlder() const { return older_ != nullptr; }
    void deleteOlder();

    // message + "\n" + text, and text + "\n" + message.
    void appendLine(const RtStr& text);
    void prependLine(const RtStr& text);

private:
    friend class RtStatus;

    bool warning_;
    RtStr message_;
    RtStatusRecord* older_;
};

// Holder of a chain; copies are deep.
class RtStatus {
public:
    // constexpr so that the process-wide chain is ready before any dynamic
    // initialisation that might push on it.
    constexpr RtStatus() noexcept : newest_(nullptr) {}
    RtStatus(const RtStatus& other);
    RtStatus& operator=(const RtStatus& other);
    ~RtStatus();

    RtStatusRecord* newest() { return newest_; }
    const RtStatusRecord* newest() const { return newest_; }
    bool hasRecords() const { return newest_ != nullptr; }
    bool newestIsWarning() const { return newest_ && newest_->isWarning(); }
    bool newestIsError() const { return newest_ && newest_->isError(); }

    void clear();
    void deleteRecords() { clear(); }

    // Push a copy of a ready message. addError aborts the process afterwards
    // when the abort-on-error switch is on.
    void addError(const RtStr& message);
    void addWarning(const RtStr& message);

    void addErrorV(const char* format, va_list args);
    void addWarningV(const char* format, va_list args);
    void error(const char* format, ...) RT_PRINTF_FORMAT(2, 3);
    void warning(const char* format, ...) RT_PRINTF_FORMAT(2, 3);

private:
    RtStatusRecord* newest_;
};

// The process-wide chain.
extern RtStatus RtGlobalStatus;

// Process-wide switches; nothing in the programs turns them on.
void RtSetAbortOnError(bool on);
bool RtAbortOnError();
typedef bool (*RtCancelCallback)(void* userData);
void RtSetCancelCallback(RtCancelCallback callback, void* userData);

// A null chain pointer means RtGlobalStatus.
void RtError(RtStatus* status, const char* format, ...) RT_PRINTF_FORMAT(2, 3);
void RtWarning(RtStatus* status, const char* format, ...) RT_PRINTF_FORMAT(2, 3);
void RtGlobalError(const char* format, ...) RT_PRINTF_FORMAT(1, 2);
void RtGlobalWarning(const char* format, ...) RT_PRINTF_FORMAT(1, 2);

void RtAddError(RtStatus* status, const RtStr& message);
void RtAddWarning(RtStatus* status, const RtStr& message);
void RtAddGlobalError(const RtStr& message);
void RtAddGlobalWarning(const RtStr& message);

// Add a line below or above the newest record's message. On an empty chain
// the text is pushed as a new error instead, so it is not lost.
void RtAppendToNewestStatus(RtStatus* status, const char* format, ...) RT_PRINTF_FORMAT(2, 3);
void RtPrependToNewestStatus(RtStatus* status, const char* format, ...) RT_PRINTF_FORMAT(2, 3);

// Wrap modes of the printers: 0 word-wraps at 70 columns, any other value
// keeps the text as it is.
enum { RtStatusWrap = 0, RtStatusNoWrap = 1 };

std::ostream& RtPrintStatusMessage(std::ostream& os, bool indentAsWarning,
                                   const RtStr& message, int wrapMode);
std::ostream& RtPrintStatusRecords(std::ostream& os, const RtStatusRecord& newest,
                                   const char* prefix, int wrapMode);
std::ostream& RtPrintStatus(std::ostream& os, const RtStatusRecord& newest,
                            int wrapMode = RtStatusWrap);
RtStr RtStatusToStr(const RtStatusRecord& newest);

// Print and clear; true when the newest record was an error.
bool RtReportStatus(RtStatus* status, std::ostream& os);
bool RtReportStatus(RtStatus* status);
bool RtReportGlobalStatus();
bool RtReportGlobalErrorContext(const char* format, ...) RT_PRINTF_FORMAT(1, 2);

// Polls the cancel callback; pushes "Canceled." when it asks to stop.
bool RtCheckCancel();

#endif
