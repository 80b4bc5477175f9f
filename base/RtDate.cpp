/*
 * Converts between calendar fields and a running day number. RtDayNumber turns fields into the
 * number and setDayNumber goes back; the step operators, addWeeks and addYears change the number
 * and have the fields rebuilt, while set and addMonths start from the fields. Comparisons and
 * differences use the number alone. The daylight-saving functions read the global settings when
 * called, so a change takes effect at once.
 */
#include "base/RtDate.h"

#include <cstring>

int RtDstStartMonth = 4;
int RtDstStartWeekday = 7;
int RtDstEndMonth = 10;
int RtDstEndWeekday = 7;

namespace {

// 31 December 1582. The days after 4 October 1582 (day 577737, the last
// Julian day) run on without a gap up to here.
const uint64_t kLastDayOf1582 = 577815;

const int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The internals work in 64 bits so that no date arithmetic can overflow.
bool gregorianLeapCentury(int64_t year)
{
  return year % 100 != 0 || year % 400 == 0;
}

bool leapYear(int64_t year)
{
  if (year % 4 != 0)
    return false;
  // Under the Julian rule every fourth year is leap, 1500 for example; the century exception
  // applies later, so 1700 is not.
  if (year <= 1581)
    return true;
  return gregorianLeapCentury(year);
}

int monthLength(int64_t month, int64_t year)
{
  if (month < 1 || month > 12)
    return 0;
  if (month == 2 && leapYear(year))
    return 29;
  return kMonthLengths[month - 1];
}

int monthDays(int64_t month, int64_t year)
{
  if (month == 10 && year == 1582)
    return 21;
  return monthLength(month, year);
}

int64_t floorDiv(int64_t a, int64_t b)
{
  // C++ division rounds toward zero, but years before 1 need rounding down: with -1 / 4 as -1,
  // yearStart(0) is -366 and year 0 gets its leap day.
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0)))
    --q;
  return q;
}

// Day number of 31 December of year - 1, consistent with RtDaysInYear for
// every year (negative ones included).
int64_t yearStart(int64_t year)
{
  int64_t y = year - 1;
  int64_t n = 365 * y + floorDiv(y, 4);
  // The 12 cancels the century terms at the start: 1584 gives -15 + 3 + 12 = 0, and 1701 is the
  // first year to give -1.
  if (year >= 1584)
    n += -y / 100 + y / 400 + 12;
  if (year >= 1583)
    n -= 10;
  return n;
}

int64_t positiveMod(int64_t a, int64_t b)
{
  int64_t r = a % b;
  return r < 0 ? r + b : r;
}

} // namespace

bool RtIsGregorianLeapCentury(int year)
{
  return gregorianLeapCentury(year);
}

int RtMonthLength(int month, int year)
{
  return monthLength(month, year);
}

int RtDaysInMonth(int month, int year)
{
  return monthDays(month, year);
}

int RtDaysInYear(int year)
{
  if (year == 1582)
    return 355;
  return leapYear(year) ? 366 : 365;
}

bool RtIsLeapYear(int year)
{
  return leapYear(year);
}

bool RtIsValidDate(int month, int day, int year)
{
  return month >= 1 && month <= 12 && day >= 1 && year >= 1 &&
         day <= RtDaysInMonth(month, year);
}

// The arguments are not checked: 31 February 2023 gets the number of 3 March, and set() keeps such
// fields as given. 1 January of year 1 is day 1.
uint64_t RtDayNumber(int month, int day, int year)
{
  int64_t y = int64_t(year) - 1;
  int64_t n = 365 * y + y / 4;
  if (year >= 1584)
    n += -y / 100 + y / 400 + 12;
  for (int m = 1; m < month && m <= 12; ++m)
    n += monthDays(m, year);
  n += day;
  // The ten dropped days are taken out from 1583 on only; the rest of 1582
  // follows 4 October directly (October counts 21 days).
  if (year >= 1583)
    n -= 10;
  return uint64_t(n);
}

int RtWeeksInYear(int year)
{
  return RtDate(12, 31, year).weekOfYear();
}

void RtLocalTimeNow(struct tm* out)
{
  if (!out)
    return;
  time_t now = time(nullptr);
  // RtDate turns a zeroed struct into day 0 of January 1900, which isValid() rejects.
  if (!localtime_r(&now, out))
    memset(out, 0, sizeof(*out));
}

