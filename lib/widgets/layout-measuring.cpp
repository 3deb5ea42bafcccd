/*
 * Lays out a scrolling column of sections whose headers stack up at the top of the view as they
 * are reached. Each section's heading and body are attached to a named height record, and a
 * calculator sums these into content, padding and overflow. The view gives its widgets their
 * width, has the calculator read the heights, then sizes headers and bottom filler from the result
 * and places the headers. Layout requests, resizes and showing lead back into that pass, while
 * scrolling just places the headers again. Widths must be set before heights are read, since
 * wrapped text depends on them.
 */
#include "layout-measuring.h"

#include "utilities/app-log.h"
#include "widgets/page-parts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// A widget that was never shown is also "hidden" to Qt; the explicit-show-hide attribute tells it
// apart from one that code hid, so a new section can be measured before its first show.
bool explicitlyHidden(const QWidget* widget) {
  return widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
         !widget->sizePolicy().retainSizeWhenHidden();
}

}  // namespace

int naturalHeight(const QWidget* widget, int width) {
  if (!widget || explicitlyHidden(widget)) return 0;
  return naturalHeightWhenShown(widget, width);
}

int naturalHeightWhenShown(const QWidget* widget, int width) {
  if (!widget) return 0;
  int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
  // A widget without a layout or hint reports an invalid size hint of -1, hence the floor of 0
  // below. The upper bound is raised to the minimum because std::clamp is undefined when its
  // bounds cross: hint 30, minimum 40, maximum 20 gives 40.
  if (height < 0) height = widget->sizeHint().height();
  return std::clamp(std::max(height, 0), widget->minimumHeight(),
                    std::max(widget->minimumHeight(), widget->maximumHeight()));
}

// ---------------------------------------------------------------- NamedSectionHeight

void NamedSectionHeight::attach(QWidget* widget, Measure measure) {
  widget_ = widget;
  measure_ = measure;
}

// A fixed height wins even without a widget. Otherwise a laidOut record reads the height the
// widget has now, and others ask what it would need at its width, or at its hinted width before it
// has one. A missing widget or a failed measurement counts as 0, so a sum over sections can go on.
double NamedSectionHeight::height() const {
  if (fixedHeight) return *fixedHeight;
  const QWidget* widget = widget_.data();
  if (!widget) return 0;
  try {
    if (measure_ == Measure::laidOut) return explicitlyHidden(widget) ? 0 : widget->height();
    const int width = widget->width() > 0 ? widget->width() : widget->sizeHint().width();
    return naturalHeight(widget, width);
  } catch (const std::exception& e) {
    clog.exceptionError(name + " ----- Error getting height -----", e, StackTrace::current());
    return 0;
  }
}

std::optional<QSizeF> NamedSectionHeight::size() const {
  if (!widget_) return std::nullopt;
  return QSizeF(widget_->width(), height());
}

// ---------------------------------------------------------------- calculators

NamedSectionHeight& BodyHeightsCalculatorBase::section(const QString& name) {
  auto it = sections_.find(name);
  if (it == sections_.end()) {
    it = sections_.emplace(name, std::make_unique<NamedSectionHeight>(name)).first;
    order_ << name;
  }
  return *it->second;
}

double BodyHeightsCalculatorBase::fillerHeight() const {
  // The heights are compared as well as the padding, because content that exactly fills the body
  // leaves bottomPadding as an earlier calculation set it.
  if (!bottomPadding || sectionsHeight >= bodyDetailHeight) return 0;
  return std::max(0.0, *bottomPadding);
}

