/*
 * Breaks a text into at most a set number of lines and draws them itself. Size queries and
 * painting both go through shownLines(), which keeps the result for one width, so the height asked
 * for and the lines drawn agree. The text has no setter, which leaves width and font as the things
 * that can make those lines stale.
 */
#include "clamped-label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace corvane {

// A limit below 1 becomes 1. A style without a colour leaves color_ invalid, and painting then
// takes the palette's text colour.
ClampedLabel::ClampedLabel(QString text, int maxLines, const TextStyle& style, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent),
      text_(std::move(text)),
      maxLines_(std::max(1, maxLines)),
      color_(style.color.value_or(QColor())),
      alignment_(alignment) {
  setFont(style.font(font()));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleName(text_);
}

void ClampedLabel::setColor(const QColor& color) {
  color_ = color;
  update();
}

void ClampedLabel::setWidthHintCap(int cap) {
  widthHintCap_ = std::max(0, cap);
  updateGeometry();
}

namespace {

// The text with its line breaks ("\r\n", "\n", "\r") as line separators: a text
// layout breaks a line at a separator and at nothing else.
QString withLineSeparators(QString text) {
  // The pair goes first; replaced one by one, "\r\n" would become two separators and add an empty
  // line.
  text.replace(QStringLiteral("\r\n"), QString(QChar(QChar::LineSeparator)));
  text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
  text.replace(QLatin1Char('\r'), QChar(QChar::LineSeparator));
  return text;
}

}  // namespace

QStringList ClampedLabel::shownLines(int width) const {
  if (width != linesWidth_) {
    lines_ = layOutLines(width);
    linesWidth_ = width;
  }
  return lines_;
}

void ClampedLabel::changeEvent(QEvent* event) {
  // Without this reset, the same width would return lines broken for the old font.
  if (event->type() == QEvent::FontChange) linesWidth_ = -1;
  QWidget::changeEvent(event);
}

QStringList ClampedLabel::layOutLines(int width) const {
  QStringList lines;
  if (width <= 0 || text_.isEmpty()) return lines;
  const QString text = withLineSeparators(text_);
  const QFontMetrics metrics(font());
  QTextLayout layout(text, font());
  QTextOption option;
  // Breaks between words, and inside a word only when it is too long for a line.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (lines.size() == maxLines_ - 1) {
      // The last line that may be shown: the rest of its paragraph, cut to fit, with
      // "…" when text follows it.
      const QString rest = text.mid(line.textStart());
      const qsizetype paragraphEnd = rest.indexOf(QChar(QChar::LineSeparator));
      // Blank text after the break does not count as more: with one line, "Suite 4\nFloor 2" shows
      // "Suite 4…", but "Suite 4\n" shows "Suite 4".
      if (paragraphEnd >= 0 && !rest.mid(paragraphEnd + 1).trimmed().isEmpty()) {
        lines << metrics.elidedText(rest.left(paragraphEnd).simplified() + QChar(0x2026), Qt::ElideRight, width);
      } else {
        lines << metrics.elidedText(rest.simplified(), Qt::ElideRight, width);
      }
      break;
    }
    // Trimming removes the space or separator at which the line was broken.
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

int ClampedLabel::heightForWidth(int width) const {
  // An empty text or a width of 0 has no lines, yet one line's height is reserved.
  const int count = std::max<int>(1, static_cast<int>(shownLines(width).size()));
  return count * QFontMetrics(font()).lineSpacing();
}

QSize ClampedLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  int widest = 0;
  for (const QString& paragraph : withLineSeparators(text_).split(QChar(QChar::LineSeparator)))
    widest = std::max(widest, metrics.horizontalAdvance(paragraph));
  // A widest paragraph of 340 asks for min(342, 300) = 300 under the default cap, with the height
  // of the text wrapped at 300. A cap of 0 is measured at width 1, since width 0 would lay out
  // nothing.
  const int width = std::min(widest + 2, widthHintCap_);
  return QSize(width, heightForWidth(std::max(width, 1)));
}

QSize ClampedLabel::minimumSizeHint() const { return QSize(0, QFontMetrics(font()).lineSpacing()); }

void ClampedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font());
  painter.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
  const int lineHeight = QFontMetrics(font()).lineSpacing();
  int y = 0;
  for (const QString& line : shownLines(width())) {
    painter.drawText(QRect(0, y, width(), lineHeight), (alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                     line);
    y += lineHeight;
  }
}

}  // namespace corvane
