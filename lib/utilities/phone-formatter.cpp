#include "phone-formatter.h"

namespace corvane {

QString PhoneFormatter::formatPhoneNumber(const QString& phoneNumber) {
  QString text = phoneNumber;
  text.remove(QStringLiteral("+1"));
  QString digits;
  digits.reserve(text.size());
  for (const QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  }
  // Too short to split into groups of three: show it as it came.
  if (digits.size() < 6) return phoneNumber;
  return digits.left(3) + '-' + digits.mid(3, 3) + '-' + digits.mid(6);
}

}  // namespace corvane
