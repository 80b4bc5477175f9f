#ifndef RT_DATE_H
#define RT_DATE_H

#include <cstdint>
#include <ctime>

// Calendar dates: Julian up to 4 October 1582, Gregorian from 1583 on.
// October 1582 counts 21 days; its days 5 to 21 and the rest of 1582 are
// numbered on from 4 October without a gap, so that every valid date has a
// day number of its own and 1 January 1583 follows 31 December 1582.

// Daylight-saving rule: the period runs from the first start weekday of the
// start month to the last end weekday of the end month (weekdays 1 = Monday
// to 7 = Sunday).
extern int RtDstStartMonth;
extern int RtDstStartWeekday;
extern int RtDstEndMonth;
extern int RtDstEndWeekday;

class RtDate;

bool RtIsGregorianLeapCentury(int year);
int RtMonthLength(int month, int year);   // 0 for a month outside 1 to 12
int RtDaysInMonth(int month, int year);   // as RtMonthLength, 21 for October 1582
int RtDaysInYear(int year);
bool RtIsLeapYear(int year);
bool RtIsValidDate(int month, int day, int year);
uint64_t RtDayNumber(int month, int day, int year);
int RtWeeksInYear(int year);
void RtLocalTimeNow(struct tm* out);
RtDate RtEaster(int year);
RtDate RtDstStart(int year);
RtDate RtDstEnd(int year);

class RtDate {
public:
  RtDate();
  RtDate(int month, int day, int year);
  explicit RtDate(const struct tm& t);

  static RtDate today();

  RtDate set(int month, int day, int year);
  void setDayNumber(uint64_t n);
  void setDayOfYear(int d, int year);

  int month() const { return m_month; }
  int day() const { return m_day; }
  int year() const { return m_year; }
  uint64_t dayNumber() const { return m_dayNumber; }

  // kind 0 day, 1 month, 2 year - 1900 (8 bits); 255 for anything else.
  uint8_t part(int kind) const;

  bool isValid() const;
  int daysInMonth() const;
  int daysInYear() const;
  bool isLeapYear() const;
  int dayOfYear() const;
  int weekOfYear() const;
  int weeksInYear() const;
  int weekOfMonth() const;
  int weekday() const;   // 1 Monday .. 7 Sunday

  int yearsSince(const RtDate& other) const;

  RtDate& operator+=(int32_t n);
  RtDate& operator+=(uint64_t n);
  RtDate& operator-=(int32_t n);
  RtDate& operator-=(uint64_t n);
  RtDate operator+(int32_t n) const;
  RtDate operator+(uint64_t n) const;
  RtDate operator-(int32_t n) const;
  RtDate operator-(uint64_t n) const;
  int64_t operator-(const RtDate& other) const;
  RtDate& operator++();
  RtDate& operator--();
  RtDate operator++(int);
  RtDate operator--(int);

  // addWeeks leaves this date alone; addMonths and addYears move it and
  // return a copy of the result.
  RtDate addWeeks(int n) const;
  RtDate addMonths(int n);
  RtDate addYears(int n);

  RtDate easter() const;
  RtDate dstStart() const;
  RtDate dstEnd() const;
  bool isDaylightSaving() const;
  int moonPhase() const;

  bool operator==(const RtDate& o) const { return m_dayNumber == o.m_dayNumber; }
  bool operator!=(const RtDate& o) const { return m_dayNumber != o.m_dayNumber; }
  bool operator<(const RtDate& o) const { return m_dayNumber < o.m_dayNumber; }
  bool operator<=(const RtDate& o) const { return m_dayNumber <= o.m_dayNumber; }
  bool operator>(const RtDate& o) const { return m_dayNumber > o.m_dayNumber; }
  bool operator>=(const RtDate& o) const { return m_dayNumber >= o.m_dayNumber; }

private:
  int32_t m_month;
  int32_t m_day;
  int32_t m_year;
  uint64_t m_dayNumber;
};

#endif
