#pragma once

#include "utilities/text-styles.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <utility>

class QWidget;

namespace corvane {

// ---- Where times are shown ----
//
// The app shows times in one zone, "PST": UTC minus 8 hours all year, without
// daylight saving. Two kinds of values are shown:
// - slot times of the scheduling screens are real instants (UTC); the scheduling
//   formats show them converted to the display zone (a value without a zone,
//   Qt::LocalTime, is taken as a wall-clock reading and keeps its own fields);
// - appointment times are the back end's "PST" wall-clock times written with "Z":
//   the appointment formats and the calendar tests read a value's own calendar
//   fields and convert nothing, and compare them with the current time read in the
//   display zone.
QString displayZoneName();
QTimeZone displayZone();
// The value as the scheduling formats show it (see above). An invalid value stays
// invalid.
QDateTime toDisplayTime(const QDateTime& value);
// The value's own calendar fields, marked as UTC, so that two wall-clock readings
// compare by their fields. An invalid value stays invalid.
QDateTime wallClockOf(const QDateTime& value);
// The instant `now` read in the display zone, as a wall-clock reading (see
// wallClockOf). A value without a zone is converted from the machine's zone.
QDateTime displayWallClockOf(const QDateTime& now);
// An instant in the back end's appointment form: moved into the display zone and its
// wall-clock fields marked as UTC (17:30 UTC gives 09:30 "Z").
QDateTime toAppointmentTime(const QDateTime& instant);

// ---- ISO 8601 text ----

// Reads a date ("2025-03-05"), or a date and time with "T" or one blank between them
// ("2025-03-05T15:30", "...T15:30:00", "...T15:30:00.123456"; the basic forms without
// "-" and ":" too), optionally followed by "Z" or an offset ("+02:00", "+0200", "+02").
// Text with a zone designator gives a UTC date-time; text without one a local
// date-time. Fractions beyond milliseconds are dropped. Throws std::invalid_argument
// ("Invalid date format: " + text) for anything else, including impossible dates.
QDateTime parseIso8601(const QString& text);
// "2025-03-05T15:30:00.000", with a trailing "Z" for a value that names its zone
// (written in UTC). Throws std::invalid_argument for an invalid value.
QString toIso8601String(const QDateTime& value);

// ---- Date-time operations ----
// `now` defaults to the current local time, read afresh by each call. Formatting an
// invalid value throws std::invalid_argument; the tests give false for it.
namespace DateTimeExtensions {

// The same instant in a zone of the fixed-offset table ("PST" only). Throws
// std::invalid_argument for another name.
QDateTime toTimeZone(const QDateTime& value, const QString& zone);

// "Wednesday 3/5 3:30 PM PST"
QString toSchedulingFormat(const QDateTime& value);
// "Wednesday 3/5"
QString toSchedulingDateFormat(const QDateTime& value);
// "3:30 PM PST"
QString toSchedulingTimeFormat(const QDateTime& value);
// The appointment formats show the value's own calendar fields.
// "Mar 5, 9:05 AM" (narrow no-break space before AM/PM); ", 2024" after the day when
// the value is not in now's year.
QString toAppointmentFormat(const QDateTime& value, const QDateTime& now = QDateTime::currentDateTime());
// "5" (no leading zero)
QString twoDigitDay(const QDateTime& value);
// "Mar"
QString threeLetterMonth(const QDateTime& value);
// "2025"
QString fourDigitYear(const QDateTime& value);

// The tests compare the value's own calendar fields with now read in the display
// zone (an appointment at 9:30 has not passed at 1:30 PST the same morning).
bool isInCurrentYear(const QDateTime& value, const QDateTime& now = QDateTime::currentDateTime());
bool isToday(const QDateTime& value, const QDateTime& now = QDateTime::currentDateTime());
bool hasPassed(const QDateTime& value, const QDateTime& now = QDateTime::currentDateTime());
bool isAfterNow(const QDateTime& value, const QDateTime& now = QDateTime::currentDateTime());

}  // namespace DateTimeExtensions

namespace HexColor {
// "#" + red, green, blue as two lower-case hex digits each; alpha is dropped.
// Throws std::invalid_argument for an invalid QColor.
QString toHex(const QColor& color);
}  // namespace HexColor

namespace BooleanExtensions {
// "true" in green or "false" in red, as ANSI-coloured text for log lines.
QString colorized(bool value);
QString toStringColorized(bool value);
}  // namespace BooleanExtensions

namespace StringExtensions {
// Line breaks for " - ", " – " (en dash) and the two characters "/n".
QString cleanAddress(const QString& text);
// Percent-encoding of a URI component: the UTF-8 bytes of the text, with A-Z a-z 0-9
// and - _ . ! ~ * ' ( ) kept and every other byte written as "%" and two upper-case
// hexadecimal digits ("a b&c" gives "a%20b%26c").
QString encodeUriComponent(const QString& text);
}  // namespace StringExtensions

// One element of a parsed HTML document, as far as its debug text needs it: the local
// name, the attributes in document order, the class names and the outer HTML as the
// parser serialises it.
struct HtmlElement {
  QString localName;
  QList<std::pair<QString, QString>> attributes;
  QStringList classList;
  QString outerHtml;
};

namespace ElementExtensions {
// "calculated: " + the rebuilt opening tag + " | outerHtml: " + the outer HTML. The
// rebuilt tag is "<" + local name, then ` name="value"` for each attribute in order
// (values copied as they are), then ` class="..."` with the class names when there
// are any, then ">". For log lines only.
QString toStringHTML(const HtmlElement& element);
}  // namespace ElementExtensions

}  // namespace corvane
