// Loading the whole patient record through eleven parallel calls, with the sample
// back end answering each patient call after 100 ms, against one call alone.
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

#include <cstdio>

using namespace corvane;

int main(int argc, char** argv) {
  BenchApplication app(argc, argv);
  if (!qEnvironmentVariableIsSet("CORVANE_BENCH_LOG")) silenceLogs();
  registerNativePlugins(PluginRegistry::instance());
  keepSecretsInMemory();

  sample::SampleSettings settings;
  settings.patientDelayMs = 100;
  sample::SampleServer server;
  sample::registerSampleRoutes(server, settings);
  server.listen();
  webContext().setPackageInfo(PackageInfo{"Corvane", "1.0.0", "1"});
  webContext().environment().setApiBaseUrl(server.baseUrl());
  if (!await(webContext().login(settings.userName, settings.password))) {
    std::fprintf(stderr, "sign-in failed\n");
    return 1;
  }
  const int rounds = 5;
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
  std::printf("one patient call: %.1f ms; eleven parallel calls: %.1f ms; ratio %.2f (goal: under 1.5)\n", one, all,
              all / one);
  return all / one < 1.5 ? 0 : 2;
}
