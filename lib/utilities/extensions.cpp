/*
 * Parses, converts and formats date-times, with small helpers for colours, booleans, addresses and
 * HTML elements. A date-time is handled either as an instant, which is moved to the display zone,
 * or as a wall clock, whose calendar fields are used as they stand. The scheduling formats take
 * the first path and the appointment formats the second; both end in formatFields(). Comparisons
 * with now first bring both sides to wall clocks labelled UTC.
 */
#include "extensions.h"

#include "utilities/app-config.h"
#include "utilities/app-log.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>
#include <QtMath>
#include <QWidget>

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <stdexcept>

namespace corvane {

// ---- The display zone: the one place that names it ----

namespace {
// A zone here is one constant offset in seconds, -28800 for PST, so no daylight saving time is
// applied at any date.
struct FixedZone {
  const char* name;
  int offsetSeconds;
};
// The fixed-offset zone table.
constexpr FixedZone kZones[] = {{"PST", -8 * 3600}};
constexpr const char* kDisplayZone = "PST";

std::optional<int> zoneOffset(const QString& name) {
  for (const FixedZone& zone : kZones) {
    if (name == QLatin1String(zone.name)) return zone.offsetSeconds;
  }
  return std::nullopt;
}
}  // namespace

QString displayZoneName() { return QString::fromLatin1(kDisplayZone); }

// The lookup result is dereferenced unchecked, so kDisplayZone must name an entry of kZones.
QTimeZone displayZone() { return QTimeZone(*zoneOffset(displayZoneName())); }

QDateTime toDisplayTime(const QDateTime& value) {
  // A local-time value counts as already being in display time and is not shifted; 20:00 UTC
  // becomes 12:00.
  if (!value.isValid() || value.timeSpec() == Qt::LocalTime) return value;
  return value.toTimeZone(displayZone());
}

// Relabels the fields as UTC without shifting them: 12:00 at any offset becomes 12:00 UTC. Values
// of different time specs can then be compared by their clock readings.
QDateTime wallClockOf(const QDateTime& value) {
  if (!value.isValid()) return value;
  return QDateTime(value.date(), value.time(), Qt::UTC);
}

// Shifts first, then relabels: 05:00 UTC on 1 January becomes 21:00 on 31 December, labelled UTC.
QDateTime displayWallClockOf(const QDateTime& now) {
  if (!now.isValid()) return now;
  return wallClockOf(now.toTimeZone(displayZone()));
}

QDateTime toAppointmentTime(const QDateTime& instant) { return displayWallClockOf(instant); }

// ---- ISO 8601 ----

QDateTime parseIso8601(const QString& text) {
  // Groups 1 to 3 hold the date, 4 to 7 the time with its fraction, 8 the zone and 9 to 11 the
  // offset's sign, hours and minutes. The zone group sits inside the optional time part, so a zone
  // after a bare date does not match. A signed year needs six digits.
  static const QRegularExpression pattern(
      QStringLiteral(R"(^([+-]\d{6}|\d{4})-?(\d\d)-?(\d\d))"                      // date
                     R"((?:[Tt ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"  // time
                     R"(( ?[Zz]| ?([+-])(\d\d)(?::?(\d\d))?)?)?$)"));             // zone
  const auto fail = [&text]() -> QDateTime {
    throw std::invalid_argument(("Invalid date format: " + text).toStdString());
  };
  const auto m = pattern.match(text);
  if (!m.hasMatch()) return fail();

  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  // The pattern checks only digits; a date such as 30 February is refused here instead of rolling
  // over into March.
  if (!date.isValid()) return fail();
  QTime time(0, 0);
  if (m.hasCaptured(4)) {
    int ms = 0;
    // Cuts or pads the fraction to exactly three digits: "5" becomes "500" and "1239" becomes
    // "123", so extra digits are dropped, not rounded.
    if (m.hasCaptured(7)) ms = m.captured(7).left(3).leftJustified(3, '0').toInt();
    time = QTime(m.captured(4).toInt(), m.hasCaptured(5) ? m.captured(5).toInt() : 0,
                 m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
    if (!time.isValid()) return fail();
  }
  // Text without a zone stays a local-time value, which toDisplayTime() later leaves unshifted.
  if (!m.hasCaptured(8)) {
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid()) return fail();
    return local;
  }
  int offset = 0;
  // "Z" leaves group 9 unset and the offset at zero.
  if (m.hasCaptured(9)) {
    const int hours = m.captured(10).toInt();
    const int minutes = m.hasCaptured(11) ? m.captured(11).toInt() : 0;
    if (hours > 23 || minutes > 59) return fail();
    offset = (hours * 3600 + minutes * 60) * (m.captured(9) == "-" ? -1 : 1);
  }
  // The offset is how far the written clock is ahead of UTC, so it is subtracted: 10:00+02:00
  // gives 7200 seconds and 08:00 UTC.
  const QDateTime utc = QDateTime(date, time, Qt::UTC).addSecs(-offset);
  if (!utc.isValid()) return fail();
  return utc;
}

// Local values are written without a zone and all others as UTC with "Z", which lets
// parseIso8601() restore the same kind of value.
QString toIso8601String(const QDateTime& value) {
  if (!value.isValid()) throw std::invalid_argument("Invalid date-time");
  if (value.timeSpec() == Qt::LocalTime) return value.toString("yyyy-MM-ddTHH:mm:ss.zzz");
  return value.toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzz") + "Z";
}

// ---- Formatting with the date formatter ----

namespace {

QString fromIcu(const icu::UnicodeString& text) {
  // Both string types hold UTF-16, so the units are copied without conversion; the explicit length
  // avoids relying on a terminator.
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
}

const icu::Locale& formatLocale() {
  static const icu::Locale locale("en_US");
  return locale;
}

// The locale's hour-and-minute form ("jm").
QString hourMinutePattern() {
  // Computed once per process; if the generator cannot be created or fails, the fixed pattern
  // "h:mm a" stands in.
  static const QString pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(formatLocale(), status));
    if (U_FAILURE(status) || !generator) return QStringLiteral("h:mm a");
    const icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString(u"jm"), status);
    return U_FAILURE(status) ? QStringLiteral("h:mm a") : fromIcu(best);
  }();
  return pattern;
}

