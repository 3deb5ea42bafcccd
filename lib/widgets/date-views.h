#pragma once

#include "utilities/extensions.h"
#include "utilities/text-styles.h"

#include <QDateTime>

class QWidget;

namespace corvane {

namespace DateTimeExtensions {

// The date row of an appointment card: an alarm-clock icon and " " + the appointment
// format, in the palette's card text colour at 0.9 times the body-medium size.
QWidget* asAppointmentDateTime(const QDateTime& value, const TextTheme& theme = TextTheme::standard(),
                               QWidget* parent = nullptr);
// The date tile: a 68 by 68 square (radius 5) in the primary button colour on a
// one-pixel grey shadow (the widget is 70 by 70 to leave the shadow its room), with
// the month over the day, or "Mon D" over the year outside now's year, in white.
QWidget* squareAvatar(const QDateTime& value, const QDateTime& now = QDateTime::currentDateTime(),
                      QWidget* parent = nullptr);

}  // namespace DateTimeExtensions

}  // namespace corvane
