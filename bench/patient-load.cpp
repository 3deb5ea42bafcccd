// Loading the whole patient record through eleven parallel calls, with the sample
// back end answering each patient call after a delay, against one call alone.
//
//   bench-patient-load [rounds] [delay ms]      (default 5 100)
//
// The goal (the eleven calls take under 1.5 times one call) is set for calls of 100 ms:
// only there is it judged, and a miss ends the run with status 2.
#include "bench-app.h"
#include "models/patient-model.h"
#include "platform/plugin-registry.h"
#include "register-native-plugins.h"
#include "sample-routes.h"
#include "sample-server.h"
#include "sample-settings.h"
#include "services/patient-service.h"
#include "utilities/app-log.h"
#include "web-context.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace corvane;

int main(int argc, char** argv) {
  BenchApplication app(argc, argv);
  if (!qEnvironmentVariableIsSet("CORVANE_BENCH_LOG")) silenceLogs();
  registerNativePlugins(PluginRegistry::instance());
  keepSecretsInMemory();

  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int delayMs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 100;
  const bool goalSize = delayMs == 100;

  sample::SampleSettings settings;
  settings.patientDelayMs = delayMs;
  sample::SampleServer server;
  sample::registerSampleRoutes(server, settings);
  server.listen();
  webContext().setPackageInfo(PackageInfo{"Corvane", "1.0.0", "1"});
  webContext().environment().setApiBaseUrl(server.baseUrl());
  if (!await(webContext().login(settings.userName, settings.password))) {
    std::fprintf(stderr, "sign-in failed\n");
    return 1;
  }
  double one = 0, all = 0;
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer timer;
    timer.start();
    PatientService service = webContext().patientService();
    await(service.getPatient());
    one += timer.nsecsElapsed() / 1e6;
    timer.restart();
    await(webContext().loadPatient(false));
    all += timer.nsecsElapsed() / 1e6;
  }
  one /= rounds;
  all /= rounds;
  std::printf(
      "calls answered after %d ms, %d rounds: one patient call: %.1f ms; eleven parallel calls: %.1f ms; "
      "ratio %.2f%s\n",
      delayMs, rounds, one, all, all / one,
      goalSize ? (all / one < 1.5 ? " (goal: under 1.5: met)" : " (goal: under 1.5: MISSED)") : "");
  return all / one < 1.5 || !goalSize ? 0 : 2;
}
