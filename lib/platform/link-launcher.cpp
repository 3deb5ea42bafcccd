/*
 * Builds call and e-mail links and hands permitted links to the platform. A link passes the scheme
 * check first, then the platform is asked whether it can open it, and only then is it launched.
 */
#include "link-launcher.h"

#include "device-info.h"
#include "utilities/app-log.h"

namespace corvane {

QString LinkLauncher::telLink(const QString& phoneNumber) {
  QString digits;
  for (const QChar c : phoneNumber) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  }
  if (digits.isEmpty()) return {};
  // "555-010-1234" has ten digits and becomes "tel:+15550101234"; "1 555 010 1234" has eleven and
  // starts with 1, so it gets only the "+" and ends as the same link.
  const bool hasCountryCode = phoneNumber.trimmed().startsWith(QLatin1Char('+')) ||
                              (digits.size() == 11 && digits.startsWith(QLatin1Char('1')));
  return QStringLiteral("tel:") + (hasCountryCode ? QStringLiteral("+") : QStringLiteral("+1")) + digits;
}

QString LinkLauncher::mailtoLink(const QString& emailAddress) {
  const QString address = emailAddress.trimmed();
  if (address.isEmpty()) return {};
  // The address is the link's whole path: nothing in it may start a query.
  QString path = QString::fromUtf8(QUrl::toPercentEncoding(address, "@+._-"));
  return QStringLiteral("mailto:") + path;
}

bool LinkLauncher::isAllowed(const QUrl& url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
  if (scheme == QLatin1String("mailto")) return !url.path().isEmpty() && !url.hasQuery();
  if (scheme == QLatin1String("tel")) return !url.path().isEmpty() && !url.hasQuery();
  return false;
}

QCoro::Task<bool> LinkLauncher::open(QString link) {
  // Strict mode makes a malformed link invalid instead of repairing it, so isAllowed() refuses it.
  const QUrl url(link, QUrl::StrictMode);
  if (!isAllowed(url)) {
    // Only the scheme is logged, which keeps the number or address out of this message.
    clog.warning("Refused to open link: " + (url.scheme().isEmpty() ? QStringLiteral("(no scheme)") : url.scheme()) +
                 " links are not opened");
    co_return false;
  }
  try {
    auto can = UrlLauncher::canLaunchUrl(link);
    if (!(co_await std::move(can))) co_return false;
    auto launch = UrlLauncher::launchUrl(link);
    co_return co_await std::move(launch);
  } catch (const std::exception& e) {
    clog.error("Could not open link: " + errorText(e));
    co_return false;
  }
}

}  // namespace corvane
