// The app ends soon after its window closes, whatever pictures its avatars asked for:
// the decoding queued for avatars that have gone is dropped, and the end of the
// application waits only briefly for a picture being decoded.
#include "fake-platform.h"
#include "sample-server.h"
#include "test-helpers.h"

#include "app-delegate.h"
#include "widgets/avatars.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

using namespace corvane;
using namespace corvane::testing;

namespace {

constexpr const char* closedLine = "window closed";

// A plain 4,000 x 4,000 PNG: 100 KB to download, a good part of a second of CPU to decode.
QByteArray largePng() {
  QImage image(4000, 4000, QImage::Format_RGB32);
  image.fill(QColor(200, 180, 40));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace

// Run by the test below in a process of its own, as the app runs: a window of 120
// avatars, each with a large photo of its own, closed once the photos have come and
// are being decoded. The process then ends as the app's does.
TEST(HostExit, DISABLED_WindowOfLargePictures) {
  auto platform = installFakePlatform();
  AppDelegate delegate(*qApp);
  sample::SampleServer server;
  ASSERT_TRUE(server.listen());
  sample::Reply reply;
  reply.body = largePng();
  reply.headers = {{"Content-Type", "image/png"}};
  const int pictures = 120;
  for (int i = 0; i < pictures; ++i) server.script("GET", QStringLiteral("/large-%1.png").arg(i), reply);

  auto window = std::make_unique<QWidget>();
  auto* grid = new QGridLayout(window.get());
  for (int i = 0; i < pictures; ++i) {
    grid->addWidget(
        new SquareAvatar(ImageSource::network(server.baseUrl() + QStringLiteral("/large-%1.png").arg(i)), 60), i / 12,
        i % 12);
  }
  window->show();
  ASSERT_TRUE(waitUntil([&] { return server.journal().size() == pictures; }, 30000));
  waitUntil([] { return false; }, 300);  // the first decodings start
  window->close();
  window.reset();
  std::printf("%s\n", closedLine);
  std::fflush(stdout);
}

TEST(HostExit, TheAppEndsWithinFiveSecondsOfItsWindowClosing) {
  QProcess child;
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=HostExit.DISABLED_WindowOfLargePictures"});
  ASSERT_TRUE(child.waitForStarted(10000));
  QByteArray out;
  QElapsedTimer startup;
  startup.start();
  while (!out.contains(closedLine) && startup.elapsed() < 120000 && child.state() == QProcess::Running) {
    child.waitForReadyRead(1000);
    out += child.readAllStandardOutput();
  }
  ASSERT_TRUE(out.contains(closedLine)) << out.toStdString() << child.readAllStandardError().toStdString();
  QElapsedTimer closing;
  closing.start();
  const bool ended = child.waitForFinished(60000);
  const qint64 ms = closing.elapsed();
  std::printf("the process ended %lld ms after its window closed\n", static_cast<long long>(ms));
  EXPECT_TRUE(ended);
  EXPECT_LT(ms, 5000);
  out += child.readAllStandardOutput();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
  if (!ended) child.kill();
}
