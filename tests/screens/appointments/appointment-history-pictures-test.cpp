// The appointment history's pictures: opening a long history asks the server for each
// picture address at most once, a resize and a long scroll ask for none, a card
// rebuilt after a scroll shows its picture at once, and the cards built follow the
// cards shown.

#include "components-fixture.h"

#include "screens/appointments/patient-appointments-view.h"
#include "widgets/avatars.h"
#include "widgets/lazy-column.h"

#include <QBuffer>
#include <QChildEvent>
#include <QPainter>
#include <QScrollBar>

#include <map>
#include <set>

using namespace corvane;
using namespace corvane::testing;

namespace {

QByteArray pngOf(QColor color) {
  QImage image(48, 48, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Counts the appointment cards made (each is put into its list once made) and those
// shown, across the whole application.
class CardCounter : public QObject {
 public:
  CardCounter() { qApp->installEventFilter(this); }
  ~CardCounter() override { qApp->removeEventFilter(this); }
  int built = 0;
  int shown = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      if (qobject_cast<AppointmentCard*>(static_cast<QChildEvent*>(event)->child())) ++built;
    } else if (event->type() == QEvent::Show && qobject_cast<AppointmentCard*>(watched)) {
      ++shown;
    }
    return false;
  }
};

class HistoryPicturesTest : public ComponentsFixture {
 protected:
  void SetUp() override {
    ComponentsFixture::SetUp();
    ASSERT_TRUE(server.listen());
  }

  // `count` appointments a day apart, each with its own doctor's and location's
  // picture on the test server.
  Patient patientWithPictures(int count) {
    Json list = Json::array();
    const QDateTime first = QDateTime(QDate(2025, 3, 8), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
      const std::string id = "a" + std::to_string(i);
      Json a = fullAppointmentJson(id, first.addDays(i).toString("yyyy-MM-ddTHH:mm:ss").toStdString());
      for (const char* key : {"doctor", "location"}) {
        const QString path = QStringLiteral("/photos/%1-%2.png").arg(key).arg(i);
        sample::Reply reply;
        reply.body = pngOf(QColor::fromHsv((i * 37) % 360, 200, 200));
        reply.headers = {{"Content-Type", "image/png"}};
        server.script("GET", path, reply);
        a[key]["urls"] = Json{{"photo_profile_url", (server.baseUrl() + path).toStdString()}};
      }
      list.push_back(a);
    }
    return patientWith(list);
  }

  // Requests for each picture address so far.
  std::map<QString, int> pictureRequests() const {
    std::map<QString, int> out;
    for (const auto& entry : server.journal())
      if (entry.path.startsWith("/photos/")) ++out[entry.path];
    return out;
  }
  int totalPictureRequests() const {
    int total = 0;
    for (const auto& [path, n] : pictureRequests()) total += n;
    return total;
  }

  // The avatars of the cards built now.
  QList<SquareAvatar*> avatars(QWidget* root) const { return root->findChildren<SquareAvatar*>(); }

  // Every avatar of a card in view has its picture (none is loading, none fell back).
  bool picturesInView(PatientAppointmentsView* view) const {
    QWidget* viewport = view->body()->viewport();
    const QRect seen(QPoint(0, 0), viewport->size());
    bool any = false;
    for (SquareAvatar* avatar : avatars(view)) {
      const QRect at(avatar->mapTo(viewport, QPoint(0, 0)), avatar->size());
      if (!avatar->isVisible() || !seen.intersects(at)) continue;
      any = true;
      if (avatar->isLoading() || avatar->showsFallback()) return false;
    }
    return any;
  }

  sample::SampleServer server;
};

}  // namespace

TEST_F(HistoryPicturesTest, OpeningResizingAndScrollingAskForEachPictureAtMostOnce) {
  const Patient patient = patientWithPictures(30);
  CardCounter cards;
  auto* view = new PatientAppointmentsView(patient.appointments(), patient, {});
  QWidget* host = window(view, 900, 700);
  ASSERT_TRUE(waitUntil([&] { return picturesInView(view); }, 10000));
  // What was asked for is answered; nothing more is on its way.
  waitUntil([] { return false; }, 300);
  const int shownOnOpen = cards.shown;
  std::cout << "open: " << totalPictureRequests() << " picture requests for 60 addresses; " << cards.built
            << " cards built, " << cards.shown << " shown\n";
  for (const auto& [path, n] : pictureRequests()) EXPECT_EQ(n, 1) << path.toStdString();
  // Each card is measured once at the window's width and built again only to be shown.
  EXPECT_LE(cards.built, 30 + cards.shown);

  // A resize into another width class builds the cards anew: their pictures come from
  // what was already fetched. The list on screen is measured once at the new width
  // (the layout asks before the page replaces it), the new list once.
  const int requestsBefore = totalPictureRequests();
  const int builtBefore = cards.built;
  host->resize(700, 700);
  QCoreApplication::processEvents();
  ASSERT_TRUE(waitUntil([&] { return picturesInView(view); }, 10000));
  waitUntil([] { return false; }, 300);
  std::cout << "resize: " << totalPictureRequests() - requestsBefore << " picture requests; "
            << cards.built - builtBefore << " cards built, " << cards.shown - shownOnOpen << " shown\n";
  EXPECT_EQ(totalPictureRequests(), requestsBefore);
  EXPECT_LE(cards.built - builtBefore, 2 * 30 + (cards.shown - shownOnOpen));

  // Down to the end and back: a card rebuilt at the top shows its picture as it is built.
  QScrollBar* bar = view->body()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  for (int step = 1; step <= 10; ++step) {
    bar->setValue(bar->maximum() * step / 10);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  ASSERT_TRUE(waitUntil([&] { return picturesInView(view); }, 10000));
  bar->setValue(0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(picturesInView(view));
  waitUntil([] { return false; }, 300);
  for (const auto& [path, n] : pictureRequests()) EXPECT_EQ(n, 1) << path.toStdString();
  EXPECT_LE(static_cast<int>(pictureRequests().size()), 60);
  grabToPng(host, "appointment-history-pictures");
}
