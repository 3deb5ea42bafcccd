/*
 * Turns a JSON object or array into a flat vector of lines that point into the document, then
 * draws only the lines that fall within the view. A line becomes coloured spans, the spans become
 * a cached text layout, and scrolling and painting take their heights from that cache. The scroll
 * position is a line number plus a pixel offset into that line, because the total height is
 * unknown until every row is laid out; the vertical bar therefore counts lines. A change of width
 * or of lines goes through relayout, which drops the cache before measuring again.
 */
#include "colored-json-viewer.h"

#include "utilities/app-config.h"
#include "widgets/page-parts.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace corvane {

namespace {

constexpr double kPadding = 8;               // left and right of the listing
constexpr double kMinTextWidth = 240;        // deep lines keep this much room; the view scrolls sideways
constexpr int kMaxCachedRows = 2000;         // laid-out rows kept before the cache starts afresh
constexpr qsizetype kLongRowLength = 8192;   // longer rows are laid out in segments
constexpr qsizetype kLongRowSegment = 4096;  // about this many characters a segment

// How much of a long key or text a row shows: the row is laid out and drawn whole, so
// its cost follows its length (a 4 MB value of line breaks would be millions of lines).
constexpr qsizetype kShownCharacters = 16384;  // UTF-16 units
constexpr int kShownLineBreaks = 256;

// The start of `text` that a row shows, at a character boundary, and how many
// characters (code points) are left out after it.
std::pair<QString, qsizetype> shownPart(const std::string& text) {
  // The scan steps from lead byte to lead byte, so the cut falls between characters. A four-byte
  // character counts as two units and may end one above the limit: 16,383 plus 2 gives 16,385.
  size_t end = 0;
  qsizetype units = 0;
  int breaks = 0;
  while (end < text.size() && units < kShownCharacters && breaks <= kShownLineBreaks) {
    const auto byte = static_cast<unsigned char>(text[end]);
    const size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    // With 256 line breaks taken, the 257th stops the scan before `end` moves, so it is counted
    // among the omitted characters.
    if (byte == '\n' && ++breaks > kShownLineBreaks) break;
    units += length == 4 ? 2 : 1;
    end = std::min(text.size(), end + length);
  }
  if (end >= text.size()) return {QString::fromStdString(text), 0};
  qsizetype omitted = 0;
  for (size_t i = end; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++omitted;
  return {QString::fromUtf8(text.data(), static_cast<qsizetype>(end)), omitted};
}

// The value text of a scalar other than a string; numbers keep the reader's form (a
// whole real keeps ".0").
QString scalarText(const Json& value) {
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

JsonViewerProperties JsonViewerProperties::defaultProperties() {
  const auto colors = AppConfig::colors();
  JsonViewerProperties p;
  p.backgroundColor = colors->jsonBackgroundColor;
  p.stringColor = colors->jsonStringColor;
  p.nullColor = colors->jsonNullColor;
  p.intColor = colors->jsonIntColor;
  p.boolColor = colors->jsonBoolColor;
  p.doubleColor = colors->jsonDoubleColor;
  p.curlyBracketColor = colors->jsonCurlyBracketColor;
  p.squareBracketColor = colors->jsonSquareBracketColor;
  p.keyColor = colors->jsonKeyColor;
  p.commaColor = colors->jsonCommaColor;
  p.colonColor = colors->jsonColonColor;
  p.textStyle.color = QColor(Qt::white);
  p.textStyle.fontSize = 12;
  p.textStyle.fontWeight = AppConfig::jsonViewerFontWeight;
  p.textStyle.fontFamilies = kCodeFontFamilies;
  p.indentLength = 4;
  return p;
}

// `json` is copied, not moved, into the delegated call: the listing argument reads it too, and the
// order in which arguments are evaluated is not fixed. A null pointer gives an empty listing here
// and makes the other constructor throw.
ColoredJsonViewer::ColoredJsonViewer(std::shared_ptr<const Json> json, JsonViewerProperties properties, QWidget* parent)
    : ColoredJsonViewer(json, json ? JsonListing::of(*json) : JsonListing(), std::move(properties), parent) {}

ColoredJsonViewer::ColoredJsonViewer(std::shared_ptr<const Json> json, JsonListing listing,
                                     JsonViewerProperties properties, QWidget* parent)
    : QAbstractScrollArea(parent),
      json_(std::move(json)),
      properties_(std::move(properties)),
      listing_(std::move(listing)) {
  if (!json_ || !(json_->is_object() || json_->is_array()))
    throw std::runtime_error("Not Correct type only List or Map allowed");
  setObjectName("ColoredJsonViewer");
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  QFont base = font();
  base.setStyleHint(QFont::Monospace);
  font_ = properties_.textStyle.font(base);
  fillWith(viewport(), properties_.backgroundColor);
  updateScrollBars();
}

ColoredJsonViewer::~ColoredJsonViewer() = default;

// On a 64-bit target the level takes 4 bytes, the kind and the two flags 3, padding 1 and the
// pointer 8. One more byte-sized field would still fit; anything larger stops the build here.
static_assert(sizeof(JsonKeyValueLine) == 16);

namespace {

// Walks a document without recursion and hands every line to `take`.
template <typename Take>
void walkLines(const Json& root, Take&& take) {
  using Kind = JsonKeyValueLine::Kind;
  // A container whose opening line is out and whose closing line is still owed. `hasComma` waits
  // here for the closing line, since an opening line takes no comma.
  struct Frame {
    const Json* container;
    const JsonKeyValueLine::Member* member;  // the member that holds the container, if any
    size_t index;
    std::uint32_t level;
    bool hasComma;
  };
  std::vector<Frame> stack;
  auto lineOf = [](const Json* value, const JsonKeyValueLine::Member* member, std::uint32_t level, Kind kind,
                   bool comma) {
    return member ? JsonKeyValueLine(member, level, kind, comma) : JsonKeyValueLine(value, level, kind, comma);
  };
  auto startContainer = [&](const Json* c, const JsonKeyValueLine::Member* member, std::uint32_t level, bool comma) {
    if (c->empty()) {
      take(lineOf(c, member, level, Kind::empty, comma));
      return;
    }
    take(lineOf(c, member, level, Kind::open, false));
    stack.push_back({c, member, 0, level, comma});
  };
  startContainer(&root, nullptr, 0, false);
  while (!stack.empty()) {
    Frame& top = stack.back();
    const size_t size = top.container->size();
    if (top.index >= size) {
      // The closing line shows no key.
      take(JsonKeyValueLine(top.container, top.level, Kind::close, top.hasComma));
      stack.pop_back();
      continue;
    }
    // The index moves on before the child is visited, so the frame resumes at the next child once
    // a nested container is popped. {"a":[1,2],"b":{}} gives seven lines: the opening brace at
    // level 0, "a" opening at 1, two numbers at 2, the closing bracket with its comma at 1, the
    // empty "b" at 1, and the closing brace at 0.
    const size_t i = top.index++;
    const bool comma = i + 1 < size;
    const std::uint32_t level = top.level + 1;
    const Json* child;
    const JsonKeyValueLine::Member* member = nullptr;
    if (top.container->is_object()) {
      // The address of the stored member goes into the line, so the document must neither change
      // nor be freed while the listing is in use.
      member = &top.container->template get_ref<const Json::object_t&>().begin()[static_cast<std::ptrdiff_t>(i)];
      child = &member->second;
    } else {
      child = &top.container->template get_ref<const Json::array_t&>()[i];
    }
    if (child->is_object() || child->is_array()) {
      startContainer(child, member, level, comma);  // may grow the stack: `top` is not used after this
    } else {
      take(lineOf(child, member, level, Kind::value, comma));
    }
  }
}

}  // namespace

JsonListing JsonListing::of(const Json& json) {
  JsonListing listing;
  if (!json.is_structured()) return listing;
  // The first walk only counts, so the vector is allocated once, without the spare room that
  // growth would leave.
  size_t count = 0;
  walkLines(json, [&](const JsonKeyValueLine&) { ++count; });
  listing.lines.reserve(count);
  walkLines(json, [&](const JsonKeyValueLine& line) {
    listing.maxLevel = std::max(listing.maxLevel, line.level);
    listing.lines.push_back(line);
  });
  return listing;
}

QList<ColoredJsonViewer::Span> ColoredJsonViewer::rowSpans(int index) const {
  const JsonKeyValueLine& line = this->line(index);
  const JsonViewerProperties& p = properties_;
  QList<Span> spans;
  // A quoted text; a long one is cut with a note of what is left out.
  auto addQuoted = [&](const std::string& text, const QColor& color) {
    auto [part, omitted] = shownPart(text);
    if (omitted == 0) {
      spans << Span{'"' + part + '"', color};
      return;
    }
    // The note follows in the comma colour and the closing quote comes last, so the row still
    // reads as one quoted text. The fixed locale groups digits the same way for every user, as in
    // 12,345.
    spans << Span{'"' + part, color}
          << Span{QString("\u2026 (%1 more characters)").arg(QLocale(QLocale::English).toString(omitted)), p.commaColor}
          << Span{"\"", color};
  };
  const bool object = line.value()->is_object();
  const QColor bracketColor = object ? p.curlyBracketColor : p.squareBracketColor;
  if (const std::string* key = line.key()) {
    addQuoted(*key, p.keyColor);
    spans << Span{" : ", p.colonColor};
  }
  switch (line.kind) {
    case JsonKeyValueLine::Kind::open:
      spans << Span{object ? "{" : "[", bracketColor};
      return spans;
    case JsonKeyValueLine::Kind::close:
      spans << Span{object ? "}" : "]", bracketColor};
      break;
    case JsonKeyValueLine::Kind::empty:
      spans << Span{object ? "{}" : "[]", bracketColor};
      break;
    case JsonKeyValueLine::Kind::value: {
      const Json& v = *line.value();
      QColor color = p.nullColor;
      if (v.is_string())
        color = p.stringColor;
      else if (v.is_number_integer())
        color = p.intColor;
      else if (v.is_number_float())
        color = p.doubleColor;
      else if (v.is_boolean())
        color = p.boolColor;
      if (v.is_string())
        addQuoted(v.get_ref<const std::string&>(), color);
      else
        spans << Span{scalarText(v), color};
      break;
    }
  }
  if (line.hasComma) spans << Span{",", p.commaColor};
  return spans;
}

QString ColoredJsonViewer::_spaces(int level) const {
  return QString(std::max(0, properties_.indentLength * level), QLatin1Char(' '));
}

double ColoredJsonViewer::indentPixels(std::uint32_t level) const {
  return QFontMetricsF(font_).horizontalAdvance(_spaces(static_cast<int>(level)));
}

double ColoredJsonViewer::textWidthFor(std::uint32_t level) const {
  // In a viewport of 600 with an indent of 100, a row wraps at 600 - 16 - 100 = 484 pixels. In one
  // of 300 the remaining 184 is raised to 240, and the excess is reached with the horizontal bar.
  return std::max(viewport()->width() - 2 * kPadding - indentPixels(level), kMinTextWidth);
}

const ColoredJsonViewer::Row& ColoredJsonViewer::row(int index) const {
  // The returned reference points into the cache, so it holds only until a later call inserts or
  // clears rows. Callers finish with one row, or copy its height, before asking for another.
  auto found = layouts_.find(index);
  if (found != layouts_.end()) return found.value();
  if (layouts_.size() >= kMaxCachedRows) layouts_.clear();

  const JsonKeyValueLine& l = line(index);
  QString text;
  QList<QTextLayout::FormatRange> formats;
  for (const Span& span : rowSpans(index)) {
    QTextLayout::FormatRange range;
    range.start = static_cast<int>(text.size());
    range.length = static_cast<int>(span.text.size());
    range.format.setForeground(span.color);
    formats << range;
    text += span.text;
  }
  const double width = textWidthFor(l.level);
  const QFontMetricsF metrics(font_);

  Row result;
  // Lays out text[from, to) as one segment below the segments so far.
  auto addSegment = [&](qsizetype from, qsizetype to) {
    QString segmentText = text.mid(from, to - from);
    // A line break inside a value starts a new line within the row.
    segmentText.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QList<QTextLayout::FormatRange> segmentFormats;
    for (const QTextLayout::FormatRange& f : formats) {
      const qsizetype start = std::max<qsizetype>(f.start, from);
      const qsizetype end = std::min<qsizetype>(f.start + f.length, to);
      if (start >= end) continue;
      QTextLayout::FormatRange clipped = f;
      clipped.start = static_cast<int>(start - from);
      clipped.length = static_cast<int>(end - start);
      segmentFormats << clipped;
    }
    auto layout = std::make_shared<QTextLayout>(segmentText, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setFormats(segmentFormats);
    layout->setCacheEnabled(true);
    double height = 0;
    layout->beginLayout();
    for (QTextLine textLine = layout->createLine(); textLine.isValid(); textLine = layout->createLine()) {
      textLine.setLineWidth(width);
      textLine.setPosition(QPointF(0, height));
      height += textLine.height();
    }
    layout->endLayout();
    if (height <= 0) height = metrics.height();
    result.segments.push_back({std::move(layout), result.height, height});
    result.height += height;
  };

  if (text.size() <= kLongRowLength) {
    addSegment(0, text.size());
  } else {
    // Segments a whole number of (monospace) lines long, so most cuts fall where the
    // text would wrap anyway.
    const qsizetype perLine = std::max<qsizetype>(1, static_cast<qsizetype>(width / metrics.horizontalAdvance('0')));
    const qsizetype chunk = perLine * std::max<qsizetype>(1, kLongRowSegment / perLine);
    qsizetype from = 0;
    while (from <= text.size()) {
      qsizetype paragraphEnd = text.indexOf(QLatin1Char('\n'), from);
      if (paragraphEnd < 0) paragraphEnd = text.size();
      // Two line breaks in a row leave an empty paragraph, which the loop below would skip. It
      // gets a segment of its own so that the blank line still takes up height.
      if (paragraphEnd == from) addSegment(from, from);
      for (qsizetype at = from; at < paragraphEnd; at += chunk) addSegment(at, std::min(paragraphEnd, at + chunk));
      from = paragraphEnd + 1;
    }
  }
  return layouts_.insert(index, std::move(result)).value();
}

void ColoredJsonViewer::releaseLines() {
  if (linesReleased_) return;
  linesReleased_ = true;
  layouts_.clear();
  // Swapping with a temporary frees the vector's memory, where clear() would keep its capacity.
  // maxLevel and the scroll position stay as they are.
  JsonListing().lines.swap(listing_.lines);
}

void ColoredJsonViewer::restoreLines(JsonListing listing) {
  listing_ = std::move(listing);
  // The flag must drop first, or relayout returns without measuring anything.
  linesReleased_ = false;
  relayout();
}

void ColoredJsonViewer::relayout() {
  if (linesReleased_) return;  // kept where it was until the lines are back
  // Row heights depend on the wrap width, so the old layouts must go before updateScrollBars
  // measures the last rows.
  layouts_.clear();
  updateScrollBars();
  viewport()->update();
}

void ColoredJsonViewer::updateScrollBars() {
  const double viewHeight = viewport()->height();
  // The furthest position: the last rows fill the view from the bottom up.
  maxTopLine_ = 0;
  maxTopOffset_ = 0;
  double filled = 0;
  // Only the rows that fill the last view are laid out. With a view of 100 and rows of 30, three
  // rows make 90 and a fourth 120, so the furthest top is the fourth row from the end, scrolled
  // out by 20. If all rows fit with room to spare, both limits stay 0.
  for (int i = lineCount() - 1; i >= 0; --i) {
    const double h = rowHeight(i);
    if (filled + h >= viewHeight) {
      maxTopLine_ = i;
      maxTopOffset_ = filled + h - viewHeight;
      break;
    }
    filled += h;
  }
  // Shrinking a range can change the bar's value and so call scrollContentsBy, which would take it
  // for a move by the user and drop topOffset_.
  syncingScrollBar_ = true;
  const double lineSpacing = QFontMetricsF(font_).height();
  verticalScrollBar()->setRange(0, maxTopLine_);
  verticalScrollBar()->setSingleStep(1);
  verticalScrollBar()->setPageStep(std::max(1, static_cast<int>(viewHeight / lineSpacing)));
  const double contentWidth = 2 * kPadding + indentPixels(listing_.maxLevel) + kMinTextWidth;
  horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(contentWidth - viewport()->width())));
  horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
  horizontalScrollBar()->setSingleStep(static_cast<int>(lineSpacing));
  syncingScrollBar_ = false;
  clampPosition();
}

void ColoredJsonViewer::clampPosition() {
  if (topLine_ < 0 || topOffset_ < 0) {
    topLine_ = std::max(0, topLine_);
    topOffset_ = std::max(0.0, topOffset_);
  }
  if (topLine_ > maxTopLine_ || (topLine_ == maxTopLine_ && topOffset_ > maxTopOffset_)) {
    topLine_ = maxTopLine_;
    topOffset_ = maxTopOffset_;
  }
  syncingScrollBar_ = true;
  verticalScrollBar()->setValue(topLine_);
  syncingScrollBar_ = false;
}

void ColoredJsonViewer::scrollToLine(int index) {
  // The inner bound keeps the range valid for an empty listing, where lineCount() - 1 is -1. A
  // line within the last page ends at the furthest position, not at the top.
  topLine_ = std::clamp(index, 0, std::max(0, lineCount() - 1));
  topOffset_ = 0;
  clampPosition();
  viewport()->update();
}

void ColoredJsonViewer::scrollByPixels(double dy) {
  if (linesReleased_) return;
  const int last = lineCount() - 1;
  topOffset_ += dy;
  while (topOffset_ < 0 && topLine_ > 0) {
    --topLine_;
    topOffset_ += rowHeight(topLine_);
  }
  // Stopping at maxTopLine_ avoids laying out rows past the furthest position, however large dy
  // is; clampPosition trims what is left of the offset.
  while (topLine_ < std::min(last, maxTopLine_) && topOffset_ >= rowHeight(topLine_)) {
    topOffset_ -= rowHeight(topLine_);
    ++topLine_;
  }
  clampPosition();
  viewport()->update();
}

void ColoredJsonViewer::scrollContentsBy(int, int) {
  if (syncingScrollBar_) return;
  // A sideways move leaves the value equal to topLine_, so the pixel offset survives. A vertical
  // one lands on the start of a line, as the bar counts lines.
  if (verticalScrollBar()->value() != topLine_) {
    topLine_ = verticalScrollBar()->value();
    topOffset_ = 0;
    clampPosition();
  }
  viewport()->update();
}

void ColoredJsonViewer::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), properties_.backgroundColor);
  const QRectF view = viewport()->rect();
  const double x0 = kPadding - horizontalScrollBar()->value();
  double y = -topOffset_;
  for (int i = topLine_; i < lineCount() && y < view.height(); ++i) {
    const Row& r = row(i);
    const double x = x0 + indentPixels(line(i).level);
    for (const Segment& segment : r.segments) {
      const QPointF at(x, y + segment.top);
      if (at.y() + segment.height > 0 && at.y() < view.height()) segment.layout->draw(&painter, at, {}, view);
    }
    y += r.height;
  }
}

