#pragma once

#include <QString>

namespace corvane {

// Formats phone numbers for display.
class PhoneFormatter {
 public:
  // Drops every "+1", then every character that is not a digit, and gives the first
  // three digits, "-", the next three, "-" and the rest: "+1 (555) 010-0142" gives
  // "555-010-0142". A text with fewer than six digits is returned unchanged.
  static QString formatPhoneNumber(const QString& phoneNumber);
};

}  // namespace corvane