// With a body of 600, sections of 450 give padding 150, content height 600 and overflow 0;
// sections of 750 give no padding, content height 750 and overflow 150. Errors are logged here and
// passed on, so a caller need not log them again.
void BodyHeightsCalculatorBase::standardBodyHeight(const QStringList& contentSections) {
  try {
    safeAreaHeight = section(QStringLiteral("safeArea")).height();
    appBarHeight = section(QStringLiteral("appBar")).height();
    bodyHeight = section(QStringLiteral("body")).height();
    bodyDetailHeight = bodyHeight;
    double content = 0;
    for (const QString& name : contentSections) {
      content += section(name + QStringLiteral(".sectionHeader")).height();
      content += section(name).height();
    }
    sectionsHeight = content;
    contentHeight = content;
    if (content < bodyDetailHeight) {
      bottomPadding = bodyDetailHeight - content;
      contentHeight = bodyDetailHeight;
      overflowHeight = 0;
    } else if (content > bodyDetailHeight) {
      bottomPadding.reset();
      overflowHeight = content - bodyDetailHeight;
    } else {
      overflowHeight = 0;
    }
  } catch (const std::exception& e) {
    clog.exceptionError("Error calculating body height: " + errorText(e), e, StackTrace::current());
    throw;
  }
}

// ---------------------------------------------------------------- MultiItemView

MultiItemView::MultiItemView(std::shared_ptr<BodyHeightsCalculatorBase> heights, QString label,
                             MultiViewScrollType scrollType, QWidget* parent)
    : QScrollArea(parent),
      debugLabel(std::move(label)),
      viewType(bodyViewType(scrollType)),
      heights_(std::move(heights)) {
  setObjectName(debugLabel);
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  // Not a focus stop itself: its items take the focus, and it scrolls to the focused one.
  setFocusPolicy(Qt::NoFocus);
  themeScrollBars(this);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);

  content_ = new QWidget;
  content_->setObjectName(debugLabel + ".sections");
  content_->setAutoFillBackground(false);
  auto* column = columnLayoutOf(content_);
  // The filler marks the end of the sections: addSection() inserts in front of it, so it must stay
  // in the column.
  filler_ = new QWidget;
  filler_->setObjectName(QStringLiteral("body.padding"));
  filler_->setFixedHeight(0);
  filler_->setVisible(false);
  column->addWidget(filler_);
  column->addStretch(1);
  setWidget(content_);
  content_->installEventFilter(this);

  heights_->section(QStringLiteral("body")).attach(viewport(), NamedSectionHeight::Measure::laidOut);
  heights_->section(QStringLiteral("body.padding")).attach(filler_, NamedSectionHeight::Measure::laidOut);
}

MultiItemView::~MultiItemView() {
  // The content is deleted by the base classes after this body has run, so nothing its teardown
  // triggers may start another measurement.
  destroying_ = true;
  content_->removeEventFilter(this);
}

void MultiItemView::addSection(const QString& name, QWidget* body, SectionHeader* header, bool hasData,
                               bool showSection) {
  auto* column = static_cast<QVBoxLayout*>(content_->layout());
  const int at = column->indexOf(filler_);
  const bool shown = hasData && showSection;
  Section section{name, body, header, nullptr};
  // The header itself stays out of the layout so that it can float while pinned; the placeholder
  // keeps its room in the column and marks its natural position.
  if (header) {
    auto* placeholder = new QWidget;
    placeholder->setObjectName(name + QStringLiteral(".sectionHeader.room"));
    placeholder->setFixedHeight(shown && header->shown ? header->height() : 0);
    // Into the column first: shown without a parent it would open as a window of its own
    // (and take the activation, and so the keyboard, from the app's window).
    column->insertWidget(at, placeholder);
    placeholder->setVisible(shown && header->shown);
    section.placeholder = placeholder;
    header->setParent(content_);
    header->setVisible(shown && header->shown);
    heights_->section(name + QStringLiteral(".sectionHeader")).attach(header->heading());
  }
  if (body) {
    // The filler's index is looked up again because a placeholder has just moved it down by one.
    column->insertWidget(column->indexOf(filler_), body);
    body->setVisible(shown);
    heights_->section(name).attach(body);
  }
  sections_ << section;
  scheduleRemeasure();
}

