#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

namespace corvane {

// The cached preference store: every value is read once from the platform, reads
// are synchronous, and a write updates the in-memory copy at once, before it has
// reached storage, so a later read in the same process sees it.
class PreferenceStore {
 public:
  static QCoro::Task<PreferenceStore*> getInstance();
  // Drops the process's instance; the next getInstance() reads storage again (tests).
  static void resetInstance();

  std::optional<QString> getString(const QString& key) const;
  std::optional<bool> getBool(const QString& key) const;
  bool containsKey(const QString& key) const { return cache_.contains(key); }

  QCoro::Task<bool> setString(QString key, QString value);
  QCoro::Task<bool> setBool(QString key, bool value);
  QCoro::Task<bool> remove(QString key);

 private:
  PreferenceStore() = default;
  QCoro::Task<bool> write(QString key, QVariant value);
  QHash<QString, QVariant> cache_;
};

// The asynchronous preference store: each call goes to storage.
class AsyncPreferenceStore {
 public:
  QCoro::Task<std::optional<QString>> getString(QString key);
  QCoro::Task<std::optional<bool>> getBool(QString key);
  QCoro::Task<void> setString(QString key, QString value);
  QCoro::Task<void> setBool(QString key, bool value);
  QCoro::Task<void> remove(QString key);
};

}  // namespace corvane
