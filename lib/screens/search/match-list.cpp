/*
 * Keeps a scrolling column of cards with widgets only for the rows in or near the view. Most
 * changes, such as new rows, scrolling, resizing or a card asking for a new layout, end in
 * relayout, which builds and measures the rows in range, sets the scroll range, places the cards
 * and then hides or drops the others. heights_ holds one entry per row and stands in an estimate
 * for rows not yet measured, so positions shift as cards are built. Tab handling uses the same
 * path to bring the next card into being before giving it the focus.
 */
#include "match-list.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace corvane {

MatchList::MatchList(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName("MatchList");
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // With both fills off, the page's own background shows between the cards.
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(40);
}

MatchList::~MatchList() = default;

void MatchList::setRows(int count, CardBuilder builder) {
  for (const QPointer<QWidget>& card : built_) {
    if (!card) continue;
    card->hide();
    // Deletion is deferred, so a card whose own event handler led here can finish it.
    card->deleteLater();
  }
  built_.clear();
  recent_.clear();
  states_.clear();
  // Old cards live until the event loop deletes them. Their callbacks captured the earlier number,
  // so they can no longer write into states_ for the new rows.
  ++generation_;
  count_ = std::max(0, count);
  builder_ = std::move(builder);
  heights_.assign(static_cast<size_t>(count_), -1);
  // Moving the bar can call relayout at once, so the count, builder and heights must already be
  // the new ones.
  verticalScrollBar()->setValue(0);
  relayout();
}

void MatchList::extendRows(int count, CardBuilder builder) {
  // The list never shrinks here. Known heights stay and new rows get -1. An early row that was
  // evicted is rebuilt by the new builder, which must therefore give the same card for it.
  count_ = std::max(count_, count);
  builder_ = std::move(builder);
  heights_.resize(static_cast<size_t>(count_), -1);
  relayout();
}

QList<int> MatchList::builtRows() const {
  QList<int> rows;
  for (auto it = built_.begin(); it != built_.end(); ++it)
    if (it.value()) rows << it.key();
  std::sort(rows.begin(), rows.end());
  return rows;
}

QWidget* MatchList::cardAt(int row) const { return built_.value(row); }