// The list serves as a fingerprint for scheduleRemeasure(). Hidden headers are left out and hidden
// bodies count 0, so showing or hiding a section normally changes it too.
QList<int> MultiItemView::naturalHeights() const {
  QList<int> out;
  for (const Section& s : sections_) {
    if (s.header && s.header->isVisibleTo(content_) && s.header->heading())
      out << naturalHeight(s.header->heading(), content_->width());
    if (s.body) out << naturalHeight(s.body, s.body->width());
  }
  return out;
}

// A pass can cause resizes, and listeners to measured() may call back in here; such nested calls
// just ask for another round. Three rounds at most keep a layout that flips between two states
// from looping forever.
void MultiItemView::remeasure() {
  if (destroying_) return;
  if (measuring_) {
    again_ = true;
    return;
  }
  measuring_ = true;
  for (int round = 0; round < 3; ++round) {
    again_ = false;
    measureOnce();
    if (!again_) break;
  }
  measuring_ = false;
}

void MultiItemView::measureOnce() {
  QLayout* column = content_->layout();
  // Every section's widget gets its width at the view's present width first.
  column->setGeometry(content_->rect());
  const int width = content_->width();
  // Headers are not in the column's layout, so their width and inner layout are set by hand before
  // their headings are measured.
  for (const Section& s : sections_) {
    if (!s.header || !s.header->isVisibleTo(content_)) continue;
    s.header->resize(width, s.header->height());
    if (s.header->layout()) s.header->layout()->setGeometry(s.header->rect());
  }

  try {
    heights_->calculateBodyHeight();
  } catch (const std::exception&) {
    return;  // logged by the calculation; the last layout stays
  }

  for (const Section& s : sections_) {
    if (!s.header || !s.placeholder || !s.header->isVisibleTo(content_)) continue;
    s.header->setExtent(heights_->section(s.name + QStringLiteral(".sectionHeader")).height());
    // Copied from the header after setExtent(), so that the room in the column matches what covers
    // it.
    s.placeholder->setFixedHeight(s.header->height());
  }
  const int filler = static_cast<int>(std::lround(heights_->fillerHeight()));
  filler_->setFixedHeight(filler);
  filler_->setVisible(filler > 0);

  // Recorded before the scroll area reacts below: if a scroll bar then appears and narrows the
  // viewport, resizeEvent() sees a width other than this one and asks for another round.
  lastNatural_ = naturalHeights();
  lastWidth_ = viewport()->width();
  lastHeight_ = viewport()->height();

  // The scroll area takes the new content height now, then the column is laid out
  // and the headers are placed on it.
  column->activate();
  // Sent rather than posted, so the scroll area has updated its content size and scroll range
  // before the headers are placed.
  QEvent request(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(this, &request);
  column->setGeometry(content_->rect());
  placeHeaders();
  ++measureCount_;
  emit measured();
}

// Positions are in content coordinates. At scroll 100, take headers of height 40 at 0, 30 at 120,
// and one at 500: the first is pinned at 100, the second at 140 since 120 is above the stack's
// bottom of 140, and the third stays at 500.
QList<MultiItemView::Placement> MultiItemView::placements(int scroll) const {
  QList<Placement> out;
  // A header sits at its own place in the column until that place scrolls up to the
  // bottom of the headers pinned before it (the view's top for the first); from then it
  // is pinned right below them and stays while the sections after it scroll beneath.
  int stackBottom = scroll;
  for (const Section& s : sections_) {
    if (!s.header || !s.placeholder || !s.header->isVisibleTo(content_)) continue;
    const int top = s.placeholder->y();
    const bool pinned = top <= stackBottom;
    const int y = pinned ? stackBottom : top;
    out << Placement{s.header, y, pinned};
    stackBottom = y + s.header->height();
  }
  return out;
}

// Headers are children of the moving content, so a pinned one has to be shifted by the scrolled
// distance each time to seem still.
void MultiItemView::placeHeaders() {
  const int width = content_->width();
  for (const Placement& p : placements(verticalScrollBar()->value())) {
    p.header->setGeometry(0, p.y, width, p.header->height());
    p.header->raise();  // drawn above the sections that scroll beneath it
  }
}

QList<SectionHeader*> MultiItemView::pinnedHeaders() const {
  QList<SectionHeader*> out;
  for (const Placement& p : placements(verticalScrollBar()->value()))
    if (p.pinned) out << p.header;
  return out;
}

SectionHeader* MultiItemView::pinnedHeader() const {
  const QList<SectionHeader*> pinned = pinnedHeaders();
  return pinned.isEmpty() ? nullptr : pinned.last();
}

// Measured from the view's top: a stack ending at 170 with scroll 100 covers 70.
int MultiItemView::pinnedHeight(int scroll) const {
  int bottom = 0;
  for (const Placement& p : placements(scroll))
    if (p.pinned) bottom = p.y + p.header->height() - scroll;
  return bottom;
}

// With 70 of pinned headers, a control at 500 seen from scroll 480 would lie at 20, so the view
// goes back to 430. The top is checked last, so a control taller than the view shows its
// beginning. Setting the bar also places the headers again.
void MultiItemView::ensureVisibleBelowHeaders(QWidget* widget) {
  if (!widget || !content_->isAncestorOf(widget)) return;
  for (const Section& s : sections_)
    if (s.header && (s.header == widget || s.header->isAncestorOf(widget))) return;  // a header is always in view
  QScrollBar* bar = verticalScrollBar();
  const int top = widget->mapTo(content_, QPoint(0, 0)).y();
  const int bottom = top + widget->height();
  const int view = viewport()->height();
  int scroll = bar->value();
  // Below the bottom edge: up until its bottom shows.
  if (bottom - scroll > view) scroll = bottom - view;
  // Under the pinned headers (or above the view): down until its top clears them. Fewer
  // headers are pinned the higher the view is scrolled, so the top then clears them too.
  if (top - scroll < pinnedHeight(scroll)) scroll = top - pinnedHeight(scroll);
  scroll = std::clamp(scroll, bar->minimum(), bar->maximum());
  if (scroll != bar->value()) bar->setValue(scroll);
}

bool MultiItemView::focusNextPrevChild(bool next) {
  // Not QScrollArea's: it scrolls the control 50 in from the edge, which can leave it
  // under the pinned headers.
  if (!QWidget::focusNextPrevChild(next)) return false;
  ensureVisibleBelowHeaders(QApplication::focusWidget());
  return true;
}

// Bundles the requests of one event-loop turn into one check. Measuring itself raises layout
// requests, and the comparison ends that cycle once nothing differs. A section's fixedHeight is
// not compared, so a change to it alone does not lead to a new measurement here.
void MultiItemView::scheduleRemeasure() {
  if (scheduled_ || destroying_) return;
  scheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared first, so that requests raised while measuring can schedule a further check.
    scheduled_ = false;
    if (naturalHeights() != lastNatural_ || viewport()->width() != lastWidth_ || viewport()->height() != lastHeight_)
      remeasure();
    else
      placeHeaders();
  });
}

void MultiItemView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  if (viewport()->width() != lastWidth_ || viewport()->height() != lastHeight_) remeasure();
}

void MultiItemView::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  remeasure();
}

void MultiItemView::scrollContentsBy(int dx, int dy) {
  QScrollArea::scrollContentsBy(dx, dy);
  placeHeaders();
}

bool MultiItemView::eventFilter(QObject* watched, QEvent* event) {
  if (!destroying_ && watched == content_) {
    if (event->type() == QEvent::LayoutRequest)
      scheduleRemeasure();
    else if (event->type() == QEvent::Resize)
      placeHeaders();
  }
  // The base class must see the event too: QScrollArea watches its content's resizes there to
  // update the scroll bars.
  return QScrollArea::eventFilter(watched, event);
}

}  // namespace corvane