RtDate RtEaster(int year)
{
  // Oudin's computus; the remainders are kept non-negative so that no year
  // can lead to a division by zero.
  int64_t yr = year;
  int64_t c = yr / 100;
  int64_t n = positiveMod(yr, 19);
  int64_t k = (c - 17) / 25;
  int64_t i = positiveMod(c - c / 4 - (c - k) / 3 + 19 * n + 15, 30);
  i = i - (i / 28) * (1 - (i / 28) * (29 / (i + 1)) * ((21 - n) / 11));
  int64_t j = positiveMod(yr + yr / 4 + i + 2 - c + c / 4, 7);
  int64_t l = i - j;
  // An l of 4 is 1 April. For 2024, i is 4 and j is 1, so l is 3 and the date is 31 March.
  int64_t month = 3 + (l + 40) / 44;
  int64_t day = l + 28 - 31 * (month / 4);
  return RtDate(int(month), int(day), year);
}

RtDate RtDstStart(int year)
{
  RtDate d(RtDstStartMonth, 1, year);
  RtDate first = d;
  for (int i = 0; i < 7; ++i, ++d)
    if (d.weekday() == RtDstStartWeekday)
      return d;
  return first;   // no such weekday
}

RtDate RtDstEnd(int year)
{
  // From the month's own last day, so that a 30-day end month works too.
  int last = RtDaysInMonth(RtDstEndMonth, year);
  RtDate d(RtDstEndMonth, last > 0 ? last : 31, year);
  RtDate start = d;
  for (int i = 0; i < 7; ++i, --d)
    if (d.weekday() == RtDstEndWeekday)
      return d;
  return start;   // no such weekday
}

RtDate::RtDate() : m_month(1), m_day(1), m_year(1), m_dayNumber(1) {}

RtDate::RtDate(int month, int day, int year)
{
  set(month, day, year);
}

RtDate::RtDate(const struct tm& t)
{
  set(int(int64_t(t.tm_mon) + 1), t.tm_mday, int(int64_t(t.tm_year) + 1900));
}

RtDate RtDate::today()
{
  struct tm t;
  RtLocalTimeNow(&t);
  return RtDate(t);
}

RtDate RtDate::set(int month, int day, int year)
{
  m_month = month;
  m_day = day;
  m_year = year;
  m_dayNumber = RtDayNumber(month, day, year);
  return *this;
}

void RtDate::setDayNumber(uint64_t n)
{
  m_dayNumber = n;
  // Puts back the ten dropped days, so that one formula serves both sides of the change.
  uint64_t a = n > kLastDayOf1582 ? n + 10 : n;
  // The quotient can exceed the completed years, since leap days come off only afterwards; the
  // loop below gives back whole years until d is positive. Number 730182 makes a 730192, y 2000
  // and d 192 - 500 + 3 = -305; adding 366 leaves day 61 of 2000, which is 1 March.
  int64_t y = int64_t(a / 365);
  int64_t d = int64_t(a % 365) - y / 4;
  if (y >= 1700)
    d += y / 100 - y / 400 - 12;
  while (d <= 0) {
    d += leapYear(y) ? 366 : 365;
    --y;
  }
  int64_t year = y + 1;
  int month = 1;
  while (month < 12 && d > monthDays(month, year)) {
    d -= monthDays(month, year);
    ++month;
  }
  m_year = int32_t(year);
  m_month = month;
  m_day = int32_t(d);
}

void RtDate::setDayOfYear(int d, int year)
{
  setDayNumber(uint64_t(yearStart(year) + d));
}

uint8_t RtDate::part(int kind) const
{
  switch (kind) {
  case 0:
    return uint8_t(m_day);
  case 1:
    return uint8_t(m_month);
  case 2:
    return uint8_t(int64_t(m_year) - 1900);
  default:
    return 255;
  }
}

bool RtDate::isValid() const
{
  return RtIsValidDate(m_month, m_day, m_year);
}

int RtDate::daysInMonth() const
{
  return RtDaysInMonth(m_month, m_year);
}

int RtDate::daysInYear() const
{
  return RtDaysInYear(m_year);
}

bool RtDate::isLeapYear() const
{
  return RtIsLeapYear(m_year);
}

int RtDate::dayOfYear() const
{
  return int(int64_t(m_dayNumber - RtDayNumber(1, 1, m_year)) + 1);
}

int RtDate::weekOfYear() const
{
  return dayOfYear() / 7 + 1;
}

int RtDate::weeksInYear() const
{
  return RtWeeksInYear(m_year);
}

int RtDate::weekOfMonth() const
{
  int firstWeekday = RtDate(m_month, 1, m_year).weekday();
  // Weeks run Monday to Sunday. March 2000 began on a Wednesday: Sunday the 5th gives 5 + 3 - 7 -
  // 1 = 0, week 1, and Monday the 6th gives 7, week 2.
  return int((int64_t(m_day) + firstWeekday - weekday() - 1) / 7 + 1);
}

