// The lazy column's builds: each item is measured once per width the column gets, the
// items shown are the ones built to measure them, a column never shown builds nothing.
#include "test-helpers.h"
#include "widgets/lazy-column.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace corvane {
namespace {

using testing::waitUntil;

// Items of wrapped text (their height follows the width) that count their builds and
// which of them were shown.
class CountedItems : public QObject {
 public:
  LazyColumn::ItemBuilder builder() {
    return [this](int index) -> QWidget* {
      ++builds[index];
      auto* label = new QLabel(QString("Item %1: ").arg(index) + QString("word ").repeated(10 + (index * 7) % 40));
      label->setWordWrap(true);
      label->setProperty("index", index);
      label->installEventFilter(this);
      return label;
    };
  }
  int totalBuilds() const {
    int total = 0;
    for (const auto& [index, n] : builds) total += n;
    return total;
  }
  int mostBuildsOfOne() const {
    int most = 0;
    for (const auto& [index, n] : builds) most = std::max(most, n);
    return most;
  }
  std::map<int, int> builds;
  std::set<int> shown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) shown.insert(watched->property("index").toInt());
    return false;
  }
};

constexpr int kItems = 40;

// A window with a scroll area holding the column.
struct ScrolledColumn {
  explicit ScrolledColumn(CountedItems& items) {
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(5, 0, 5, 0);
    column = new LazyColumn(kItems, items.builder());
    contentLayout->addWidget(column);
    contentLayout->addStretch();
    area->setWidget(content);
    layout->addWidget(area);
  }
  void settle() const {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::unique_ptr<QWidget> window;
  LazyColumn* column = nullptr;
};

TEST(LazyColumnBuilds, EachItemIsMeasuredOncePerWidthAndTheOnesShownAreNotBuiltAgain) {
  CountedItems items;
  ScrolledColumn view(items);
  view.window->resize(400, 300);
  view.window->show();
  view.settle();
  ASSERT_FALSE(items.shown.empty());
  EXPECT_LT(static_cast<int>(items.shown.size()), kItems);
  // The layout asks about several widths while the window settles: every item is built
  // once, for all of them, and the ones shown are those.
  EXPECT_EQ(items.mostBuildsOfOne(), 1) << items.totalBuilds() << " builds for " << kItems << " items";
  EXPECT_EQ(items.totalBuilds(), kItems);
  for (int i : items.shown) EXPECT_NE(view.column->itemAt(i), nullptr) << i;

  // Another width: measured once more.
  view.window->resize(600, 300);
  view.settle();
  EXPECT_LE(items.mostBuildsOfOne(), 2) << items.totalBuilds() << " builds for " << kItems << " items";
  const int afterResize = items.totalBuilds();

  // A built item's layout changes without changing its height: nothing is built.
  auto* first = qobject_cast<QLabel*>(view.column->itemAt(0));
  ASSERT_NE(first, nullptr);
  first->setText(first->text().replace("Item", "Itum"));
  view.settle();
  EXPECT_EQ(items.totalBuilds(), afterResize);
}

TEST(LazyColumnBuilds, AColumnNeverShownBuildsNothing) {
  CountedItems items;
  ScrolledColumn view(items);
  view.window->resize(400, 300);
  view.window->ensurePolished();
  view.window->layout()->activate();
  (void)view.column->heightForWidth(390);
  (void)view.column->sizeHint();
  view.settle();
  EXPECT_EQ(items.totalBuilds(), 0);
  EXPECT_TRUE(view.column->builtItems().isEmpty());

  // Shown, it measures and builds what is in view.
  view.window->show();
  view.settle();
  EXPECT_EQ(items.totalBuilds(), kItems);
  EXPECT_GT(view.column->height(), 300);
}

}  // namespace
}  // namespace corvane
