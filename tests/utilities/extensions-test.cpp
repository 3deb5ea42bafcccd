// Date texts in the display zone, ISO 8601 reading, colour, boolean and text helpers.
#include "case-names.h"
#include "test-helpers.h"
#include "utilities/extensions.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <stdexcept>

namespace corvane {
namespace {

using namespace DateTimeExtensions;

// The narrow no-break space, U+202F, that stands before AM and PM in the appointment format. It
// prints much like an ordinary space, so the expected texts join it in by name; the scheduling
// formats use an ordinary space instead.
const QString NNBSP = QString(QChar(0x202F));

QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}
// Turns a case text into a test name, where GoogleTest takes only letters, digits and underscores:
// "2025-03-05T15:30" becomes "2025_03_05T15_30". Names must be unique within a suite, so two texts
// that differ only in punctuation, such as "07.5" and "07,5", would clash and stop the run.
std::string nameOf(const char* text) {
  std::string name = text;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

// ---- The display zone ----

TEST(DisplayZoneTest, IsPstAtMinusEightHoursAllYear) {
  EXPECT_EQ(displayZoneName(), "PST");
  EXPECT_EQ(displayZone().offsetFromUtc(utc(2025, 1, 15).toUTC()), -8 * 3600);
  EXPECT_EQ(displayZone().offsetFromUtc(utc(2025, 7, 15).toUTC()), -8 * 3600);
}

TEST(DisplayZoneTest, ShowsZonedValuesInTheDisplayZoneAndWallClockValuesAsTheyStand) {
  const QDateTime zoned = toDisplayTime(utc(2025, 3, 6, 7, 30));
  EXPECT_EQ(zoned.date(), QDate(2025, 3, 5));
  EXPECT_EQ(zoned.time(), QTime(23, 30));
  EXPECT_EQ(zoned, utc(2025, 3, 6, 7, 30)) << "the same instant";

  const QDateTime offset = QDateTime(QDate(2025, 3, 6), QTime(9, 30), QTimeZone(2 * 3600));
  EXPECT_EQ(toDisplayTime(offset).time(), QTime(23, 30));

  const QDateTime wallClock = local(2025, 3, 6, 7, 30);
  EXPECT_EQ(toDisplayTime(wallClock).date(), QDate(2025, 3, 6));
  EXPECT_EQ(toDisplayTime(wallClock).time(), QTime(7, 30));
}

struct AppointmentTimeCase {
  const char* name;
  QDateTime slot;
  // The expected text. Its Z does not make it the instant of the slot: 17:30Z is posted as 09:30Z.
  const char* posted;
};

class AppointmentTimeTest : public ::testing::TestWithParam<AppointmentTimeCase> {};

// A slot instant in the back end's appointment form: its "PST" wall clock marked UTC.
TEST_P(AppointmentTimeTest, IsThePstWallClockMarkedUtc) {
  const AppointmentTimeCase& c = GetParam();
  const QDateTime time = toAppointmentTime(c.slot);
  EXPECT_EQ(time.timeSpec(), Qt::UTC);
  EXPECT_EQ(toIso8601String(time).toStdString(), c.posted);
  // The result is marked UTC, so wallClockOf gives it back unchanged and does not take off eight
  // hours a second time.
  EXPECT_EQ(wallClockOf(time), time) << "already a wall-clock reading";
}

// 03:00 UTC on 1 January 2025 less eight hours is 19:00 on 31 December 2024, so day and year move
// too. A slot already in PST keeps its 09:30, as the conversion goes by the instant and not by the
// fields.
INSTANTIATE_TEST_SUITE_P(
    Booking, AppointmentTimeTest,
    ::testing::Values(AppointmentTimeCase{"afternoon UTC", utc(2025, 3, 5, 17, 30), "2025-03-05T09:30:00.000Z"},
                      AppointmentTimeCase{"next UTC day", utc(2025, 3, 6, 7, 30), "2025-03-05T23:30:00.000Z"},
                      AppointmentTimeCase{"PST midnight", utc(2025, 3, 6, 8, 0), "2025-03-06T00:00:00.000Z"},
                      AppointmentTimeCase{"new year in UTC only", utc(2025, 1, 1, 3, 0), "2024-12-31T19:00:00.000Z"},
                      AppointmentTimeCase{"summer", utc(2025, 7, 1, 18, 0), "2025-07-01T10:00:00.000Z"},
                      AppointmentTimeCase{"already in PST", toTimeZone(utc(2025, 3, 5, 17, 30), "PST"),
                                          "2025-03-05T09:30:00.000Z"}),
    [](const auto& info) { return nameOf(info.param.name); });

// wallClockOf copies the fields a value carries and drops its offset, so 09:30 at +02:00 reads
// 09:30 and not 07:30; displayWallClockOf brings the value to PST first. Both mark the reading
// UTC, and both return an invalid value for an invalid one, where toTimeZone throws.
TEST(DisplayZoneTest, WallClockReadings) {
  EXPECT_EQ(wallClockOf(local(2025, 3, 5, 9, 30)), utc(2025, 3, 5, 9, 30)) << "own fields, converted nothing";
  EXPECT_EQ(wallClockOf(QDateTime(QDate(2025, 3, 5), QTime(9, 30), QTimeZone(2 * 3600))), utc(2025, 3, 5, 9, 30));
  EXPECT_EQ(displayWallClockOf(utc(2025, 3, 5, 9, 0)), utc(2025, 3, 5, 1, 0)) << "now read in PST";
  EXPECT_FALSE(wallClockOf(QDateTime()).isValid());
  EXPECT_FALSE(displayWallClockOf(QDateTime()).isValid());
}

// ---- ISO 8601 ----

struct ParseCase {
  const char* text;
  QDateTime expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the text of a failing case instead
// of the bytes of the struct. Nothing here calls it by name, which is why it is marked as possibly
// unused.
[[maybe_unused]] inline void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.text; }

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsTheForm) {
  const ParseCase& c = GetParam();
  const QDateTime parsed = parseIso8601(c.text);
  // Date and time alone cannot tell 15:30 without a zone from 15:30 UTC, and comparing whole
  // values would depend on the zone of the machine, so the time spec is checked by itself.
  EXPECT_EQ(parsed.timeSpec(), c.expected.timeSpec()) << c.text;
  EXPECT_EQ(parsed.date(), c.expected.date()) << c.text;
  EXPECT_EQ(parsed.time(), c.expected.time()) << c.text;
}

// A text without a zone gives a local value; one with Z or an offset gives UTC, with the offset
// applied: 15:30 at +02:00 is 13:30, and 01:30 at +05 falls on the day before. Fractions are cut
// to milliseconds, so .123456 gives 123, and a short one is scaled, so ,5 gives 500.
INSTANTIATE_TEST_SUITE_P(Iso8601, ParseTest,
                         ::testing::Values(ParseCase{"2025-03-05", local(2025, 3, 5)},
                                           ParseCase{"2025-03-05T15:30", local(2025, 3, 5, 15, 30)},
                                           ParseCase{"2025-03-05T15:30:07", local(2025, 3, 5, 15, 30, 7)},
                                           ParseCase{"2025-03-05 15:30:07", local(2025, 3, 5, 15, 30, 7)},
                                           ParseCase{"2025-03-05T15:30:07.123", local(2025, 3, 5, 15, 30, 7, 123)},
                                           ParseCase{"2025-03-05T15:30:07.123456", local(2025, 3, 5, 15, 30, 7, 123)},
                                           ParseCase{"2025-03-05T15:30:07,5", local(2025, 3, 5, 15, 30, 7, 500)},
                                           ParseCase{"20250305T153007", local(2025, 3, 5, 15, 30, 7)},
                                           ParseCase{"2025-03-05T15:30:00Z", utc(2025, 3, 5, 15, 30)},
                                           ParseCase{"2025-03-05T15:30:00.000z", utc(2025, 3, 5, 15, 30)},
                                           ParseCase{"2025-03-05T15:30:00+02:00", utc(2025, 3, 5, 13, 30)},
                                           ParseCase{"2025-03-05T15:30:00-0800", utc(2025, 3, 5, 23, 30)},
                                           ParseCase{"2025-03-05T01:30:00+05", utc(2025, 3, 4, 20, 30)},
                                           ParseCase{"2025-12-31T23:30:00-01:00", utc(2026, 1, 1, 0, 30)},
                                           ParseCase{"20250305T153000Z", utc(2025, 3, 5, 15, 30)},
                                           ParseCase{"2024-02-29T00:00:00Z", utc(2024, 2, 29)}),
                         [](const auto& info) { return nameOf(info.param.text); });

class BadParseTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BadParseTest, IsAClearError) {
  try {
    parseIso8601(GetParam());
    FAIL() << "accepted " << GetParam();
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), std::string("Invalid date format: ") + GetParam());
  }
}

