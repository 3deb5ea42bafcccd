// Start-up figures: time from the app's `main` to the first frame of the sign-in
// page (in process, offscreen), and reading a brand document of 100 brands.
#include "bench-app.h"
#include "main.h"
#include "models/brands.h"
#include "platform/plugin-registry.h"
#include "register-native-plugins.h"
#include "sample-server.h"
#include "utilities/app-log.h"
#include "widgets/navigator.h"
#include "web-context.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

using namespace corvane;

namespace {
QByteArray hundredBrands() {
  QFile file(":/assets/config/brands.json");
  file.open(QIODevice::ReadOnly);
  Json doc = Json::parse(file.readAll().toStdString());
  const Json model = doc["brands"][0];
  doc["brands"] = Json::array();
  for (int i = 0; i < 100; ++i) {
    Json b = model;
    b["id"] = "brand" + std::to_string(i);
    doc["brands"].push_back(b);
  }
  return QByteArray::fromStdString(doc.dump());
}
}  // namespace

int main(int argc, char** argv) {
  BenchApplication app(argc, argv);
  QApplication::setApplicationName("corvane-bench");
  silenceLogs();

  // Brand document of 100 brands.
  const QByteArray doc = hundredBrands();
  const int rounds = 50;
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < rounds; ++i) {
    Brands brands;
    brands.loadFromJsonBytes(doc);
  }
  const double perRead = timer.nsecsElapsed() / 1e6 / rounds;

  // Start-up to the first frame of the sign-in page, against a local content endpoint.
  sample::SampleServer server;
  server.listen();
  webContext().environment().setContentEndpoint(server.baseUrl());
  registerNativePlugins(PluginRegistry::instance());
  AppViewController view;
  view.resize(1280, 820);
  view.show();
  timer.restart();
  qint64 firstFrameMs = -1;
  while (timer.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Navigator* navigator = Navigator::root();
    if (navigator && navigator->top() && navigator->top()->objectName() == "AppLoginResponsive") {
      navigator->top()->grab();  // the first frame
      firstFrameMs = timer.elapsed();
      break;
    }
  }
  std::printf("brand document of 100 brands (%d KB): %.2f ms per read\n", int(doc.size() / 1024), perRead);
  std::printf("main to first frame of the sign-in page: %lld ms (of which 500 ms is the splash's wait)\n",
              static_cast<long long>(firstFrameMs));
  return firstFrameMs < 0 ? 1 : 0;
}
