/*
 * Looks up the size cap and deadline for a kind of reply and copies them into an HttpClient. A
 * table of overrides is asked first, and the built-in values answer for a kind that has none. The
 * limits are copied when applyReplyLimit runs, so a later override reaches only clients that are
 * set up after it.
 */
#include "reply-limits.h"

#include "http-client.h"

#include <QHash>

namespace corvane {

namespace {

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;

ReplyLimit builtIn(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::brandDocument:
      return {2 * MiB, 30000};
    case ReplyKind::brandAsset:
      return {2 * MiB, 30000};
    case ReplyKind::signIn:
      return {64 * KiB, 30000};
    case ReplyKind::patient:
      return {8 * MiB, 60000};
    case ReplyKind::searchOptions:
      return {2 * MiB, 30000};
    case ReplyKind::searchDetail:
      return {2 * MiB, 30000};
    // A busy doctor's month with a few thousand slots is a few hundred KiB.
    case ReplyKind::providerSchedule:
      return {4 * MiB, 30000};
    case ReplyKind::picture:
      return {10 * MiB, 30000};
    case ReplyKind::passwordReset:
      return {64 * KiB, 30000};
  }
  // Reached only by a value that matches no case, such as a new kind not yet listed above.
  return {HttpClient::kDefaultMaxBodyBytes, HttpClient::kDefaultDeadlineMs};
}

QHash<int, ReplyLimit>& overrides() {
  static QHash<int, ReplyLimit> table;
  return table;
}

}  // namespace

ReplyLimit replyLimit(ReplyKind kind) {
  const auto it = overrides().constFind(static_cast<int>(kind));
  return it != overrides().constEnd() ? *it : builtIn(kind);
}

void applyReplyLimit(HttpClient& client, ReplyKind kind) {
  const ReplyLimit limit = replyLimit(kind);
  client.maxBodyBytes = limit.maxBodyBytes;
  client.deadlineMs = limit.deadlineMs;
}

void setReplyLimit(ReplyKind kind, ReplyLimit limit) { overrides().insert(static_cast<int>(kind), limit); }

void resetReplyLimits() { overrides().clear(); }

}  // namespace corvane