// 29 February is refused for 2025 but read for 2024 in the suite above. A zone needs a time before
// it, a decimal point needs a digit after it, and hour 24 is out of range. The cases are named by
// index because the empty text would give an empty name, which GoogleTest rejects.
INSTANTIATE_TEST_SUITE_P(Iso8601, BadParseTest,
                         ::testing::Values("", "2025", "2025-3-5", "2025-13-01", "2025-02-29", "2025-02-30",
                                           "2025-03-05T24:00:00", "2025-03-05T15:60", "2025-03-05T15:30:61",
                                           "2025-03-05T15:30:00+25:00", "2025-03-05T15:30:00+02:75",
                                           "2025-03-05T15:30:00 PST", "2025-03-05Z", "2025-03-05T15:30:00.Z",
                                           "not a date", "0000-01-01"),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Milliseconds take three digits even when they are zero. A local value gets no suffix, so
// parseIso8601 reads its text back as local again.
TEST(Iso8601Test, WritesWallClockPlainAndZonedValuesInUtc) {
  EXPECT_EQ(toIso8601String(local(2025, 3, 5, 15, 30)), "2025-03-05T15:30:00.000");
  EXPECT_EQ(toIso8601String(utc(2025, 3, 5, 15, 30, 0, 7)), "2025-03-05T15:30:00.007Z");
  EXPECT_EQ(toIso8601String(QDateTime(QDate(2025, 3, 5), QTime(15, 30), QTimeZone(2 * 3600))),
            "2025-03-05T13:30:00.000Z");
  EXPECT_EQ(toIso8601String(parseIso8601("2025-03-05T15:30:00-08:00")), "2025-03-05T23:30:00.000Z");
  EXPECT_THROW(toIso8601String(QDateTime()), std::invalid_argument);
}

// ---- toTimeZone ----

TEST(TimeZoneTest, PstIsMinusEightWithoutDaylightSaving) {
  const QDateTime summer = toTimeZone(utc(2025, 7, 1, 18), "PST");
  EXPECT_EQ(summer.date(), QDate(2025, 7, 1));
  EXPECT_EQ(summer.time(), QTime(10, 0));
  EXPECT_EQ(summer, utc(2025, 7, 1, 18)) << "the same instant";

  const QDateTime newYear = toTimeZone(utc(2025, 1, 1, 3), "PST");
  EXPECT_EQ(newYear.date(), QDate(2024, 12, 31));
  EXPECT_EQ(newYear.time(), QTime(19, 0));

  // Zone names are matched with their case: "pst" is refused just as "EST" is.
  EXPECT_THROW(toTimeZone(utc(2025, 1, 1), "EST"), std::invalid_argument);
  EXPECT_THROW(toTimeZone(utc(2025, 1, 1), "pst"), std::invalid_argument);
  EXPECT_THROW(toTimeZone(QDateTime(), "PST"), std::invalid_argument);
}

// ---- Scheduling formats ----

TEST(SchedulingFormatTest, FormatsTheShownTime) {
  // A wall-clock reading, the same instant named in UTC, and that instant brought to PST.
  const QDateTime values[] = {local(2025, 3, 5, 15, 30), utc(2025, 3, 5, 23, 30),
                              toTimeZone(utc(2025, 3, 5, 23, 30), "PST")};
  // 23:30 UTC less eight hours is 15:30, which is also what the local value reads, so the three
  // inputs must give one text. PST is written even for the value that carries no zone.
  for (const QDateTime& value : values) {
    EXPECT_EQ(toSchedulingFormat(value), "Wednesday 3/5 3:30 PM PST");
    EXPECT_EQ(toSchedulingDateFormat(value), "Wednesday 3/5");
    EXPECT_EQ(toSchedulingTimeFormat(value), "3:30 PM PST") << "an ordinary space before PM";
  }
  // Across midnight in the display zone.
  EXPECT_EQ(toSchedulingFormat(utc(2025, 3, 6, 7, 59)), "Wednesday 3/5 11:59 PM PST");
  EXPECT_EQ(toSchedulingFormat(utc(2025, 3, 6, 8, 0)), "Thursday 3/6 12:00 AM PST");
  EXPECT_EQ(toSchedulingTimeFormat(local(2025, 3, 6, 12, 5)), "12:05 PM PST");
}

// An invalid value has no fields to show, so these functions throw, while isToday and
// isInCurrentYear answer false for it.
TEST(SchedulingFormatTest, InvalidValueIsAClearError) {
  EXPECT_THROW(toSchedulingFormat(QDateTime()), std::invalid_argument);
  EXPECT_THROW(toAppointmentFormat(QDateTime()), std::invalid_argument);
  EXPECT_THROW(twoDigitDay(QDateTime()), std::invalid_argument);
}

// ---- Appointment format ----

struct AppointmentCase {
  const char* name;
  QDateTime value;
  // Stands for the current time, passed in so that the result does not change with the day the
  // tests run.
  QDateTime now;
  QString expected;
};
PRINTS_CASE_NAME(AppointmentCase)

class AppointmentFormatTest : public ::testing::TestWithParam<AppointmentCase> {};

// The year is left out when the value's own year equals the year of now in PST. With now at 03:00
// UTC on 1 January 2025, PST still reads 31 December 2024, so a value on that day shows no year.
// With now at 09:00 UTC on 1 January 2026, PST has reached 2026 and 31 December 2025 gets its
// year.
TEST_P(AppointmentFormatTest, FormatsTheValuesOwnFields) {
  const AppointmentCase& c = GetParam();
  EXPECT_EQ(toAppointmentFormat(c.value, c.now).toStdString(), c.expected.toStdString()) << c.name;
}

// Noon on 1 June in PST, far from both ends of the year, so the cases that use it turn on the
// value alone.
const QDateTime kMid2025 = utc(2025, 6, 1, 20);

// Appointment times are the back end's "PST" wall clock written with "Z": a UTC value
// shows its UTC fields; nothing is converted.
INSTANTIATE_TEST_SUITE_P(
    Appointments, AppointmentFormatTest,
    ::testing::Values(
        AppointmentCase{"this year", local(2025, 3, 5, 9, 5), kMid2025, "Mar 5, 9:05" + NNBSP + "AM"},
        AppointmentCase{"other year", local(2024, 11, 30, 14, 0), kMid2025, "Nov 30, 2024, 2:00" + NNBSP + "PM"},
        AppointmentCase{"next year", local(2026, 1, 2, 8, 0), kMid2025, "Jan 2, 2026, 8:00" + NNBSP + "AM"},
        AppointmentCase{"midnight wall clock", local(2025, 3, 5, 0, 0), kMid2025, "Mar 5, 12:00" + NNBSP + "AM"},
        AppointmentCase{"noon wall clock", local(2025, 3, 5, 12, 0), kMid2025, "Mar 5, 12:00" + NNBSP + "PM"},
        AppointmentCase{"written with Z", utc(2025, 3, 5, 9, 30), kMid2025, "Mar 5, 9:30" + NNBSP + "AM"},
        AppointmentCase{"Z just before midnight", utc(2025, 3, 5, 23, 59), kMid2025, "Mar 5, 11:59" + NNBSP + "PM"},
        AppointmentCase{"Z at midnight", utc(2025, 3, 6, 0, 0), kMid2025, "Mar 6, 12:00" + NNBSP + "AM"},
        AppointmentCase{"Z new year", utc(2025, 1, 1, 3, 0), kMid2025, "Jan 1, 3:00" + NNBSP + "AM"},
        AppointmentCase{"offset value", QDateTime(QDate(2025, 7, 1), QTime(12, 0), QTimeZone(2 * 3600)), kMid2025,
                        "Jul 1, 12:00" + NNBSP + "PM"},
        AppointmentCase{"now read in PST is still last year", local(2024, 12, 31, 18, 0), utc(2025, 1, 1, 3, 0),
                        "Dec 31, 6:00" + NNBSP + "PM"},
        AppointmentCase{"now read in PST is already next year", utc(2025, 12, 31, 18, 0), utc(2026, 1, 1, 9, 0),
                        "Dec 31, 2025, 6:00" + NNBSP + "PM"}),
    [](const auto& info) { return nameOf(info.param.name); });

// Neither day nor year is padded, whatever the names suggest: 5 stays "5" and 987 stays "987". The
// fields are taken without conversion, so 03:00 UTC on 6 March gives 6, although PST still reads
// the 5th.
TEST(AppointmentPartsTest, DayMonthYear) {
  EXPECT_EQ(twoDigitDay(local(2025, 3, 5)), "5");
  EXPECT_EQ(twoDigitDay(local(2025, 3, 25)), "25");
  EXPECT_EQ(threeLetterMonth(local(2025, 3, 5)), "Mar");
  EXPECT_EQ(threeLetterMonth(local(2025, 9, 5)), "Sep");
  EXPECT_EQ(fourDigitYear(local(2025, 3, 5)), "2025");
  EXPECT_EQ(fourDigitYear(local(987, 3, 5)), "987");
  EXPECT_EQ(twoDigitDay(utc(2025, 3, 6, 3)), "6") << "the value's own day";
  EXPECT_EQ(threeLetterMonth(utc(2025, 4, 1, 3)), "Apr");
  EXPECT_EQ(fourDigitYear(utc(2025, 1, 1, 3)), "2025");
}

// ---- Today, passed, after now ----

struct WhenCase {
  const char* name;
  QDateTime value;
  // Brought to PST before the comparison: 08:00 on 6 March at +14:00 is 18:00 UTC on the 5th and
  // so 10:00 PST, which leaves a value of 12:00 on the 5th today and still to come.
  QDateTime now;
  bool today;
  // Strictly before now, so a value at the same wall clock has neither passed nor is it after now.
  // For an invalid value all three answers are false.
  bool passed;
  bool afterNow;
};
PRINTS_CASE_NAME(WhenCase)

class WhenTest : public ::testing::TestWithParam<WhenCase> {};

// Value and now are read differently, so giving the same instant for both does not make them
// equal: 09:30 UTC stays 09:30 as the value but becomes 01:30 as now, and the value counts as
// later today.
TEST_P(WhenTest, PlacesTheValue) {
  const WhenCase& c = GetParam();
  EXPECT_EQ(isToday(c.value, c.now), c.today) << c.name;
  EXPECT_EQ(hasPassed(c.value, c.now), c.passed) << c.name;
  EXPECT_EQ(isAfterNow(c.value, c.now), c.afterNow) << c.name;
}

// The value's own fields against now read in "PST" (now is given as an instant).
INSTANTIATE_TEST_SUITE_P(
    When, WhenTest,
    ::testing::Values(
        WhenCase{"earlier today", local(2025, 3, 5, 0, 0), utc(2025, 3, 6, 7, 59), true, true, false},
        WhenCase{"later today at 1 am PST", utc(2025, 3, 5, 8, 30), utc(2025, 3, 5, 9, 0), true, false, true},
        WhenCase{"9_30 at 1_30 am PST", utc(2025, 3, 5, 9, 30), utc(2025, 3, 5, 9, 30), true, false, true},
        WhenCase{"yesterday just before midnight", utc(2025, 3, 4, 23, 59), utc(2025, 3, 5, 9, 0), false, true, false},
        WhenCase{"tomorrow at midnight, late evening PST", utc(2025, 3, 6, 0, 0), utc(2025, 3, 6, 7, 59), false, false,
                 true},
        WhenCase{"the same wall clock", utc(2025, 3, 5, 12), utc(2025, 3, 5, 20), true, false, false},
        WhenCase{"a wall clock without a zone", local(2025, 3, 5, 12), utc(2025, 3, 5, 20, 1), true, true, false},
        WhenCase{"now in another zone", utc(2025, 3, 5, 12),
                 QDateTime(QDate(2025, 3, 6), QTime(8, 0), QTimeZone(14 * 3600)), true, false, true},
        WhenCase{"invalid", QDateTime(), utc(2025, 3, 5, 20, 0), false, false, false}),
    [](const auto& info) { return nameOf(info.param.name); });

TEST(WhenTest, CurrentYear) {
  EXPECT_TRUE(isInCurrentYear(local(2025, 1, 1), kMid2025));
  EXPECT_FALSE(isInCurrentYear(local(2024, 12, 31, 23, 59), kMid2025));
  EXPECT_TRUE(isInCurrentYear(utc(2025, 1, 1, 3), kMid2025)) << "its own year";
  EXPECT_TRUE(isInCurrentYear(utc(2025, 12, 31, 20), utc(2026, 1, 1, 3))) << "now read in PST is still 2025";
  EXPECT_FALSE(isInCurrentYear(utc(2026, 1, 1, 1), utc(2026, 1, 1, 3)));
  // Without a second argument the real clock is used. Taking eight hours off the UTC time gives
  // the fields that PST shows; without that step the check would fail in the first eight hours of
  // a UTC year.
  EXPECT_TRUE(isInCurrentYear(QDateTime::currentDateTime().toUTC().addSecs(-8 * 3600)));
  EXPECT_FALSE(isInCurrentYear(QDateTime()));
}

// ---- Colour, boolean and text helpers ----

TEST(HexColorTest, DropsAlphaAndPads) {
  struct Case {
    QColor color;
    const char* hex;
  };
  // Alpha has no part in the text, so full and half opacity of one colour give the same result.
  // Each channel takes two digits, 1 becoming 01, and 0.5 of 255 is 127.5, which rounds up to hex
  // 80.
  const Case cases[] = {
      {QColor::fromRgba(0xFF0080BA), "#0080ba"},        {QColor::fromRgba(0x800080BA), "#0080ba"},
      {QColor::fromRgba(0x00000000), "#000000"},        {QColor::fromRgba(0xFFFFFFFF), "#ffffff"},
      {QColor::fromRgba(0xFF010203), "#010203"},        {QColor::fromHsv(0, 255, 255), "#ff0000"},
      {QColor::fromRgbF(1.5f, -0.2f, 0.5f), "#ff0080"},  // out of range: clamped
  };
  for (const Case& c : cases) EXPECT_EQ(HexColor::toHex(c.color).toStdString(), c.hex);
  // A default QColor is invalid and holds no colour, unlike 0x00000000 above, which is valid and
  // gives black.
  EXPECT_THROW(HexColor::toHex(QColor()), std::invalid_argument);
}

TEST(BooleanExtensionsTest, ColourCodedWords) {
  EXPECT_EQ(BooleanExtensions::toStringColorized(true), colorize("true", LogColor::green));
  EXPECT_EQ(BooleanExtensions::colorized(false), colorize("false", LogColor::red));
  // The two comparisons above would also hold if colorize added no codes; this one requires the
  // escape character in front.
  EXPECT_TRUE(BooleanExtensions::colorized(true).startsWith(QChar(27)));
}

TEST(StringExtensionsTest, CleanAddressBreaksLines) {
  struct Case {
    QString in;
    QString out;
  };
  // A hyphen or en dash breaks the line only with spaces around it, and those spaces go too, so
  // "Walk-in" and "North-South" stay whole. A slash followed by n is a break as well, and one text
  // may mix both: "A - B/nC" gives three lines.
  const Case cases[] = {
      {"Harbor Clinic - Suite 200", "Harbor Clinic\nSuite 200"},
      {QString("Harbor Clinic ") + QChar(0x2013) + " Suite 200", "Harbor Clinic\nSuite 200"},
      {"Harbor Clinic/nSuite 200", "Harbor Clinic\nSuite 200"},
      {"A - B/nC", "A\nB\nC"},
      {"Walk-in Clinic", "Walk-in Clinic"},
      {"North-South - East", "North-South\nEast"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StringExtensions::cleanAddress(c.in), c.out) << c.in.toStdString();
}

}  // namespace
}  // namespace corvane
