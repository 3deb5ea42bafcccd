#include "lazy-column.h"

#include "widgets/layout-measuring.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace corvane {

namespace {

// Widths whose item heights are kept: the column's own and a few the layout engine
// asks about while it lays the column out.
constexpr int kKeptWidths = 3;
// How far beyond the view items are built ahead of a scroll.
constexpr int kReach = 250;
// Items built to be measured that are kept (never shown) until the layout has settled,
// for the other widths it asks about and to be shown without a second build.
constexpr size_t kMeasuredKept = 64;

bool isFocusStop(const QWidget* w) {
  return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && !w->focusProxy();
}

}  // namespace

LazyColumn::LazyColumn(int itemCount, ItemBuilder itemBuilder, QWidget* parent)
    : QWidget(parent), count_(std::max(0, itemCount)), builder_(std::move(itemBuilder)) {
  setObjectName("LazyColumn");
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Built items are put in the focus chain right after this hidden stop (or after the
  // item above them), so the chain runs through the items in their order however late
  // or in whatever order they are built.
  focusAnchor_ = new QWidget(this);
  focusAnchor_->setObjectName("LazyColumn.focusAnchor");
  focusAnchor_->setFocusPolicy(Qt::TabFocus);
  focusAnchor_->setFixedSize(0, 0);
  focusAnchor_->hide();
}

LazyColumn::~LazyColumn() {
  // The viewport, not the scroll area: a column is destroyed with the area it sits in,
  // after the area's own part of it has gone.
  if (viewport_) viewport_->removeEventFilter(this);
}

QWidget* LazyColumn::itemAt(int index) const {
  auto it = built_.find(index);
  return it == built_.end() ? nullptr : it->second.data();
}

QList<int> LazyColumn::builtItems() const {
  QList<int> out;
  for (const auto& [index, item] : built_)
    if (item) out << index;
  return out;
}

int LazyColumn::measure(int index, int width) const {
  QWidget* item = itemAt(index);
  if (!item) {
    auto kept = measured_.find(index);
    if (kept != measured_.end()) item = kept->second;
  }
  if (item) {
    item->ensurePolished();
    // Also an item kept hidden after its measurement (which the layout engine takes for 0).
    return naturalHeightWhenShown(item, width);
  }
  // Built for the measurement, in the column (so that it takes the column's font, palette
  // and style sheets as it will when shown), and never shown: what it would start when
  // shown (a picture's download) it does not start. Kept until the layout settles (the
  // first few dozen), else let go at once.
  item = builder_ ? builder_(index) : nullptr;
  if (!item) return 0;
  ++builds_;
  item->setParent(const_cast<LazyColumn*>(this));
  item->ensurePolished();
  const int height = naturalHeight(item, width);
  if (measured_.size() < kMeasuredKept) {
    // Hidden by hand, so that showing the column does not show it.
    item->hide();
    measured_[index] = item;
    if (!releaseScheduled_) {
      releaseScheduled_ = true;
      QTimer::singleShot(0, this, [this] { releaseMeasured(); });
    }
  } else {
    delete item;
  }
  return height;
}

void LazyColumn::releaseMeasured() const {
  releaseScheduled_ = false;
  auto kept = std::move(measured_);
  measured_.clear();
  for (auto& [index, item] : kept) delete item.data();
}

bool LazyColumn::mayMeasure() const {
  const QWidget* top = window();
  if (!isVisibleTo(top)) return false;  // hidden, or in a part that is hidden
  return everShown_ || top->isVisible();
}

const LazyColumn::Heights& LazyColumn::heightsAt(int width) const {
  width = std::max(width, 0);
  auto it = heights_.find(width);
  // Built offstage (in a window not shown yet, in a page replaced before it shows) or
  // hidden: nothing is measured, so a column that never shows builds no item. Showing
  // it asks the layout again.
  if (it == heights_.end() && !mayMeasure()) {
    unmeasured_.item.resize(static_cast<size_t>(count_));
    return unmeasured_;
  }
  widthsByUse_.removeOne(width);
  widthsByUse_.append(width);
  if (it != heights_.end()) return it->second;
  Heights heights;
  heights.item.resize(static_cast<size_t>(count_));
  for (int i = 0; i < count_; ++i) {
    heights.item[static_cast<size_t>(i)] = measure(i, width);
    heights.total += heights.item[static_cast<size_t>(i)];
  }
  // The least recently asked widths go; the column's own stays.
  while (static_cast<int>(heights_.size()) >= kKeptWidths) {
    auto victim = std::find_if(widthsByUse_.begin(), widthsByUse_.end(),
                               [&](int w) { return w != width && w != this->width() && heights_.count(w) > 0; });
    if (victim == widthsByUse_.end()) break;
    heights_.erase(*victim);
    widthsByUse_.erase(victim);
  }
  return heights_.emplace(width, std::move(heights)).first->second;
}

int LazyColumn::heightForWidth(int width) const { return heightsAt(width).total; }

QSize LazyColumn::sizeHint() const {
  // The height at the column's width once it has one (layouts ask heightForWidth for
  // the width they give); before that, at the width measured last, so that asking for
  // a hint does not measure every item at a width the column never gets.
  if (width() > 0 && heights_.count(width())) return QSize(width(), heights_.at(width()).total);
  for (auto it = widthsByUse_.rbegin(); it != widthsByUse_.rend(); ++it)
    if (heights_.count(*it)) return QSize(*it, heights_.at(*it).total);
  return QSize(width(), heightForWidth(width()));
}

QSize LazyColumn::minimumSizeHint() const { return QSize(0, 0); }

int LazyColumn::itemTop(int index) const {
  const Heights& heights = heightsAt(width());
  int top = 0;
  for (int i = 0; i < std::min(index, count_); ++i) top += heights.item[static_cast<size_t>(i)];
  return top;
}

int LazyColumn::indexOf(const QWidget* widget) const {
  if (!widget) return -1;
  for (const auto& [index, item] : built_)
    if (item && (item == widget || item->isAncestorOf(widget))) return index;
  return -1;
}

QList<QWidget*> LazyColumn::focusStops(int index) const {
  QList<QWidget*> out;
  QWidget* item = itemAt(index);
  if (!item) return out;
  QList<QWidget*> candidates = item->findChildren<QWidget*>();
  candidates.prepend(item);
  for (QWidget* w : candidates)
    if (isFocusStop(w) && w->isVisibleTo(item)) out << w;
  // In the order of the focus chain: the order they were put in it when built.
  std::sort(out.begin(), out.end(), [this](QWidget* a, QWidget* b) {
    for (QWidget* w = a->nextInFocusChain(); w && w != a; w = w->nextInFocusChain()) {
      if (w == b) return true;
      if (w == focusAnchor_) return false;  // wrapped round to the column's start
    }
    return false;
  });
  return out;
}

void LazyColumn::linkFocusOrder(int index) {
  QWidget* item = itemAt(index);
  if (!item) return;
  // The item's stops, in the order the item made them (it joined the chain as one block).
  QList<QWidget*> stops;
  for (QWidget* w = item;; w = w->nextInFocusChain()) {
    if (w != item && !item->isAncestorOf(w)) break;
    if (isFocusStop(w)) stops << w;
    if (w->nextInFocusChain() == item) break;
  }
  if (stops.isEmpty()) return;
  QWidget* previous = focusAnchor_;
  for (int i = index - 1; i >= 0; --i) {
    if (!itemAt(i)) continue;
    const QList<QWidget*> above = focusStops(i);
    if (!above.isEmpty()) {
      previous = above.last();
      break;
    }
  }
  for (QWidget* stop : stops) {
    QWidget::setTabOrder(previous, stop);
    previous = stop;
  }
}

QWidget* LazyColumn::ensureBuilt(int index) {
  if (index < 0 || index >= count_) return nullptr;
  if (QWidget* item = itemAt(index)) return item;
  // Measured first: the item built for it (when kept) is the one shown.
  const Heights& heights = heightsAt(width());
  QWidget* item = nullptr;
  if (auto kept = measured_.find(index); kept != measured_.end()) {
    item = kept->second;
    measured_.erase(kept);
  }
  if (!item) {
    item = builder_ ? builder_(index) : nullptr;
    if (!item) return nullptr;
    ++builds_;
  }
  item->setParent(this);
  item->setGeometry(0, itemTop(index), width(), heights.item[static_cast<size_t>(index)]);
  built_[index] = item;
  recent_.append(index);
  ++shownBuilds_;
  linkFocusOrder(index);
  item->show();
  return item;
}

void LazyColumn::watchScrollArea() {
  QAbstractScrollArea* area = nullptr;
  for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QAbstractScrollArea*>(w);
  if (area == area_ && (!area || area->viewport() == viewport_)) return;
  if (viewport_) viewport_->removeEventFilter(this);
  if (scrollBar_) disconnect(scrollBar_, nullptr, this, nullptr);
  area_ = area;
  viewport_ = area ? area->viewport() : nullptr;
  scrollBar_ = area ? area->verticalScrollBar() : nullptr;
  if (!area) return;
  viewport_->installEventFilter(this);
  // Scrolled: the items coming into view are built before the view is painted.
  connect(scrollBar_, &QScrollBar::valueChanged, this, [this] { placeItems(); });
}

void LazyColumn::placeItems() {
  // Hidden, nothing is in view: nothing is built to be shown.
  if (placing_ || width() <= 0 || !isVisible()) return;
  placing_ = true;
  // The part of the column in view: the scroll area's viewport, or all of it outside one.
  int top = 0;
  int bottom = height();
  int reach = 0;
  if (viewport_ && viewport_->isAncestorOf(this)) {
    top = mapFrom(viewport_, QPoint(0, 0)).y();
    bottom = top + viewport_->height();
    reach = kReach;
  }
  const Heights& heights = heightsAt(width());
  QWidget* focus = QApplication::focusWidget();
  QList<int> near;
  int y = 0;
  for (int i = 0; i < count_; ++i) {
    const int h = heights.item[static_cast<size_t>(i)];
    QWidget* item = itemAt(i);
    if (y + h >= top - reach && y <= bottom + reach) {
      near << i;
      if (!item) item = ensureBuilt(i);
      recent_.removeOne(i);
      recent_.append(i);
    }
    if (item && item->geometry() != QRect(0, y, width(), h)) item->setGeometry(0, y, width(), h);
    y += h;
  }
  // Out of view, the most recently shown items are kept (scrolling back shows them as
  // they were); beyond that allowance the least recently shown go, unless they hold
  // the keyboard focus.
  int surplus = static_cast<int>(builtItems().size() - near.size()) - keptItems;
  for (auto it = recent_.begin(); it != recent_.end() && surplus > 0;) {
    QWidget* item = itemAt(*it);
    if (!item) {
      it = recent_.erase(it);
      continue;
    }
    if (near.contains(*it) || (focus && (item == focus || item->isAncestorOf(focus)))) {
      ++it;
      continue;
    }
    // Let go after the event that got here, which may be its own.
    built_.erase(*it);
    item->hide();
    item->deleteLater();
    it = recent_.erase(it);
    --surplus;
  }
  placing_ = false;
}

void LazyColumn::scheduleUpdate() {
  if (scheduled_) return;
  scheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    scheduled_ = false;
    // A built item's content changed: its height at the column's width is measured
    // again; the other widths are measured again when asked for.
    const int w = width();
    auto it = heights_.find(w);
    bool changed = false;
    if (it != heights_.end()) {
      Heights& heights = it->second;
      for (const auto& [index, item] : built_) {
        if (!item) continue;
        const int h = measure(index, w);
        int& old = heights.item[static_cast<size_t>(index)];
        if (h != old) {
          heights.total += h - old;
          old = h;
          changed = true;
        }
      }
    }
    if (changed) {
      for (auto other = heights_.begin(); other != heights_.end();)
        other = other->first == w ? std::next(other) : heights_.erase(other);
      updateGeometry();
    }
    placeItems();
  });
}