int RtDate::weekday() const
{
  static const int kDays[7] = {7, 1, 2, 3, 4, 5, 6};
  // Day 1 gives index 6, a Saturday.
  return kDays[(m_dayNumber + 5) % 7];
}

int RtDate::yearsSince(const RtDate& other) const
{
  int64_t years = int64_t(m_year) - other.m_year;
  // The last year counts only once its month and day are reached.
  if (m_month < other.m_month || (m_month == other.m_month && m_day < other.m_day))
    --years;
  return int(years);
}

RtDate& RtDate::operator+=(int32_t n)
{
  // Widening with the sign first lets a negative n wrap around into a subtraction.
  setDayNumber(m_dayNumber + uint64_t(int64_t(n)));
  return *this;
}

RtDate& RtDate::operator+=(uint64_t n)
{
  setDayNumber(m_dayNumber + n);
  return *this;
}

RtDate& RtDate::operator-=(int32_t n)
{
  setDayNumber(m_dayNumber - uint64_t(int64_t(n)));
  return *this;
}

RtDate& RtDate::operator-=(uint64_t n)
{
  setDayNumber(m_dayNumber - n);
  return *this;
}

RtDate RtDate::operator+(int32_t n) const
{
  RtDate d(*this);
  return d += n;
}

RtDate RtDate::operator+(uint64_t n) const
{
  RtDate d(*this);
  return d += n;
}

RtDate RtDate::operator-(int32_t n) const
{
  RtDate d(*this);
  return d -= n;
}

RtDate RtDate::operator-(uint64_t n) const
{
  RtDate d(*this);
  return d -= n;
}

int64_t RtDate::operator-(const RtDate& other) const
{
  return int64_t(m_dayNumber - other.m_dayNumber);
}

RtDate& RtDate::operator++()
{
  return *this += int32_t(1);
}

RtDate& RtDate::operator--()
{
  return *this -= int32_t(1);
}

RtDate RtDate::operator++(int)
{
  RtDate old(*this);
  ++*this;
  return old;
}

RtDate RtDate::operator--(int)
{
  RtDate old(*this);
  --*this;
  return old;
}

RtDate RtDate::addWeeks(int n) const
{
  RtDate d(*this);
  d.setDayNumber(m_dayNumber + uint64_t(int64_t(n) * 7));
  return d;
}

RtDate RtDate::addMonths(int n)
{
  int64_t m = int64_t(m_month) + n;
  int64_t y = m_year;
  // Brings m back into 1 to 12: 25 becomes January two years on, 0 becomes December of the year
  // before.
  if (m > 12) {
    int64_t k = (m - 1) / 12;
    m -= 12 * k;
    y += k;
  } else if (m <= 0) {
    int64_t k = -m / 12 + 1;
    m += 12 * k;
    y -= k;
  }
  int64_t day = m_day;
  int64_t len = monthDays(m, y);
  // A day the target month lacks is carried by its excess: 31 January 2023 plus one month is 3
  // March, while 31 March 2023 less one month is 25 February.
  if (day > len) {
    int64_t excess = day - len;
    if (n < 0) {
      day = len - excess;
    } else {
      day = excess;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  return set(int(m), int(day), int(y));
}

RtDate RtDate::addYears(int n)
{
  // The move is the summed length of the n years after this one, or of those before it;
  // setDayNumber then works out month and day anew.
  int64_t delta = 0;
  if (n > 0)
    delta = yearStart(int64_t(m_year) + n + 1) - yearStart(int64_t(m_year) + 1);
  else if (n < 0)
    delta = -(yearStart(m_year) - yearStart(int64_t(m_year) + n));
  setDayNumber(m_dayNumber + uint64_t(delta));
  return *this;
}

RtDate RtDate::easter() const
{
  return RtEaster(m_year);
}

RtDate RtDate::dstStart() const
{
  return RtDstStart(m_year);
}

RtDate RtDate::dstEnd() const
{
  return RtDstEnd(m_year);
}

bool RtDate::isDaylightSaving() const
{
  return RtDstStart(m_year) <= *this && *this <= RtDstEnd(m_year);
}

int RtDate::moonPhase() const
{
  // Eight steps take 8 * 35780 / 9693, about 29.53 days. Subtracting 4 may wrap below zero, but 2
  // to the 64th is a multiple of 8, so the remainder still holds.
  return int(((m_dayNumber * 9693) / 35780 - 4) % 8);
}
