/*
 * Reads and writes preferences over one platform channel, in a cached and an uncached way.
 * PreferenceStore loads all values once and then answers reads from memory, while
 * AsyncPreferenceStore asks the platform on each read. Both share the process's single cached
 * instance: asynchronous writes go through it when it exists, so its copy does not fall behind
 * storage.
 */
#include "preferences.h"

#include "plugin-registry.h"

#include <memory>

namespace corvane {

namespace {
std::unique_ptr<PreferenceStore>& storeInstance() {
  static std::unique_ptr<PreferenceStore> instance;
  return instance;
}
}  // namespace

QCoro::Task<PreferenceStore*> PreferenceStore::getInstance() {
  // The registry keeps ownership of the store, so callers get a plain pointer that is valid until
  // resetInstance().
  if (auto& instance = storeInstance()) co_return instance.get();
  auto call = platformCall(channels::preferences, "getAll");
  const QVariant all = co_await std::move(call);
  auto& instance = storeInstance();
  // Checked again because another caller may have created the store while this one was waiting.
  // Replacing it would leave that caller with a dangling pointer and lose the values it had
  // written to the cache.
  if (!instance) {
    instance.reset(new PreferenceStore());
    const QVariantMap map = all.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) instance->cache_.insert(it.key(), it.value());
  }
  co_return instance.get();
}

void PreferenceStore::resetInstance() { storeInstance().reset(); }

std::optional<QString> PreferenceStore::getString(const QString& key) const {
  const auto it = cache_.constFind(key);
  // The stored type must match exactly and nothing is converted: a key that holds the bool true
  // gives no value here, just like a missing key.
  if (it == cache_.constEnd() || it->typeId() != QMetaType::QString) return std::nullopt;
  return it->toString();
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const {
  const auto it = cache_.constFind(key);
  if (it == cache_.constEnd() || it->typeId() != QMetaType::Bool) return std::nullopt;
  return it->toBool();
}

QCoro::Task<bool> PreferenceStore::write(QString key, QVariant value) {
  // An invalid variant stands for removal, which is how remove() shares this path. The cache
  // changes before the first wait, so a read made right after the call already sees the new value.
  if (value.isValid())
    cache_.insert(key, value);
  else
    cache_.remove(key);
  auto call = platformCall(channels::preferences, value.isValid() ? "set" : "remove", {{"key", key}, {"value", value}});
  const QVariant ok = co_await std::move(call);
  co_return ok.toBool();
}

QCoro::Task<bool> PreferenceStore::setString(QString key, QString value) {
  return write(std::move(key), QVariant(std::move(value)));
}
QCoro::Task<bool> PreferenceStore::setBool(QString key, bool value) { return write(std::move(key), QVariant(value)); }
QCoro::Task<bool> PreferenceStore::remove(QString key) { return write(std::move(key), QVariant()); }

QCoro::Task<std::optional<QString>> AsyncPreferenceStore::getString(QString key) {
  auto call = platformCall(channels::preferences, "get", {{"key", key}});
  const QVariant v = co_await std::move(call);
  // An absent value and one of another type both come back as nullopt.
  if (v.typeId() != QMetaType::QString) co_return std::nullopt;
  co_return v.toString();
}

QCoro::Task<std::optional<bool>> AsyncPreferenceStore::getBool(QString key) {
  auto call = platformCall(channels::preferences, "get", {{"key", key}});
  const QVariant v = co_await std::move(call);
  if (v.typeId() != QMetaType::Bool) co_return std::nullopt;
  co_return v.toBool();
}

QCoro::Task<void> AsyncPreferenceStore::setString(QString key, QString value) {
  // The cached store updates its memory and sends the same "set" call itself; its bool result is
  // dropped, as is the reply in the other branch.
  if (auto& cached = storeInstance())
    co_await cached->setString(key, value);
  else {
    auto call = platformCall(channels::preferences, "set", {{"key", key}, {"value", value}});
    co_await std::move(call);
  }
}

QCoro::Task<void> AsyncPreferenceStore::setBool(QString key, bool value) {
  if (auto& cached = storeInstance())
    co_await cached->setBool(key, value);
  else {
    auto call = platformCall(channels::preferences, "set", {{"key", key}, {"value", value}});
    co_await std::move(call);
  }
}

QCoro::Task<void> AsyncPreferenceStore::remove(QString key) {
  // Going through the cached store also drops the key from memory; otherwise its getters would
  // still return the removed value.
  if (auto& cached = storeInstance())
    co_await cached->remove(key);
  else {
    auto call = platformCall(channels::preferences, "remove", {{"key", key}});
    co_await std::move(call);
  }
}

}  // namespace corvane