bool LazyColumn::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::LayoutRequest:
      scheduleUpdate();
      break;
    case QEvent::ParentChange:
      watchScrollArea();
      break;
    case QEvent::FontChange:
    case QEvent::StyleChange:
      heights_.clear();
      updateGeometry();
      scheduleUpdate();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void LazyColumn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeItems();
}

void LazyColumn::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  everShown_ = true;
  watchScrollArea();
  placeItems();
  // What it answered while hidden was not measured: the layout asks again.
  updateGeometry();
}

bool LazyColumn::eventFilter(QObject* watched, QEvent* event) {
  if (viewport_ && watched == viewport_ && event->type() == QEvent::Resize) placeItems();
  return QWidget::eventFilter(watched, event);
}

bool LazyColumn::focusNextPrevChild(bool next) {
  // Leaving an item towards one that is not built: build the items on the way up to the
  // next one with a control, so that the focus chain leads there.
  const int index = indexOf(QApplication::focusWidget());
  if (index >= 0) {
    const QList<QWidget*> stops = focusStops(index);
    const int at = static_cast<int>(stops.indexOf(QApplication::focusWidget()));
    if (at < 0 || (next ? at == stops.size() - 1 : at == 0)) {
      const int step = next ? 1 : -1;
      for (int i = index + step; i >= 0 && i < count_; i += step) {
        ensureBuilt(i);
        if (!focusStops(i).isEmpty()) break;
      }
    }
  }
  // On through the parents: the scroll area scrolls the new focus into view.
  return QWidget::focusNextPrevChild(next);
}

}  // namespace corvane
