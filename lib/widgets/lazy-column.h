#pragma once

// A column of items that are built only while they are in or near the view of the
// scroll area the column sits in: a long list costs a screenful of items, not all of
// them. The column is as high as all of its items at its width, measured with Qt's
// layout engine, so a scroll range, a measured section or a filler below the column is
// what it would be with every item built. Each item is measured once per width (the
// heights are kept per width, and measured again when an item's natural height
// changes); an item not built is built for the measurement but not shown, so what it
// starts when shown (a picture's download) it does not start, and it is kept until the
// layout has settled, for the other widths the layout asks about and to be shown
// without a second build. Out of view, the most recently shown items are kept (up to a
// few dozen); older ones are let go, unless one of their controls has the keyboard focus.
//
// Tab and Shift+Tab walk the items in order: a focus move towards an item that is not
// built builds it (and the items between), and the scroll area scrolls it into view.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QAbstractScrollArea;
class QScrollBar;

namespace corvane {

class LazyColumn : public QWidget {
  Q_OBJECT
 public:
  using ItemBuilder = std::function<QWidget*(int index)>;
  // Items kept built out of view, the most recently shown.
  static constexpr int keptItems = 24;

  LazyColumn(int itemCount, ItemBuilder itemBuilder, QWidget* parent = nullptr);
  ~LazyColumn() override;

  int itemCount() const { return count_; }
  // The item at `index` when it is built now, else null.
  QWidget* itemAt(int index) const;
  // The indexes of the items built now, in order.
  QList<int> builtItems() const;
  // Builds the item at `index` (when it is not) and places it; null for a bad index or
  // an item whose builder gave nothing.
  QWidget* ensureBuilt(int index);
  // How many times an item was placed to be shown.
  int shownBuilds() const { return shownBuilds_; }
  // How many times the item builder was called (to measure or to show).
  int builds() const { return builds_; }
  // The top of item `index` in the column, at the column's present width.
  int itemTop(int index) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  struct Heights {
    std::vector<int> item;
    int total = 0;
  };
  // Whether items may be built to measure them now (see heightsAt).
  bool mayMeasure() const;
  const Heights& heightsAt(int width) const;
  int measure(int index, int width) const;
  void releaseMeasured() const;
  int indexOf(const QWidget* widget) const;
  void watchScrollArea();
  void placeItems();
  void scheduleUpdate();
  void linkFocusOrder(int index);
  QList<QWidget*> focusStops(int index) const;

  int count_;
  ItemBuilder builder_;
  std::map<int, QPointer<QWidget>> built_;
  QList<int> recent_;  // built items by the last time they were near the view, the latest last
  // Heights per width: the column's present width, and a few others the layout engine
  // asked about (remeasured when an item's natural height changes).
  mutable std::map<int, Heights> heights_;
  mutable QList<int> widthsByUse_;
  mutable Heights unmeasured_;  // all 0: the heights of a column not measured yet
  bool everShown_ = false;
  // The scroll area the column sits in, and the parts of it the column watches: a column
  // goes with its area, so while the area is being destroyed only these are touched.
  QPointer<QAbstractScrollArea> area_;
  QPointer<QWidget> viewport_;
  QPointer<QScrollBar> scrollBar_;
  QWidget* focusAnchor_;  // holds the column's place in the focus chain
  // Items built to be measured, not shown yet (let go once the layout has settled).
  mutable std::map<int, QPointer<QWidget>> measured_;
  mutable bool releaseScheduled_ = false;
  mutable int builds_ = 0;
  int shownBuilds_ = 0;
  bool placing_ = false;
  bool scheduled_ = false;
};

}  // namespace corvane
