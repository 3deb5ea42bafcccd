/*
 * Puts the route groups of the sample back end on one server; sign-in registers first because the
 * account it returns is the one password reset works on.
 */
#include "sample-routes.h"

#include "auth-routes.h"
#include "directory-routes.h"
#include "password-reset-routes.h"
#include "patient-routes.h"
#include "schedule-routes.h"

namespace corvane::sample {

void registerSampleRoutes(SampleServer& server, const SampleSettings& settings) {
  const auto account = registerAuthRoutes(server, settings);
  registerPasswordResetRoutes(server, settings, account);
  registerDirectoryRoutes(server, settings);
  registerPatientRoutes(server, settings);
  registerScheduleRoutes(server, settings);
}

}  // namespace corvane::sample
