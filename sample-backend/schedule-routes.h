#pragma once

#include "sample-server.h"
#include "sample-settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

namespace corvane::sample {

// Provider schedules, without a bearer token:
//   GET /api/v1/scheduling/provider-schedule?ID=...
//     a directory doctor with open scheduling: 200 {"ID", "schedule", "duration"}
//     a directory doctor without it:           200 {"duration", "error"}
//     an unknown ID: 404 {"error"}; no ID: 400 {"error"}
//
// A schedule has one department for each of the doctor's practising locations (its
// department ID, location ID and address), each with the doctor's specialties, each
// with the visit types of fixtures/schedule/schedule-templates.json (the video visit
// only for doctors who offer video visits). Slots are made at every request from the
// current date: on the template's weekdays, at its times of day in "PST" (UTC minus 8
// hours), from 3 days back to 27 days ahead, a few left out as if taken. So there are
// past slots, many in the coming weeks, and days without any (weekends, and the days a
// visit type is not offered).
void registerScheduleRoutes(SampleServer& server, const SampleSettings& settings);

// The bytes of a schedule fixture ("schedule-templates.json"). Throws
// std::runtime_error when there is no such fixture.
QByteArray scheduleFixture(const QString& fileName);

// The "schedule" object of a directory doctor at `now`, or null when there is no such
// doctor or the doctor has no open scheduling.
nlohmann::ordered_json sampleProviderSchedule(const QString& providerId, const QDateTime& now);

}  // namespace corvane::sample
