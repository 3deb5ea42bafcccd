// The schedule reply's size cap against real schedules: a busy doctor's month of slots
// is read with room to spare, and a reply past the cap ends in the service's error.

#include "schedule-support.h"

#include "net/http-client.h"
#include "net/reply-limits.h"
#include "services/provider-schedule-service.h"

#include <iostream>

namespace corvane::testing {
namespace {

const QString schedulePath = "/api/v1/scheduling/provider-schedule";

// The fixture's reply with `count` slots in all: the first visit type's slots, every
// 15 minutes of the working day from 12 March 2024, each slot as the back end writes it.
Json replyWithSlots(int count) {
  Json reply = scheduleReply();
  Json& timeSlots = reply["schedule"]["departments"][0]["specialties"][0]["visit_types"][0]["time_slots"];
  timeSlots = Json::array();
  const QDateTime first = utcAt("2024-03-12T16:00:00");
  for (int i = 0; i < count; ++i) {
    const QDateTime at = first.addDays(i / 36).addSecs(15 * 60 * (i % 36));
    const QDateTime local = at.toOffsetFromUtc(-8 * 3600);
    timeSlots.push_back({{"utc", at.toString("yyyy-MM-ddTHH:mm:ss").toStdString() + "Z"},
                         {"dateTime", local.toString(Qt::ISODate).toStdString()}});
  }
  return reply;
}

int slotCount(const Json& schedule) {
  int count = 0;
  for (const Json& department : schedule.at("departments"))
    for (const Json& specialty : department.at("specialties"))
      for (const Json& visitType : specialty.value("visit_types", Json::array()))
        if (visitType.is_object()) count += static_cast<int>(visitType.value("time_slots", Json::array()).size());
  return count;
}

class ScheduleReplySizeTest : public ::testing::Test {
 protected:
  ProviderScheduleResponse fetch() {
    ProviderScheduleService service(std::make_shared<HttpClient>(testNetwork()), backend.server.baseUrl());
    return run(service.getProviderSchedule(ProviderScheduleServiceParameters(vasquez())));
  }
  ~ScheduleReplySizeTest() override { resetReplyLimits(); }

  PatientBackend backend;
};

TEST_F(ScheduleReplySizeTest, ABusyMonthFitsWellWithinTheCap) {
  const qint64 cap = replyLimit(ReplyKind::providerSchedule).maxBodyBytes;
  const qint64 bytes500 = static_cast<qint64>(replyWithSlots(500).dump().size());
  const qint64 bytes5000 = static_cast<qint64>(replyWithSlots(5000).dump().size());
  std::cout << "schedule reply: 500 slots " << bytes500 << " bytes, 5000 slots " << bytes5000 << " bytes, cap " << cap
            << " bytes\n";
  // Ten times a busy month still leaves the cap four times over.
  EXPECT_LT(bytes5000 * 4, cap);

  // The sample back end's schedules are no denser than the generated one.
  const Json sample = sample::sampleProviderSchedule("P2009", QDateTime::currentDateTimeUtc());
  ASSERT_TRUE(sample.is_object());
  const int sampleSlots = slotCount(sample);
  ASSERT_GT(sampleSlots, 0);
  std::cout << "sample back end's schedule of P2009: " << sampleSlots << " slots, " << sample.dump().size()
            << " bytes\n";
  EXPECT_LT(static_cast<qint64>(sample.dump().size()) / sampleSlots, bytes500 / 500 * 3);

  backend.server.script("GET", schedulePath, sample::Reply::json(200, replyWithSlots(5000)));
  const ProviderScheduleResponse r = fetch();
  ASSERT_TRUE(r.schedule);
  EXPECT_EQ(r.schedule->departments[0]->specialties[0]->visitTypes[0]->timeSlots.size(), 5000);
}

TEST_F(ScheduleReplySizeTest, OversizedOrStalledRepliesEndInTheServicesError) {
  // Past the cap: refused, and not taken for a lost connection.
  setReplyLimit(ReplyKind::providerSchedule, {2000, 30000});
  backend.server.script("GET", schedulePath, sample::Reply::json(200, scheduleReply()));
  EXPECT_EQ(failureOf([&] { fetch(); }), "other: Provider schedule reply for P2009 is too large (over 2000 bytes)");

  // Dripped a byte at a time, always just inside the transfer time-out: the deadline ends it.
  resetReplyLimits();
  setReplyLimit(ReplyKind::providerSchedule, {replyLimit(ReplyKind::providerSchedule).maxBodyBytes, 1000});
  sample::Reply dripped = sample::Reply::json(200, scheduleReply());
  dripped.dripMs = 20;
  backend.server.script("GET", schedulePath, dripped);
  LogCapture capture;
  QElapsedTimer timer;
  timer.start();
  const ProviderScheduleResponse r = fetch();
  EXPECT_LT(timer.elapsed(), 5000);
  EXPECT_FALSE(r.schedule);
  EXPECT_FALSE(r.statusCode);
  EXPECT_EQ(r.id, "P2009");
  ASSERT_EQ(loggedMessages(capture).size(), 1);
  EXPECT_TRUE(loggedMessages(capture).first().contains("did not complete within 1000 ms"));
}

}  // namespace
}  // namespace corvane::testing
