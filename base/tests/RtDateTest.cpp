/*
 * Checks the calendar arithmetic of RtDate and its free functions against known dates and a
 * separately computed day number. The running day number, 1 for 1 January of year 1, ties the
 * tests together: expectDate() compares month, day and year, then requires the date's number to
 * agree with RtDayNumber(). The calendar is Julian up to 4 October 1582 and Gregorian after it,
 * and that October is numbered from 1 to 21. The daylight saving rules are global variables, which
 * the test that changes them puts back.
 */
#include "base/RtDate.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Independent reference: Julian day numbers from the textbook formulas; the
// running day number is the Julian day number minus 1721423.
int64_t julianJdn(int64_t m, int64_t d, int64_t y)
{
  // Years are counted from March so that a leap day falls at their end; January and February get a
  // = 1 and belong to the year before. For 1/1/1, yy is 4800 and mm is 10, giving 1721424 and so
  // day number 1.
  int64_t a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - 32083;
}

// The same count from March, but century years are leap years only when divisible by 400. The
// constant differs so that 15 October 1582 here directly follows 4 October in the Julian count.
int64_t gregorianJdn(int64_t m, int64_t d, int64_t y)
{
  int64_t a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// Reference numbering: Julian up to 4 October 1582; the 21-day October 1582
// carries its days 5 to 21 onto 15 to 31 October of the Gregorian calendar.
int64_t referenceDayNumber(int m, int d, int y)
{
  if (y < 1582 || (y == 1582 && (m < 10 || (m == 10 && d <= 4))))
    return julianJdn(m, d, y) - 1721423;
  if (y == 1582 && m == 10)
    d += 10;
  return gregorianJdn(m, d, y) - 1721423;
}

struct Ymd {
  int month, day, year;
};

void expectDate(const RtDate& date, int month, int day, int year)
{
  EXPECT_EQ(date.month(), month);
  EXPECT_EQ(date.day(), day);
  EXPECT_EQ(date.year(), year);
  EXPECT_EQ(date.dayNumber(), RtDayNumber(month, day, year));
}

} // namespace

TEST(RtDateTest, KnownDayNumbersRoundTrip)
{
  struct Case {
    Ymd date;
    uint64_t dayNumber;
  } cases[] = {
      {{1, 1, 1}, 1},
      {{10, 4, 1582}, 577737},
      {{10, 5, 1582}, 577738},
      {{12, 31, 1582}, 577815},
      {{1, 1, 1583}, 577814 + 2},
      {{1, 1, 2000}, 730120 + 2},
      {{2, 29, 2024}, 738945 + 2},
      {{12, 31, 9999}, 3652059 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dayNumber);
    EXPECT_EQ(RtDayNumber(c.date.month, c.date.day, c.date.year), c.dayNumber);
    RtDate d;
    d.setDayNumber(c.dayNumber);
    expectDate(d, c.date.month, c.date.day, c.date.year);
  }
  RtDate first;
  expectDate(first, 1, 1, 1);
  EXPECT_EQ(first.dayNumber(), 1u);
}

