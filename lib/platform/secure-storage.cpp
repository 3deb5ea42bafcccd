/*
 * Passes secrets to and from the platform's secure storage channel without keeping a copy in a
 * member. Failures reach the caller as exceptions.
 */
#include "secure-storage.h"

#include "plugin-registry.h"

namespace corvane {

QCoro::Task<void> SecureStorage::write(QString key, QString value) {
  auto call = platformCall(channels::secureStorage, "write", {{"key", key}, {"value", value}});
  co_await std::move(call);
}

QCoro::Task<std::optional<QString>> SecureStorage::read(QString key) {
  auto call = platformCall(channels::secureStorage, "read", {{"key", key}});
  const QVariant v = co_await std::move(call);
  // No stored value gives nullopt, which callers can tell apart from a stored empty string.
  if (v.isNull() || !v.isValid()) co_return std::nullopt;
  co_return v.toString();
}

QCoro::Task<void> SecureStorage::remove(QString key) {
  auto call = platformCall(channels::secureStorage, "delete", {{"key", key}});
  co_await std::move(call);
}

}  // namespace corvane
