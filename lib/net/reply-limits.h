#pragma once

#include <QtGlobal>

namespace corvane {

class HttpClient;

// The kinds of reply the app reads, each with its own size cap and deadline.
enum class ReplyKind {
  brandDocument,     // the brand configuration document
  brandAsset,        // a brand's logo or picture
  signIn,            // sign-in and token refresh
  patient,           // the patient's record and its lists, a booking
  searchOptions,     // the provider search options
  searchDetail,      // a provider's detail record
  providerSchedule,  // a provider's schedule with its time slots
  picture,           // a profile picture
  passwordReset,     // the password-reset requests
};

struct ReplyLimit {
  qint64 maxBodyBytes;  // a larger body is aborted as soon as it shows
  int deadlineMs;       // for the whole request, from sending to the last byte
};

ReplyLimit replyLimit(ReplyKind kind);
// Gives the client the kind's cap and deadline.
void applyReplyLimit(HttpClient& client, ReplyKind kind);

// Tests shorten deadlines and caps; resetReplyLimits() restores the built-in ones.
void setReplyLimit(ReplyKind kind, ReplyLimit limit);
void resetReplyLimits();

}  // namespace corvane