// Formats the calendar fields of `fields` (not its instant) with an ICU pattern.
QString formatFields(const QDateTime& fields, const QString& pattern) {
  // Building a formatter is costly, so one is kept for each pattern. The map and its formatters
  // have no lock, so calls must not overlap between threads.
  static QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formats;
  std::shared_ptr<icu::SimpleDateFormat> format = formats.value(pattern);
  if (!format) {
    UErrorCode status = U_ZERO_ERROR;
    format = std::make_shared<icu::SimpleDateFormat>(toIcu(pattern), formatLocale(), status);
    if (U_FAILURE(status)) throw std::runtime_error(("Bad date pattern: " + pattern).toStdString());
    // The fields are written as a UTC reading of a proleptic Gregorian calendar.
    auto* calendar = new icu::GregorianCalendar(*icu::TimeZone::getGMT(), formatLocale(), status);
    // Moves the Julian-to-Gregorian switch far into the past, so that old dates follow the same
    // calendar as QDateTime.
    calendar->setGregorianChange(-1e300, status);
    // The formatter takes ownership of the calendar, which is why it is not deleted here.
    format->adoptCalendar(calendar);
    formats.insert(pattern, format);
  }
  // Reading the fields as UTC and formatting in GMT cancel out: a value showing 14:30 prints as
  // 14:30 whatever its own zone.
  const UDate when = static_cast<UDate>(QDateTime(fields.date(), fields.time(), Qt::UTC).toMSecsSinceEpoch());
  icu::UnicodeString out;
  format->format(when, out);
  return fromIcu(out);
}

QDateTime shownOrThrow(const QDateTime& value) {
  if (!value.isValid()) throw std::invalid_argument("Invalid date-time");
  return toDisplayTime(value);
}

// The scheduling formats: the value shown in the display zone.
QString format(const QDateTime& value, const QString& pattern) { return formatFields(shownOrThrow(value), pattern); }

// The appointment formats: the value's own calendar fields.
QString formatOwn(const QDateTime& value, const QString& pattern) {
  if (!value.isValid()) throw std::invalid_argument("Invalid date-time");
  return formatFields(value, pattern);
}

}  // namespace