QList<int> MatchList::visibleRows() const {
  QList<int> rows;
  const QRect area = viewport()->rect();
  for (auto it = built_.begin(); it != built_.end(); ++it) {
    QWidget* card = it.value();
    if (card && card->isVisibleTo(viewport()) && card->geometry().intersects(area)) rows << it.key();
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

int MatchList::heightOf(int row) const {
  const int h = heights_[static_cast<size_t>(row)];
  return h >= 0 ? h : estimatedHeight;
}

int MatchList::contentHeight() const {
  // Three unmeasured rows give 8 + 3 * (150 + 8) = 482.
  int total = spacing;
  for (int row = 0; row < count_; ++row) total += heightOf(row) + spacing;
  return total;
}

int MatchList::measure(QWidget* card, int width) const {
  card->ensurePolished();
  const int h = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
  // At least 1, so a measured height is never mistaken for the -1 of an unmeasured row.
  return std::max({h, card->minimumSizeHint().height(), 1});
}

QWidget* MatchList::ensureCard(int row) {
  QWidget* card = built_.value(row);
  if (!card) {
    card = builder_ ? builder_(row) : nullptr;
    // A builder that gives nothing still gets an empty widget, so the row has something to measure
    // and place.
    if (!card) card = new QWidget;
    card->setParent(viewport());
    keepCardState(card, states_.value(row), [this, row, generation = generation_](const ResultCardState& state) {
      if (generation == generation_) states_.insert(row, state);
    });
    built_.insert(row, card);
  }
  // Moving the row to the end marks it as the last used; evict takes from the front.
  recent_.removeOne(row);
  recent_.append(row);
  return card;
}

void MatchList::evict(const QList<int>& keep) {
  for (auto it = built_.begin(); it != built_.end(); ++it) {
    if (it.value() && !keep.contains(it.key())) it.value()->hide();
  }
  // The least recently shown cards beyond the allowance go.
  int surplus = builtCount() - static_cast<int>(keep.size()) - keptCards;
  // With 60 cards built and 12 in range, the surplus is 60 - 12 - 40 = 8, so the 8 oldest rows
  // outside the range lose their cards.
  for (auto it = recent_.begin(); surplus > 0 && it != recent_.end();) {
    const int row = *it;
    if (keep.contains(row)) {
      ++it;
      continue;
    }
    if (QWidget* card = built_.take(row)) card->deleteLater();
    it = recent_.erase(it);
    --surplus;
  }
}

void MatchList::relayout() {
  // Changing the bar's range below can move its value and call back into this method. The guard
  // ends that call, and the loop sees the new value itself.
  if (relayingOut_) return;
  relayingOut_ = true;
  const int width = std::max(1, viewport()->width() - 2 * spacing);
  if (width != measuredWidth_) {
    // Heights follow the width: measure again as the cards come into view.
    std::fill(heights_.begin(), heights_.end(), -1);
    measuredWidth_ = width;
  }
  const int viewHeight = viewport()->height();
  // A 600 pixel view builds 300 pixels beyond each edge, a 300 pixel view 200.
  const int overscan = std::max(200, viewHeight / 2);

  QList<int> inRange;
  // Measured heights replace estimates and so change which rows fall in range. The passes repeat
  // until nothing moves, four at most.
  for (int pass = 0; pass < 4; ++pass) {
    const int scroll = verticalScrollBar()->value();
    const int top = scroll - overscan;
    const int bottom = scroll + viewHeight + overscan;
    inRange.clear();
    int y = spacing;
    for (int row = 0; row < count_; ++row) {
      const int h = heightOf(row);
      if (y > bottom) break;
      if (y + h >= top) inRange << row;
      y += h + spacing;
    }
    bool changed = false;
    for (int row : inRange) {
      QWidget* card = ensureCard(row);
      const int h = measure(card, width);
      if (heights_[static_cast<size_t>(row)] != h) {
        heights_[static_cast<size_t>(row)] = h;
        changed = true;
      }
    }
    const int total = contentHeight();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewHeight);
    bar->setRange(0, std::max(0, total - viewHeight));
    if (!changed && bar->value() == scroll) break;
  }

  const int scroll = verticalScrollBar()->value();
  int y = spacing;
  int row = 0;
  for (int target : inRange) {
    // inRange ascends, so row and y advance together in one walk over the rows.
    for (; row < target; ++row) y += heightOf(row) + spacing;
    QWidget* card = built_.value(target);
    if (!card) continue;
    card->setGeometry(spacing, y - scroll, width, heightOf(target));
    card->show();
  }
  evict(inRange);
  relayingOut_ = false;
}

void MatchList::scrollToRow(int row) {
  if (row < 0 || row >= count_) return;
  int y = spacing;
  for (int r = 0; r < row; ++r) y += heightOf(r) + spacing;
  // Stops at the gap above the card: with rows of 100 and 120 before it, row 2 starts at 244 and
  // the bar goes to 236, or to its maximum if that is less.
  verticalScrollBar()->setValue(y - spacing);
  relayout();
}

namespace {

bool isFocusStop(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible(); }

// The focus stops of a card (the card first when it is one), in focus-chain order.
QList<QWidget*> stopsOf(QWidget* card) {
  QList<QWidget*> stops;
  QWidget* w = card;
  do {
    if (isFocusStop(w)) stops << w;
    w = w->nextInFocusChain();
  } while (w && w != card && card->isAncestorOf(w));
  return stops;
}

}  // namespace

int MatchList::rowOf(const QWidget* widget) const {
  for (auto it = built_.begin(); it != built_.end(); ++it)
    if (it.value() && (it.value() == widget || it.value()->isAncestorOf(widget))) return it.key();
  return -1;
}

void MatchList::ensureRowVisible(int row) {
  int y = spacing;
  for (int r = 0; r < row; ++r) y += heightOf(r) + spacing;
  QScrollBar* bar = verticalScrollBar();
  const int top = bar->value();
  const int bottom = top + viewport()->height();
  if (y - spacing < top)
    bar->setValue(y - spacing);
  else if (y + heightOf(row) + spacing > bottom)
    bar->setValue(std::min(y - spacing, y + heightOf(row) + spacing - viewport()->height()));
  relayout();
}

bool MatchList::focusRow(int row, bool first) {
  ensureRowVisible(row);
  QWidget* card = built_.value(row);
  // No card or no focus stop means false, and the caller then chooses where the focus goes.
  if (!card) return false;
  const QList<QWidget*> stops = stopsOf(card);
  if (stops.isEmpty()) return false;
  QWidget* target = first ? stops.first() : stops.last();
  target->setFocus(first ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  ensureRowVisible(row);  // the measured height may differ from the estimate
  return true;
}

bool MatchList::leave(bool next) {
  // The nearest focus stop outside the list, in the direction of the key.
  QWidget* w = next ? nextInFocusChain() : previousInFocusChain();
  // Cards are in the focus chain too, so they are skipped; coming back round to the list ends the
  // search.
  while (w && w != this) {
    if (!isAncestorOf(w) && isFocusStop(w) && w->window() == window()) {
      w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
    w = next ? w->nextInFocusChain() : w->previousInFocusChain();
  }
  return QAbstractScrollArea::focusNextPrevChild(next);
}

bool MatchList::focusNextPrevChild(bool next) {
  QWidget* focus = QApplication::focusWidget();
  if (focus == this) {
    // Shift+Tab from the list itself goes to what is before it, while Tab enters the first visible
    // card.
    if (!next || count_ == 0) return leave(next);
    const QList<int> shown = visibleRows();
    return focusRow(shown.isEmpty() ? 0 : shown.first(), true) || leave(next);
  }
  const int row = focus ? rowOf(focus) : -1;
  if (row < 0) return QAbstractScrollArea::focusNextPrevChild(next);
  // Within the card first.
  const QList<QWidget*> stops = stopsOf(built_.value(row));
  const int at = static_cast<int>(stops.indexOf(focus));
  if (at >= 0 && (next ? at + 1 < stops.size() : at > 0)) {
    stops[next ? at + 1 : at - 1]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  // Only the neighbouring row is tried. If it takes no focus, Tab leaves the list and Shift+Tab
  // lands on the list itself.
  const int target = row + (next ? 1 : -1);
  if (target >= 0 && target < count_ && focusRow(target, next)) return true;
  if (!next) {
    setFocus(Qt::BacktabFocusReason);  // the list itself, then what is above it
    return true;
  }
  return leave(next);
}

void MatchList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

// Cards are placed from the bar's value, so nothing is shifted by the given distances.
void MatchList::scrollContentsBy(int, int) { relayout(); }

bool MatchList::viewportEvent(QEvent* event) {
  // Qt posts this to the viewport when a card's size hint changes, so a card that grows is
  // measured again.
  if (event->type() == QEvent::LayoutRequest) relayout();
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace corvane
