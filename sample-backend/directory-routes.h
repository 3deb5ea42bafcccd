#pragma once

#include "sample-server.h"
#include "sample-settings.h"

#include <QByteArray>
#include <QString>

namespace corvane::sample {

// The provider directory: the search options of doctors and locations and the
// detail record of one doctor or location, from the fixtures under
// fixtures/directory/ (compiled in as ":/sample-backend/directory/...").
//   GET /api/v1/provider-search/doctors/options
//   GET /api/v1/provider-search/locations/options
//   GET /api/v1/provider-search/detail?ID=...&longitude=...&latitude=...&include_metadata=...
void registerDirectoryRoutes(SampleServer& server, const SampleSettings& settings);

// The bytes of one directory fixture: "doctors-options.json",
// "locations-options.json", "doctors.json" and "locations.json" (list-form
// records), "doctor-details.json" and "location-details.json" (detail-form
// records). Throws std::runtime_error when there is no such fixture.
QByteArray directoryFixture(const QString& fileName);

}  // namespace corvane::sample