namespace DateTimeExtensions {

// Accepts only names in the fixed table, not general zone identifiers. Unlike toDisplayTime(), it
// also converts local-time values.
QDateTime toTimeZone(const QDateTime& value, const QString& zone) {
  const auto offset = zoneOffset(zone);
  if (!offset) throw std::invalid_argument(("Unknown time zone: " + zone).toStdString());
  if (!value.isValid()) throw std::invalid_argument("Invalid date-time");
  return value.toTimeZone(QTimeZone(*offset));
}

// 20:00 UTC on 2 January 2024 gives "Tuesday 1/2 12:00 PM PST".
QString toSchedulingFormat(const QDateTime& value) {
  return format(value, "EEEE M/d h:mm a") + " " + displayZoneName();
}

QString toSchedulingDateFormat(const QDateTime& value) { return format(value, "EEEE M/d"); }

QString toSchedulingTimeFormat(const QDateTime& value) { return format(value, "h:mm a") + " " + displayZoneName(); }

QString toAppointmentFormat(const QDateTime& value, const QDateTime& now) {
  // The year is left out only when it equals the current one: "Jan 2, " plus the time, otherwise
  // "Jan 2, 2024, " plus the time. An invalid now counts as another year, so the year is shown; an
  // invalid value throws.
  const QString year = isInCurrentYear(value, now) ? QString() : ", " + fourDigitYear(value);
  return threeLetterMonth(value) + " " + twoDigitDay(value) + year + ", " + formatOwn(value, hourMinutePattern());
}

// The pattern "d" does not pad, so the second of a month gives "2".
QString twoDigitDay(const QDateTime& value) { return formatOwn(value, "d"); }
QString threeLetterMonth(const QDateTime& value) { return formatOwn(value, "MMM"); }
QString fourDigitYear(const QDateTime& value) { return formatOwn(value, "y"); }

// The value is read by its own fields while now is moved to the display zone, so near New Year the
// answer follows the display zone's year, not the UTC year.
bool isInCurrentYear(const QDateTime& value, const QDateTime& now) {
  if (!value.isValid() || !now.isValid()) return false;
  return value.date().year() == displayWallClockOf(now).date().year();
}

bool isToday(const QDateTime& value, const QDateTime& now) {
  if (!value.isValid() || !now.isValid()) return false;
  return value.date() == displayWallClockOf(now).date();
}

// The comparison is strict and invalid input gives false, so for a value equal to now, or an
// invalid one, both this and isAfterNow() are false.
bool hasPassed(const QDateTime& value, const QDateTime& now) {
  return value.isValid() && now.isValid() && wallClockOf(value) < displayWallClockOf(now);
}

bool isAfterNow(const QDateTime& value, const QDateTime& now) {
  return value.isValid() && now.isValid() && wallClockOf(value) > displayWallClockOf(now);
}

}  // namespace DateTimeExtensions

namespace HexColor {
QString toHex(const QColor& color) {
  if (!color.isValid()) throw std::invalid_argument("Invalid colour");
  // Converting first gives valid components for colours stored as HSV or another model. Alpha is
  // dropped, and each component is padded to two digits: 0, 128, 186 gives "#0080ba".
  const QColor rgb = color.toRgb();
  return QString("#%1%2%3")
      .arg(rgb.red(), 2, 16, QLatin1Char('0'))
      .arg(rgb.green(), 2, 16, QLatin1Char('0'))
      .arg(rgb.blue(), 2, 16, QLatin1Char('0'));
}
}  // namespace HexColor

namespace BooleanExtensions {
QString colorized(bool value) { return value ? colorize("true", LogColor::green) : colorize("false", LogColor::red); }
QString toStringColorized(bool value) { return colorized(value); }
}  // namespace BooleanExtensions

namespace StringExtensions {
// Qt already leaves letters, digits and "-._~" alone; the extra characters complete the set that
// JavaScript's encodeURIComponent keeps. A space becomes "%20".
QString encodeUriComponent(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()")); }

QString cleanAddress(const QString& text) {
  QString out = text;
  // The spaces are part of the match, so "1 Main St - Suite 2" splits into two lines while a
  // hyphen inside a word stays. The next replacement does the same for an en dash.
  out.replace(" - ", "\n");
  out.replace(QString(" ") + QChar(0x2013) + " ", "\n");
  out.replace("/n", "\n");
  return out;
}
}  // namespace StringExtensions

namespace ElementExtensions {
QString toStringHTML(const HtmlElement& element) {
  QString tag = "<" + element.localName;
  for (const auto& [name, value] : element.attributes) tag += " " + name + "=\"" + value + "\"";
  if (!element.classList.isEmpty()) tag += " class=\"" + element.classList.join(' ') + "\"";
  tag += ">";
  return "calculated: " + tag + " | outerHtml: " + element.outerHtml;
}
}  // namespace ElementExtensions

}  // namespace corvane
