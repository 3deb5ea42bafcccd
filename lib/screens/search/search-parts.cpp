/*
 * Turns taps and activation keys on a label into one clicked signal, flows layout items into
 * lines, paints decorations and picks icon-font glyphs. Measuring and laying out share one
 * routine, place, so the height reported for a width matches the lines that setGeometry then
 * makes. iconGlyph measures with the same font and pixel size that glyphLabel draws with, so its
 * choice holds for the label.
 */
#include "search-parts.h"

#include "widgets/cards.h"
#include "widgets/icons.h"
#include "widgets/keyboard-access.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace corvane {

TappableText::TappableText(const QString& text, const TextStyle& style, const QString& objectName, bool focusable,
                           QWidget* parent)
    : QLabel(text, parent) {
  setObjectName(objectName);
  setTextFormat(Qt::PlainText);
  style.applyTo(this);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(focusable ? Qt::TabFocus : Qt::NoFocus);
  setAccessibleRole(this, QAccessible::Link);
}

void TappableText::mouseReleaseEvent(QMouseEvent* event) {
  if (isTapRelease(this, event)) {
    emit clicked();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void TappableText::keyPressEvent(QKeyEvent* event) {
  if (isActivationKey(event)) {
    // A held key repeats: the repeats are swallowed here, so holding it down gives one click.
    if (!event->isAutoRepeat()) emit clicked();
    return;
  }
  QLabel::keyPressEvent(event);
}

// ---------------------------------------------------------------- WrapLayout

WrapLayout::WrapLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and QLayout's destructor does not delete them. The loop ends when
// takeAt finds the list empty and returns null.
WrapLayout::~WrapLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrapLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* WrapLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

void WrapLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  place(rect, true);
}

// The hint is the size with everything on one line: with a spacing of 4, items of 50x20 and 30x24
// give 84x24.
QSize WrapLayout::sizeHint() const {
  int width = 0;
  int height = 0;
  for (QLayoutItem* item : items_) {
    const QSize hint = item->sizeHint();
    width += hint.width() + (width > 0 ? horizontalSpacing_ : 0);
    height = std::max(height, hint.height());
  }
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize WrapLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int WrapLayout::place(const QRect& rect, bool apply) const {
  const QMargins m = contentsMargins();
  const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
  int x = area.x();
  int y = area.y();
  int lineHeight = 0;
  // Items of one line share its baseline area: each is centred in the line's height.
  QList<std::pair<QLayoutItem*, QRect>> line;
  // An item can be centred once the tallest of its line is known, so boxes wait in `line` until
  // then. Beside a 24 high item, a 20 high one moves down by 2.
  const auto flush = [&] {
    if (apply) {
      for (auto& [item, box] : line) {
        box.moveTop(y + (lineHeight - box.height()) / 2);
        item->setGeometry(box);
      }
    }
    line.clear();
  };
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // right() is the last pixel inside, hence the + 1. In an area 100 wide with a spacing of 4, an
    // item of 36 after one of 60 ends at 100 and stays; one of 40 wraps. The first item of a line
    // stays even when it is too wide.
    if (x > area.x() && x + hint.width() > area.right() + 1) {
      // The flush reads y and lineHeight, so it must come before both change.
      flush();
      x = area.x();
      y += lineHeight + verticalSpacing_;
      lineHeight = 0;
    }
    line.append({item, QRect(QPoint(x, y), hint)});
    x += hint.width() + horizontalSpacing_;
    lineHeight = std::max(lineHeight, hint.height());
  }
  // The last line has had no wrap to flush it.
  flush();
  return y + lineHeight - rect.y() + m.bottom();
}

// ---------------------------------------------------------------- DecoratedBox

void DecoratedBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  decoration_.paint(painter, QRectF(rect()));
}

// ---------------------------------------------------------------- glyphs

QString iconGlyph(const QString& name, char32_t codePoint, int pixelSize) {
  const QFontMetrics metrics(Icons::font(pixelSize));
  // A name the font knows is drawn as one glyph about as wide as it is high.
  if (metrics.horizontalAdvance(name) <= pixelSize * 3 / 2) return name;
  // The name is no ligature here, so the code point is tried next; if the font lacks that too, the
  // name itself is returned.
  if (metrics.inFontUcs4(codePoint)) return QString::fromUcs4(&codePoint, 1);
  return name;
}

QLabel* glyphLabel(const QString& glyph, int pixelSize, const QColor& color, const QString& objectName) {
  auto* label = new QLabel;
  label->setObjectName(objectName);
  label->setTextFormat(Qt::PlainText);
  label->setFont(Icons::font(pixelSize));
  label->setText(glyph);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setFixedSize(pixelSize + 2, pixelSize + 2);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace corvane
