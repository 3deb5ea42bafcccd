// A long list of doctors, each with a photo of their own: the pictures held stay close
// to the size they are shown at, and a card built again asks for none of them.
#include "net/picture-cache.h"
#include "screens/search/match-list.h"
#include "search-support.h"
#include "widgets/avatars.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Resident memory of the process, in MB.
double residentMb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}

int photoRequests(const sample::SampleServer& server) {
  int n = 0;
  for (const auto& entry : server.journal())
    if (entry.path.startsWith(QLatin1String("/photos/"))) ++n;
  return n;
}

}  // namespace

TEST(HostilePictureLists, FourHundredRowsOfPhotosHoldAFewMegabytes) {
  const int matches = 2000;
  const int rows = 400;
  SearchServer server(500);
  auto directory = sample::Directory::shared(500);
  const QString base = server.baseUrl();
  // Every match has a 600 x 600 photo of its own.
  server.adjust = [&](const sample::Request& request, sample::Reply& reply) {
    if (!request.path.endsWith(QLatin1String("/doctors")) || reply.status != 200) return;
    Json body = Json::parse(reply.body.constData(), reply.body.constData() + reply.body.size());
    Json list = Json::array();
    const int available = static_cast<int>(directory->doctors().size());
    for (int i = 0; i < matches; ++i) {
      Json record = directory->doctorListRecord(i % available, 0.5 + i * 0.01, 0, false);
      record["provider_id"] = "B" + std::to_string(i);
      record["urls"]["photo_profile_url"] = (base + "/photos/" + QString::number(i) + ".jpg").toStdString();
      list.push_back(std::move(record));
    }
    body["matches"] = std::move(list);
    reply.body = QByteArray::fromStdString(body.dump());
  };
  QImage photo(600, 600, QImage::Format_RGB32);
  photo.fill(QColor(90, 140, 60));
  sample::Reply jpeg;
  QBuffer buffer(&jpeg.body);
  buffer.open(QIODevice::WriteOnly);
  photo.save(&buffer, "JPEG");
  jpeg.headers = {{"Content-Type", "image/jpeg"}};
  for (int i = 0; i < matches; ++i) server.server.script("GET", "/photos/" + QString::number(i) + ".jpg", jpeg);

  TabWindow window(ProviderSearchType::doctors, server.environment());
  const double residentBefore = residentMb();
  run(window.tab->typeaheadOptionSelected(QStringLiteral("medicine")));
  MatchList* list = window.tab->matchList();
  ASSERT_EQ(list->rowCount(), matches);
  // Down the list row by row, each card's photo arriving as it shows.
  const auto photosShown = [&] {
    for (const int row : list->visibleRows()) {
      QWidget* card = list->cardAt(row);
      for (const AvatarPicture* avatar : card ? card->findChildren<AvatarPicture*>() : QList<AvatarPicture*>())
        if (avatar->isLoading()) return false;
    }
    return true;
  };
  for (int row = 0; row < rows; ++row) {
    list->scrollToRow(row);
    ASSERT_TRUE(waitUntil(photosShown, 10000)) << "row " << row;
  }
  waitUntil([] { return false; }, 300);  // what is still on its way lands
  const int asked = photoRequests(server.server);
  EXPECT_GE(asked, rows);
  const double held = PictureCache::heldBytes() / (1024.0 * 1024.0);
  const double residentAfter = residentMb();
  std::printf("%d rows, %d photos asked: %.2f MB held; resident %.1f MB before the search, %.1f MB after\n", rows,
              asked, held, residentBefore, residentAfter);
  EXPECT_LE(held, 8.0);

  // Back to the top: the cards built again show their photos without a request.
  for (int row = 40; row >= 0; row -= 4) {
    list->scrollToRow(row);
    ASSERT_TRUE(waitUntil(photosShown, 10000)) << "row " << row;
  }
  EXPECT_EQ(photoRequests(server.server), asked);
}
