#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace corvane {

// Secrets in the system keychain. There is no plain-text fallback: when the
// keychain cannot be reached, every call fails with a PlatformException.
class SecureStorage {
 public:
  QCoro::Task<void> write(QString key, QString value);
  QCoro::Task<std::optional<QString>> read(QString key);
  QCoro::Task<void> remove(QString key);
};

}  // namespace corvane