void ColoredJsonViewer::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

void ColoredJsonViewer::wheelEvent(QWheelEvent* event) {
  const double lineSpacing = QFontMetricsF(font_).height();
  QPointF delta = event->pixelDelta();
  if (delta.isNull()) delta = QPointF(event->angleDelta()) / 120.0 * 3 * lineSpacing;
  if (event->modifiers() & Qt::ShiftModifier) delta = QPointF(delta.y(), delta.x());
  if (delta.y() != 0) scrollByPixels(-delta.y());
  if (delta.x() != 0) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - static_cast<int>(delta.x()));
  event->accept();
}

void ColoredJsonViewer::keyPressEvent(QKeyEvent* event) {
  const double lineSpacing = QFontMetricsF(font_).height();
  const double page = std::max(lineSpacing, viewport()->height() - lineSpacing);
  switch (event->key()) {
    case Qt::Key_Up:
      scrollByPixels(-lineSpacing);
      break;
    case Qt::Key_Down:
      scrollByPixels(lineSpacing);
      break;
    case Qt::Key_PageUp:
      scrollByPixels(-page);
      break;
    case Qt::Key_PageDown:
      scrollByPixels(page);
      break;
    case Qt::Key_Home:
      scrollToLine(0);
      break;
    case Qt::Key_End:
      // scrollToLine would stop at the start of the last row when that row is taller than the
      // view; setting the limits directly reaches its end.
      topLine_ = maxTopLine_;
      topOffset_ = maxTopOffset_;
      clampPosition();
      viewport()->update();
      break;
    case Qt::Key_Left:
      horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
      break;
    case Qt::Key_Right:
      horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  event->accept();
}

QSize ColoredJsonViewer::sizeHint() const { return QSize(480, 360); }

}  // namespace corvane
