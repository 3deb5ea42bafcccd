#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace corvane {

// Links that the app hands to the platform to open outside the app: a call, a new
// e-mail, directions in the maps application. Only http, https, mailto and tel
// links are opened; anything else is refused and logged.
class LinkLauncher {
 public:
  LinkLauncher() = delete;

  // A "tel" link of the number's digits with the country code once: "+1" and the
  // digits, or "+" and the digits when the number already carries its country code
  // (a leading "+", or eleven digits that begin with 1). Empty when there is no digit.
  static QString telLink(const QString& phoneNumber);
  // A "mailto" link to the address alone: characters that would add headers or
  // recipients ("?", "&", ",") are escaped. Empty for an empty address.
  static QString mailtoLink(const QString& emailAddress);

  // http and https with a host, mailto with an address, tel with a number.
  static bool isAllowed(const QUrl& url);

  // Asks the platform whether it can open the link and, when it can, opens it; true
  // when it was opened. A link that is not allowed is refused and logged, and gives
  // false without reaching the platform; so does a failing platform call.
  static QCoro::Task<bool> open(QString link);
};

}  // namespace corvane
