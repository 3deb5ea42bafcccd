#include "sample-routes.h"


namespace corvane::sample {

void registerSampleRoutes(SampleServer& server, const SampleSettings& settings)
{
    Q_UNUSED(server);
    Q_UNUSED(settings);
}

}  // namespace corvane::sample
