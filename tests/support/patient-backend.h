#pragma once

// The sample back end with the sign-in and patient routes (and those a booking needs
// besides: the directory's and the schedule's) on a free port, the app's platform faked
// and apiBaseUrl pointing at it (the patient service reads it).

#include "server-fixture.h"
#include "test-helpers.h"

#include "auth-routes.h"
#include "directory-routes.h"
#include "patient-routes.h"
#include "sample-settings.h"
#include "schedule-routes.h"
#include "web-context.h"

#include <stdexcept>

namespace corvane::testing {

class PatientBackend : public SampleServerFixture {
 public:
  explicit PatientBackend(sample::SampleSettings s = {}, bool forBooking = true) : settings(std::move(s)) {
    sample::registerAuthRoutes(server, settings);
    sample::registerPatientRoutes(server, settings);
    if (forBooking) {
      sample::registerDirectoryRoutes(server, settings);
      sample::registerScheduleRoutes(server, settings);
    }
    if (!server.listen()) throw std::runtime_error("cannot listen");
    // The web context is made first: making it resets apiBaseUrl.
    webContext().setPackageInfo(PackageInfo{"Corvane", "1.0.0", "7"});
    webContext().environment().setApiBaseUrl(server.baseUrl());
  }
  ~PatientBackend() { resetWebContext(); }

  // Signs the sample patient in, so the web context holds a valid token pair.
  bool signIn() {
    LogCapture quiet;  // the sign-in's own lines
    const bool ok = run(webContext().login(settings.userName, settings.password));
    server.clearJournal();
    return ok;
  }

  // Signs the sample patient in and loads the record.
  bool signInAndLoad() {
    const bool ok = signIn() && run(webContext().initializePatientContext());
    server.clearJournal();
    return ok;
  }

  sample::SampleSettings settings;
};

}  // namespace corvane::testing
