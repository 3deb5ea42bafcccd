#include "sample-routes.h"

#include "auth-routes.h"
#include "directory-routes.h"
#include "patient-routes.h"
#include "schedule-routes.h"

namespace corvane::sample {

void registerSampleRoutes(SampleServer& server, const SampleSettings& settings)
{
    registerAuthRoutes(server, settings);
    registerDirectoryRoutes(server, settings);
    registerPatientRoutes(server, settings);
    registerScheduleRoutes(server, settings);
}

}  // namespace corvane::sample
