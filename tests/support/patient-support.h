#pragma once

// Helpers of the patient tests: test data, JSON edits, an injected clock, and an
// in-process sample back end with the sign-in and patient routes.

#include "patient-backend.h"
#include "server-fixture.h"
#include "test-helpers.h"

#include "auth-routes.h"
#include "directory-routes.h"
#include "models/patient-model.h"
#include "patient-routes.h"
#include "sample-settings.h"
#include "web-context.h"

#include <QFile>
#include <QString>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace corvane::testing {

// A file of tests/support/data, parsed.
inline Json patientTestData(const QString& fileName) {
  QFile file(QStringLiteral(CORVANE_TEST_SUPPORT_DATA) + "/" + fileName);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no test data " + fileName.toStdString());
  const QByteArray bytes = file.readAll();
  return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

inline Json parseJson(const std::string& text) { return Json::parse(text); }

// A local date-time, "2025-03-05 12:00".
inline QDateTime local(const char* text) {
  return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A moment given by its "PST" wall clock, "2025-03-05 12:00": the appointments read the
// current time in "PST", so a clock set to it reads as written in any machine zone.
inline QDateTime pst(const char* text) {
  QDateTime value = local(text);
  value.setTimeZone(QTimeZone(-8 * 3600));
  return value;
}

// Sets the appointments' clock while it lives.
class FixedClock {
 public:
  explicit FixedClock(QDateTime now) {
    PatientAppointment::setClock([this] {
      ++reads;
      return now_;
    });
    now_ = std::move(now);
  }
  ~FixedClock() { PatientAppointment::setClock(nullptr); }
  void set(QDateTime now) { now_ = std::move(now); }
  int reads = 0;

 private:
  QDateTime now_;
};

// The messages of the logged lines, in order, without colours, callers, errors and
// stack traces.
inline QStringList loggedMessages(const LogCapture& capture) {
  QStringList out;
  for (const QString& e : capture.entries) {
    if (!e.startsWith(QChar(0x1b)) || !e.contains(" => ")) continue;
    const int start = e.indexOf(QLatin1Char('m')) + 1;
    const int end = e.indexOf(QChar(0x1b), start);
    const QString message = e.mid(start, end - start);
    if (message.startsWith("#0 ")) continue;
    out << message;
  }
  return out;
}

// How many logged lines have exactly the message `message`.
inline int countLogged(const LogCapture& capture, const QString& message) {
  return static_cast<int>(loggedMessages(capture).count(message));
}

// The sample back end with the sign-in and patient routes only.
class PatientServer : public PatientBackend {
 public:
  explicit PatientServer(sample::SampleSettings s = {}) : PatientBackend(std::move(s), false) {}
};

}  // namespace corvane::testing
