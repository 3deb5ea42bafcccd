#pragma once

#include "sample-server.h"
#include "sample-settings.h"

namespace corvane::sample {

// Registers the sample data routes on `server` (on top of the routes every
// SampleServer has, such as "/config/brands.json").
void registerSampleRoutes(SampleServer& server, const SampleSettings& settings);

}  // namespace corvane::sample