TEST(RtDateTest, EveryDayNumberIsTheNextValidDate)
{
  // Walks the calendar from 1 January of year 1 to the end of 2200 by day
  // number, across the switch to the Gregorian calendar.
  int month = 1, day = 1, year = 1;
  // The expected date is advanced without RtDate, and referenceDayNumber() gives a second opinion,
  // so an error shared by setDayNumber() and RtDayNumber() still shows up.
  for (uint64_t n = 1; year <= 2200; ++n) {
    RtDate d;
    d.setDayNumber(n);
    if (d.month() != month || d.day() != day || d.year() != year ||
        RtDayNumber(month, day, year) != n ||
        uint64_t(referenceDayNumber(month, day, year)) != n || !d.isValid()) {
      // FAIL() returns from the test, so one mismatch does not bring a flood of others after it.
      FAIL() << "day number " << n << " gave " << d.month() << "/" << d.day() << "/"
             << d.year() << ", expected " << month << "/" << day << "/" << year;
    }
    // In October 1582 RtDaysInMonth() gives 21, so the walk passes from 21 October to 1 November.
    if (++day > RtDaysInMonth(month, year)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
}

TEST(RtDateTest, Weekdays)
{
  // Weekdays run from 1 for Monday to 7 for Sunday. They follow the day number without a break: 4
  // October 1582 is a Thursday, 5 October a Friday.
  struct Case {
    Ymd date;
    int weekday;
  } cases[] = {
      {{10, 4, 1582}, 4}, {{10, 5, 1582}, 5}, {{1, 1, 2000}, 6},
      {{3, 1, 2020}, 7},  {{3, 2, 2020}, 1},  {{1, 1, 1}, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RtDate(c.date.month, c.date.day, c.date.year).weekday(), c.weekday)
        << c.date.month << "/" << c.date.day << "/" << c.date.year;
}

TEST(RtDateTest, LeapYearsMonthLengthsAndValidity)
{
  // 1500 is a leap year by the Julian rule; 1700 and 1900 are not by the Gregorian one.
  struct Leap {
    int year;
    bool leap;
  } leaps[] = {{1500, true}, {1580, true}, {1582, false}, {1600, true}, {1700, false},
               {1900, false}, {2000, true}, {2023, false}, {2024, true}};
  for (const Leap& c : leaps)
    EXPECT_EQ(RtIsLeapYear(c.year), c.leap) << c.year;

  EXPECT_EQ(RtDaysInYear(1582), 355);
  EXPECT_EQ(RtDaysInYear(2024), 366);
  EXPECT_EQ(RtDaysInYear(2023), 365);
  // RtMonthLength() gives the usual length even for the short October, whereas RtDaysInMonth()
  // gives the 21 days that exist. Month 13 has length 0.
  EXPECT_EQ(RtMonthLength(10, 1582), 31);
  EXPECT_EQ(RtDaysInMonth(10, 1582), 21);
  EXPECT_EQ(RtDaysInMonth(2, 1700), 28);
  EXPECT_EQ(RtMonthLength(13, 2000), 0);

  struct Valid {
    Ymd date;
    bool valid;
  } valid[] = {{{10, 21, 1582}, true}, {{10, 22, 1582}, false}, {{2, 29, 2023}, false},
               {{2, 29, 2024}, true},  {{0, 1, 2024}, false},   {{13, 1, 2024}, false},
               {{1, 0, 2024}, false},  {{1, 1, 0}, false}};
  for (const Valid& c : valid)
    EXPECT_EQ(RtIsValidDate(c.date.month, c.date.day, c.date.year), c.valid)
        << c.date.month << "/" << c.date.day << "/" << c.date.year;
  // The constructor accepts a day that does not exist; isValid() is what reveals it.
  EXPECT_FALSE(RtDate(2, 30, 2023).isValid());
}

TEST(RtDateTest, DayWeekAndMonthFacts)
{
  // The expected weeks fit dayOfYear / 7 + 1 in whole numbers: day 6 gives 1 and day 7 gives 2. In
  // the same way 365 days give 53 weeks, and the 355 days of 1582 give 51.
  EXPECT_EQ(RtDate(1, 6, 2023).weekOfYear(), 1);
  EXPECT_EQ(RtDate(1, 7, 2023).weekOfYear(), 2);
  EXPECT_EQ(RtDate(12, 31, 2024).dayOfYear(), 366);
  EXPECT_EQ(RtDate(12, 31, 1582).dayOfYear(), 355);
  EXPECT_EQ(RtWeeksInYear(2023), 53);
  EXPECT_EQ(RtDate(6, 1, 1900).weeksInYear(), 53);
  EXPECT_EQ(RtWeeksInYear(1582), 51);

  // March 2020 begins on a Sunday: the Monday after starts week 2.
  EXPECT_EQ(RtDate(3, 1, 2020).weekOfMonth(), 1);
  EXPECT_EQ(RtDate(3, 2, 2020).weekOfMonth(), 2);
  EXPECT_EQ(RtDate(3, 8, 2020).weekOfMonth(), 2);
  EXPECT_EQ(RtDate(3, 9, 2020).weekOfMonth(), 3);
  // A month starting on Monday.
  EXPECT_EQ(RtDate(3, 7, 2021).weekOfMonth(), 1);
  EXPECT_EQ(RtDate(3, 8, 2021).weekOfMonth(), 2);

  RtDate d;
  d.setDayOfYear(60, 2024);
  expectDate(d, 2, 29, 2024);
  d.setDayOfYear(1, 1583);
  expectDate(d, 1, 1, 1583);
}

TEST(RtDateTest, Parts)
{
  RtDate d(7, 14, 2024);
  // Part 0 is the day, 1 the month and 2 the year counted from 1900, so 2024 gives 124. The
  // indexes outside that range tried here give 255.
  EXPECT_EQ(d.part(0), 14);
  EXPECT_EQ(d.part(1), 7);
  EXPECT_EQ(d.part(2), 124);
  EXPECT_EQ(d.part(5), 255);
  EXPECT_EQ(d.part(-1), 255);
}

TEST(RtDateTest, ArithmeticAndComparisons)
{
  RtDate d(12, 31, 2023);
  expectDate(d + 1, 1, 1, 2024);
  expectDate(d + uint64_t(60), 2, 29, 2024);
  expectDate(d - 365, 12, 31, 2022);
  expectDate(d - uint64_t(1), 12, 30, 2023);
  expectDate(d + (-31), 11, 30, 2023);

  RtDate e = d;
  e += 10;
  EXPECT_EQ(e - d, 10);
  EXPECT_EQ(d - e, -10);
  e -= 10;
  EXPECT_EQ(e, d);

  RtDate old = d++;
  EXPECT_EQ(old, RtDate(12, 31, 2023));
  expectDate(d, 1, 1, 2024);
  old = d--;
  expectDate(old, 1, 1, 2024);
  expectDate(d, 12, 31, 2023);
  expectDate(++d, 1, 1, 2024);
  expectDate(--d, 12, 31, 2023);

  // Across the calendar switch.
  expectDate(RtDate(10, 4, 1582) + 1, 10, 5, 1582);
  expectDate(RtDate(1, 1, 1583) - 1, 12, 31, 1582);

  RtDate a(3, 1, 2020), b(3, 2, 2020);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(a <= b);
  EXPECT_TRUE(b > a);
  EXPECT_TRUE(b >= a);
  EXPECT_TRUE(a != b);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a <= a && a >= a);

  RtDate w(3, 1, 2020);
  // addWeeks() returns a new date and leaves w alone, unlike addMonths() and addYears(), which
  // change the object they are called on.
  expectDate(w.addWeeks(2), 3, 15, 2020);
  expectDate(w.addWeeks(-1), 2, 23, 2020);
  expectDate(w, 3, 1, 2020);

  // Completed years are counted: one day before the anniversary the answer is still 19.
  EXPECT_EQ(RtDate(3, 1, 2020).yearsSince(RtDate(3, 2, 2000)), 19);
  EXPECT_EQ(RtDate(3, 1, 2020).yearsSince(RtDate(3, 1, 2000)), 20);
  EXPECT_EQ(RtDate(2, 1, 2020).yearsSince(RtDate(3, 1, 2000)), 19);
}

TEST(RtDateTest, AddMonths)
{
  // A day the new month lacks is carried over: 31 January 2023 plus 1 lands three days past 28
  // February, hence 3 March. Going backwards the surplus is taken off the month's end, so 31 March
  // minus 1 gives 28 - 3 = 25 February. October 1582 has 21 days, which turns the 25th into 4
  // November. Adding 0 months still corrects 31 September.
  struct Case {
    Ymd from;
    int months;
    Ymd to;
  } cases[] = {
      {{1, 31, 2023}, 1, {3, 3, 2023}},     {{3, 31, 2023}, -1, {2, 25, 2023}},
      {{1, 15, 2024}, -13, {12, 15, 2022}}, {{1, 15, 2024}, -12, {1, 15, 2023}},
      {{1, 15, 2024}, -24, {1, 15, 2022}},  {{11, 15, 2023}, 2, {1, 15, 2024}},
      {{5, 10, 2023}, 24, {5, 10, 2025}},   {{12, 31, 2023}, 11, {12, 1, 2024}},
      {{1, 31, 2024}, 1, {3, 2, 2024}},     {{9, 31, 1582}, 0, {10, 1, 1582}},
      {{9, 25, 1582}, 1, {11, 4, 1582}},    {{5, 10, 2023}, 0, {5, 10, 2023}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from.month << "/" << c.from.day << "/"
                                      << c.from.year << " + " << c.months);
    RtDate d(c.from.month, c.from.day, c.from.year);
    RtDate r = d.addMonths(c.months);
    expectDate(r, c.to.month, c.to.day, c.to.year);
    expectDate(d, c.to.month, c.to.day, c.to.year);
  }
}

TEST(RtDateTest, AddYears)
{
  // The expected dates fit adding the length of each year entered. From 1 January 2019 into 2020
  // that is 366 days, ending on 2 January; from 1 March 2020 back into 2019 it is 365, ending on 2
  // March. From 1 June 1582 the same date returns after 355 days, so adding 365 ends on 11 June.
  // Zero years still corrects 30 February.
  struct Case {
    Ymd from;
    int years;
    Ymd to;
  } cases[] = {
      {{3, 1, 2019}, 1, {3, 1, 2020}},  {{1, 1, 2019}, 1, {1, 2, 2020}},
      {{3, 1, 2020}, -1, {3, 2, 2019}}, {{6, 1, 2000}, 100, {6, 1, 2100}},
      {{2, 30, 2023}, 0, {3, 2, 2023}}, {{6, 1, 1582}, 1, {6, 11, 1583}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from.month << "/" << c.from.day << "/"
                                      << c.from.year << " + " << c.years);
    RtDate d(c.from.month, c.from.day, c.from.year);
    RtDate r = d.addYears(c.years);
    expectDate(r, c.to.month, c.to.day, c.to.year);
    expectDate(d, c.to.month, c.to.day, c.to.year);
  }
}

TEST(RtDateTest, Easter)
{
  // The rows include the earliest and latest dates Easter can have, 22 March and 25 April.
  struct Case {
    int year, month, day;
  } cases[] = {{2000, 4, 23}, {2008, 3, 23}, {2024, 3, 31}, {2025, 4, 20},
               {2285, 3, 22}, {1818, 3, 22}, {2038, 4, 25}, {1954, 4, 18}};
  for (const Case& c : cases) {
    RtDate e = RtEaster(c.year);
    expectDate(e, c.month, c.day, c.year);
    EXPECT_EQ(e.weekday(), 7) << c.year;
    EXPECT_EQ(RtDate(1, 1, c.year).easter(), e);
  }
  // Years the calendar does not cover still give a date, without faulting.
  RtDate odd = RtEaster(-3000);
  EXPECT_GE(odd.month(), 3);
  EXPECT_LE(odd.month(), 4);
}

TEST(RtDateTest, DaylightSaving)
{
  RtDate d(6, 1, 2024);
  // The default rules are the first Sunday of April and the last Sunday of October, and both of
  // those days count as daylight saving.
  EXPECT_EQ(d.dstStart(), RtDate(4, 7, 2024));
  EXPECT_EQ(d.dstEnd(), RtDate(10, 27, 2024));
  EXPECT_EQ(RtDstStart(2024).weekday(), 7);
  EXPECT_FALSE(RtDate(4, 6, 2024).isDaylightSaving());
  EXPECT_TRUE(RtDate(4, 7, 2024).isDaylightSaving());
  EXPECT_TRUE(RtDate(10, 27, 2024).isDaylightSaving());
  EXPECT_FALSE(RtDate(10, 28, 2024).isDaylightSaving());

  // Other rules: a 30-day end month ends on its own last Sunday, and a
  // weekday that does not exist neither hangs nor leaves the month.
  const int saved[4] = {RtDstStartMonth, RtDstStartWeekday, RtDstEndMonth, RtDstEndWeekday};
  RtDstStartMonth = 3;
  RtDstStartWeekday = 1;
  RtDstEndMonth = 9;
  RtDstEndWeekday = 7;
  EXPECT_EQ(RtDstStart(2024), RtDate(3, 4, 2024));
  EXPECT_EQ(RtDstEnd(2024), RtDate(9, 29, 2024));
  RtDstEndWeekday = 9;
  EXPECT_EQ(RtDstEnd(2024).month(), 9);
  RtDstStartMonth = saved[0];
  RtDstStartWeekday = saved[1];
  RtDstEndMonth = saved[2];
  RtDstEndWeekday = saved[3];
}

TEST(RtDateTest, MoonPhaseStaysInRange)
{
  RtDate d(1, 1, 2024);
  for (int i = 0; i < 60; ++i, ++d) {
    int p = d.moonPhase();
    EXPECT_GE(p, 0);
    EXPECT_LT(p, 8);
  }
  RtDate first;
  // Small day numbers wrap in unsigned arithmetic before the remainder.
  EXPECT_EQ(first.moonPhase(), 4);
}

TEST(RtDateTest, LocalTime)
{
  struct tm before, now;
  time_t t0 = time(nullptr);
  localtime_r(&t0, &before);
  RtLocalTimeNow(&now);
  EXPECT_GE(now.tm_year, before.tm_year);
  // tm_year counts from 1900, so 120 stands for 2020.
  EXPECT_GE(now.tm_year, 120);

  RtDate fromTm(now);
  EXPECT_EQ(fromTm.month(), now.tm_mon + 1);
  EXPECT_EQ(fromTm.day(), now.tm_mday);
  EXPECT_EQ(fromTm.year(), now.tm_year + 1900);
  EXPECT_TRUE(fromTm.isValid());

  // today() may cross midnight after the reading above.
  int64_t diff = RtDate::today() - fromTm;
  EXPECT_TRUE(diff == 0 || diff == 1) << diff;
  // A null pointer must be accepted; the call just has to return.
  RtLocalTimeNow(nullptr);
}
