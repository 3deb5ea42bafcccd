/*
 * Supplies the small widgets that screens are assembled from, and turns an exception thrown while
 * building their content into a visible error text. Content is built through guardedBuild or a
 * local try block of the same shape, so a std::exception is logged and a label stands in for the
 * failed part. ClampedLabel lays out, measures and draws text that needs an ellipsis after several
 * lines. Boxes and headings work out margins and sizes in their constructors and draw their
 * decoration in paintEvent. The section headers take their heading first and their extent second,
 * because the heading determines the least height.
 */
#include "common-widgets.h"

#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "widgets/lazy-column.h"
#include "widgets/page-parts.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScreen>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace corvane {

namespace {

// Each side is rounded on its own, so a margin of 0.4 becomes 0 and one of 1.4 becomes 1.
QMargins roundMargins(const QMarginsF& m) { return QMargins(px(m.left()), px(m.top()), px(m.right()), px(m.bottom())); }

}  // namespace

// ---------------------------------------------------------------- enumerations

QString toString(MultiItemViewType value) {
  // With two enumerators, whatever is not `column` is named `sliverList`; a third enumerator would
  // need its own case here.
  return QStringLiteral("MultiItemViewType.") +
         (value == MultiItemViewType::column ? QStringLiteral("column") : QStringLiteral("sliverList"));
}

// The enumeration has a single value, so the argument is not looked at.
QString toString(MultiViewScrollType) { return QStringLiteral("MultiViewScrollType.scrollBodySlivers"); }

QString toString(RenderDirection value) {
  return QStringLiteral("RenderDirection.") +
         (value == RenderDirection::horizontal ? QStringLiteral("horizontal") : QStringLiteral("vertical"));
}

// A widget without a parent is its own window, so for it this gives the widget's own width, which
// before it is shown may not be that of the screen. The later fallbacks therefore serve a null
// `widget`. The result is 0 when there is no screen either, so callers must not divide by it
// unchecked.
double windowWidthOf(const QWidget* widget) {
  if (widget && widget->window()) return widget->window()->width();
  if (QWidget* active = QApplication::activeWindow()) return active->width();
  if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry().width();
  return 0;
}

// ---------------------------------------------------------------- build failures

QWidget* renderErrorView(const QString& label, const QString& error) {
  auto* text = new QLabel("Render error for " + label + ", message " + error);
  text->setObjectName("RenderError");
  // Exception messages can contain markup characters; as plain text they are shown literally.
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  return text;
}

QWidget* renderErrorInPlace(const QString& label, const QString& error) {
  QWidget* view = renderErrorView(label, error);
  view->setContentsMargins(10, 10, 10, 10);
  // The rule has no selector, so it applies to this label and whatever is inside it.
  // QColor::name() gives "#rrggbb", which leaves out the alpha of the theme colour.
  view->setStyleSheet("color: " + AppConfig::colors()->textColor.name());
  return view;
}

// Runs `build` at once, before returning, so a lambda may capture the caller's locals by
// reference. Only exceptions derived from std::exception are caught; others pass through to the
// caller. A null result of `build` is handed on as it is.
QWidget* guardedBuild(const QString& component, const QString& debugLabel, const std::function<QWidget*()>& build) {
  try {
    return build();
  } catch (const std::exception& e) {
    clog.exceptionError("Error in " + component + ".build (" + debugLabel + "): " + errorText(e), e,
                        StackTrace::current());
    return renderErrorView(debugLabel, errorText(e));
  }
}

QLabel* plainText(const QString& text, const TextStyle& style, const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(parent);
  // The format is set before the text, so the label does not first examine the text for rich-text
  // tags.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  if (!objectName.isEmpty()) label->setObjectName(objectName);
  style.applyTo(label);
  return label;
}

// ---------------------------------------------------------------- ClampedLabel

ClampedLabel::ClampedLabel(QString text, int maxLines, const TextStyle& style, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent),
      text_(std::move(text)),
      maxLines_(std::max(1, maxLines)),
      color_(style.color.value_or(QColor())),
      alignment_(alignment) {
  // The style's font is derived from the widget's current font and set as the widget's own, so
  // measuring, layout and painting all read the same font().
  setFont(style.font(font()));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag a parent layout would not ask heightForWidth, and the label would not grow
  // when a narrower width wraps its text onto more lines.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleName(text_);
}

void ClampedLabel::setColor(const QColor& color) {
  // A colour does not affect the line breaks, so a repaint is enough and the cached lines stay
  // valid.
  color_ = color;
  update();
}

void ClampedLabel::setWidthHintCap(int cap) {
  // A negative cap counts as 0. The cap changes only the size hint, so the layout is told to ask
  // again, while the lines cached for the current width remain right.
  widthHintCap_ = std::max(0, cap);
  updateGeometry();
}

namespace {

// The text with its line breaks ("\r\n", "\n", "\r") as line separators: a text
// layout breaks a line at a separator and at nothing else.
QString withLineSeparators(QString text) {
  // The pair must go first. If "\n" and "\r" were replaced before it, "a\r\nb" would get two
  // separators and so an empty line between "a" and "b".
  text.replace(QStringLiteral("\r\n"), QString(QChar(QChar::LineSeparator)));
  text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
  text.replace(QLatin1Char('\r'), QChar(QChar::LineSeparator));
  return text;
}

}  // namespace

// Keeps the lines for one width only. The text and the line limit are fixed after construction, so
// width and font are the only inputs that can make the lines stale; the font is handled in
// changeEvent. Asking for another width, as sizeHint may do, replaces the cached lines.
QStringList ClampedLabel::shownLines(int width) const {
  if (width != linesWidth_) {
    lines_ = layOutLines(width);
    linesWidth_ = width;
  }
  return lines_;
}

void ClampedLabel::changeEvent(QEvent* event) {
  // -1 marks the cache as empty, so the next request for a real width lays the text out with the
  // new font.
  if (event->type() == QEvent::FontChange) linesWidth_ = -1;
  QWidget::changeEvent(event);
}

// Wraps the text one line at a time and stops at the line limit. With maxLines_ 3, the first two
// lines are copied as wrapped, and the third takes all that is left of its paragraph and is cut to
// the width. Text that ends sooner gives fewer lines; an empty text or a width of 0 or less gives
// none.
QStringList ClampedLabel::layOutLines(int width) const {
  QStringList lines;
  if (width <= 0 || text_.isEmpty()) return lines;
  const QString text = withLineSeparators(text_);
  const QFontMetrics metrics(font());
  QTextLayout layout(text, font());
  QTextOption option;
  // Breaks between words where possible, but inside a word that is wider than the line, so a long
  // unbroken string does not run past the edge.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // The line being laid out is the last one allowed once maxLines_ - 1 are stored. With
    // maxLines_ 1 this holds for the very first line.
    if (lines.size() == maxLines_ - 1) {
      // The last line that may be shown: the rest of its paragraph, cut to fit, with
      // "…" when text follows it.
      const QString rest = text.mid(line.textStart());
      const qsizetype paragraphEnd = rest.indexOf(QChar(QChar::LineSeparator));
      // Text after the paragraph counts only if it is not blank, so trailing line breaks do not
      // cause an ellipsis. With one line allowed, "Hello\nWorld" gives "Hello…" even where "Hello"
      // fits, while "Hello\n" gives "Hello".
      if (paragraphEnd >= 0 && !rest.mid(paragraphEnd + 1).trimmed().isEmpty()) {
        lines << metrics.elidedText(rest.left(paragraphEnd).simplified() + QChar(0x2026), Qt::ElideRight, width);
      } else {
        // simplified() also removes trailing separators, as they are white space; elidedText then
        // adds its own ellipsis if the remaining text is too wide.
        lines << metrics.elidedText(rest.simplified(), Qt::ElideRight, width);
      }
      break;
    }
    // Trimming drops the space at which the line was wrapped and the separator that ended it, so
    // neither shifts centred text.
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

int ClampedLabel::heightForWidth(int width) const {
  // Counts at least one line, so an empty label, or one asked about width 0, still has the height
  // of a line.
  const int count = std::max<int>(1, static_cast<int>(shownLines(width).size()));
  return count * QFontMetrics(font()).lineSpacing();
}

// Asks for the widest unwrapped paragraph plus 2 pixels, up to the cap, and for the height that
// width needs. With the default cap, a text 120 wide asks for 122, and one 500 wide asks for 300
// and the height of its wrapped lines.
QSize ClampedLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  int widest = 0;
  for (const QString& paragraph : withLineSeparators(text_).split(QChar(QChar::LineSeparator)))
    widest = std::max(widest, metrics.horizontalAdvance(paragraph));
  const int width = std::min(widest + 2, widthHintCap_);
  return QSize(width, heightForWidth(std::max(width, 1)));
}

// A minimum width of 0 lets a layout squeeze the label as far as it must; the text is then cut
// instead of widening the parent.
QSize ClampedLabel::minimumSizeHint() const { return QSize(0, QFontMetrics(font()).lineSpacing()); }

void ClampedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font());
  // A style without a colour leaves color_ invalid, and the palette's text colour is then looked
  // up at each paint, so it follows palette changes.
  painter.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
  const int lineHeight = QFontMetrics(font()).lineSpacing();
  int y = 0;
  for (const QString& line : shownLines(width())) {
    // Lines are placed lineSpacing() apart, the same step that heightForWidth multiplies by, so
    // the two must change together.
    painter.drawText(QRect(0, y, width(), lineHeight), (alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                     line);
    y += lineHeight;
  }
}

// ---------------------------------------------------------------- BorderContainer

BorderContainer::BorderContainer(QWidget* child, QString label, BorderContainerOptions opts, QWidget* parent)
    : QWidget(parent), debugLabel(std::move(label)), options(std::move(opts)), child_(child) {
  setObjectName(debugLabel);
  const QMarginsF margin = effectiveMargin();
  // The child's inset is the sum of margin, padding and border, rounded last. With a border of 1,
  // no margin and a padding of 8 it is 0.4 + 8 + 1 = 9.4, so 9 pixels.
  QMarginsF inner = margin + options.padding.value_or(QMarginsF());
  if (options.displayBorder) {
    const double w = options.borderWidth;
    inner += QMarginsF(w, w, w, w);
  }
  auto* layout = columnLayoutOf(this);
  layout->setContentsMargins(roundMargins(inner));
  if (child) layout->addWidget(child);

  const double marginH = margin.left() + margin.right();
  const double marginV = margin.top() + margin.bottom();
  // boxHeight() and boxWidth() exclude the margin, so it is added back for the widget. The sum is
  // rounded once, and a negative result is held at 0.
  if (const auto h = boxHeight()) setFixedHeight(std::max(0, px(*h + marginV)));
  if (const auto w = boxWidth()) setFixedWidth(std::max(0, px(*w + marginH)));
  // Comes after the fixed width and takes the larger value, so it does not lower a minimum already
  // set there. Rounding up keeps the box from ending a fraction below the requested minimum.
  if (options.minWidth) setMinimumWidth(std::max(minimumWidth(), px(std::ceil(*options.minWidth + marginH))));
  // An infinite maximum means no limit; it is skipped because it cannot be rounded to an integer.
  if (options.maxWidth && std::isfinite(*options.maxWidth))
    setMaximumWidth(std::max(0, px(*options.maxWidth + marginH)));
  if (options.maxHeight && std::isfinite(*options.maxHeight))
    setMaximumHeight(std::max(0, px(*options.maxHeight + marginV)));
}

// The child is built before the box. If it fails, the error label becomes the child, so the box
// keeps its background, border and size around the message.
BorderContainer* BorderContainer::build(const QString& debugLabel, const std::function<QWidget*()>& buildChild,
                                        BorderContainerOptions options, QWidget* parent) {
  QWidget* child = guardedBuild(QStringLiteral("BorderContainer"), debugLabel, buildChild);
  return new BorderContainer(child, debugLabel, std::move(options), parent);
}

std::optional<BoxDecoration> BorderContainer::decoration() const {
  const QColor background = options.backgroundColor.value_or(QColor(Qt::transparent));
  // With nothing to draw, no decoration is returned and paintEvent leaves early. A border is
  // enough to need one, even over a transparent background.
  if (!options.displayBorder && background.alpha() == 0) return std::nullopt;
  BoxDecoration d;
  d.color = background;
  d.borderRadius = options.borderRadius.value_or(0);
  if (options.displayBorder) d.setBorder(BorderSide{options.borderColor, options.borderWidth});
  return d;
}

QMarginsF BorderContainer::effectiveMargin() const {
  if (options.margin) return *options.margin;
  return options.displayBorder ? QMarginsF(0.4, 0.4, 0.4, 0.4) : QMarginsF();
}

// A border with no margin given still loses the default 0.4 twice: a height of 40 gives 39.2 here,
// and the constructor adds 0.8 back to reach 40.
std::optional<double> BorderContainer::boxHeight() const {
  if (!options.height) return std::nullopt;
  if (!options.displayBorder) return *options.height;
  const QMarginsF m = effectiveMargin();
  return *options.height - (m.top() + m.bottom());
}

// Unlike the height, the width loses the border twice and ignores the default margin. With width
// 100, border 1 and a given margin of 5 on each side it is 100 - 2 - 10 = 88, and the widget
// becomes 98 wide; without a border it stays 100 and the widget becomes 110.
std::optional<double> BorderContainer::boxWidth() const {
  if (!options.width) return std::nullopt;
  if (!options.displayBorder) return *options.width;
  double w = *options.width - 2 * options.borderWidth;
  if (options.margin) w -= options.margin->left() + options.margin->right();
  return w;
}

void BorderContainer::paintEvent(QPaintEvent*) {
  const auto d = decoration();
  if (!d) return;
  QPainter painter(this);
  // Uses the unrounded margin, so a bordered box is drawn 0.4 in from the widget's edge although
  // the layout rounded its own inset.
  d->paint(painter, QRectF(rect()).marginsRemoved(effectiveMargin()));
}

// ---------------------------------------------------------------- SectionHeading

TextStyle SectionHeading::sectionHeadingStyle(const QColor& color, double fontSize) {
  return TextStyle{.color = color, .fontSize = fontSize, .fontWeight = 700};
}

SectionHeading::SectionHeading(QString label, QString headingText, SectionHeadingOptions options, QWidget* parent)
    : QWidget(parent), debugLabel(std::move(label)), text(std::move(headingText)), decoration_(options.decoration) {
  // Checks the member, since the `headingText` parameter has already been moved from. With a child
  // given, an empty text is allowed.
  if (text.isEmpty() && !options.child) throw std::invalid_argument("SectionHeading requires either text or child");
  setObjectName("SectionHeading");
  setAccessibleName(!options.semanticLabel.isEmpty() ? options.semanticLabel : text);
  auto* layout = new QHBoxLayout(this);
  const int side = px(options.padding);
  // Half the padding is rounded separately: a padding of 2 gives 2 at the sides and 1 above and
  // below, and 3 gives 3 and 2.
  const int half = px(options.padding / 2);
  layout->setContentsMargins(side, half, side, half);
  layout->setSpacing(0);
  if (options.child) {
    content_ = options.child;
  } else {
    const auto colors = AppConfig::colors();
    TextStyle style = sectionHeadingStyle(colors->sectionHeadingTextColor, options.fontSize);
    // A label style can cut only a single line, so an ellipsis after several lines needs
    // ClampedLabel; the remaining combinations use an ordinary label.
    if (options.maxLines > 1 && options.overflow == TextOverflow::ellipsis) {
      content_ = new ClampedLabel(text, options.maxLines, style);
    } else {
      style.ellipsis = options.maxLines == 1 && options.overflow == TextOverflow::ellipsis;
      QLabel* label = plainText(text, style, "SectionHeading.text");
      label->setWordWrap(options.maxLines > 1);
      // Ignoring the label's width hint lets the layout make it narrower than its text, which is
      // then clipped; otherwise a long heading would force its parent wider.
      if (options.maxLines == 1 && options.overflow == TextOverflow::clip)
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      content_ = label;
    }
  }
  layout->addWidget(content_, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

void SectionHeading::paintEvent(QPaintEvent*) {
  if (!decoration_) return;
  QPainter painter(this);
  decoration_->paint(painter, QRectF(rect()));
}

// ---------------------------------------------------------------- SliverSubHeader

SliverSubHeader::SliverSubHeader(QString label, QWidget* parent) : QWidget(parent), debugLabel(std::move(label)) {
  setObjectName("SliverSubHeader");
  fillWith(this, AppConfig::colors()->sectionHeadingBackgroundColor);
  columnLayoutOf(this);
}

// Delegates to the protected constructor, which prepares the background and layout, and then adds
// the heading. setHeading must precede setExtent, because the minimum height is read from the
// heading.
SliverSubHeader::SliverSubHeader(QString label, std::optional<BoxDecoration> decoration, QString text, double height,
                                 SliverSubHeaderOptions options, QWidget* parent)
    : SliverSubHeader(std::move(label), parent) {
  if (text.isEmpty() && !options.child) throw std::invalid_argument("SliverSubHeader requires either text or child");
  setHeading(new SectionHeading(debugLabel, text,
                                {.child = options.child,
                                 .decoration = std::move(decoration),
                                 .padding = options.headingPadding,
                                 .semanticLabel = options.semanticLabel}));
  setExtent(height);
}

// Needs a non-null heading, and adding it to the layout makes this widget its owner. The
// accessible name is copied once, so a later change of the heading's name is not followed.
void SliverSubHeader::setHeading(QWidget* heading) {
  heading_ = heading;
  layout()->addWidget(heading);
  setAccessibleName(heading->accessibleName());
}

double SliverSubHeader::minimumExtent() const {
  // Without a heading, as in a section header that is not shown, the least extent is 1.
  if (!heading_) return 1;
  return std::max(1, heading_->minimumSizeHint().height());
}

void SliverSubHeader::setExtent(double height) {
  // extent_ keeps the fraction while the widget is rounded up: with a smaller minimum, 30.2 is
  // stored as 30.2 and the widget is 31 high, so the heading does not lose its last row of pixels.
  extent_ = std::max(height, minimumExtent());
  setFixedHeight(static_cast<int>(std::ceil(extent_)));
}

// ---------------------------------------------------------------- SectionHeader

SectionHeader::SectionHeader(QString label, bool hasData, bool showSection, double height, SectionHeaderOptions options,
                             QWidget* parent)
    : SliverSubHeader(std::move(label), parent), shown(hasData && showSection) {
  // Tested before `shown`, so even a header that will stay hidden must be given a text or a child.
  if (options.labelText.isEmpty() && !options.child)
    throw std::invalid_argument("SectionHeader requires either text or child");
  setObjectName("SectionHeader");
  if (!shown) {
    // An explicit hide keeps the widget hidden when its parent is shown. Returning here leaves
    // heading() null and extent() 0, which callers must allow for.
    setVisible(false);
    return;
  }
  QWidget* heading = nullptr;
  try {
    heading = new SectionHeading(debugLabel, options.labelText,
                                 {.child = options.child,
                                  .decoration = AppConfig::colors()->sectionHeadingDecoration(),
                                  .overflow = TextOverflow::ellipsis,
                                  .padding = 0,
                                  .semanticLabel = options.semanticLabel});
  } catch (const std::exception& e) {
    clog.error("Error building SectionHeader: " + errorText(e));
    clog.exceptionError("Error in SectionHeader.build (" + debugLabel + "): " + errorText(e), e, StackTrace::current());
    // The error label takes the heading's place and passes through setHeading and setExtent like a
    // real one, so the header keeps a usable height.
    heading = renderErrorView(debugLabel, errorText(e));
  }
  setHeading(heading);
  setExtent(height);
}

// ---------------------------------------------------------------- HeaderWidget

HeaderWidget::HeaderWidget(QString label, QWidget* leadingWidget, QMarginsF leadingWidgetMargin, QWidget* parent)
    : QWidget(parent), labelText(std::move(label)) {
  setObjectName("HeaderWidget");
  setAccessibleName(labelText);
  setFixedHeight(30);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* layout = columnLayoutOf(this);
  // The guard runs the lambda before the constructor goes on, so the reference captures are valid
  // and leadingWidth_ is set by the time a size hint is asked for.
  layout->addWidget(guardedBuild("HeaderWidget", debugLabel(), [&]() -> QWidget* {
    const auto colors = AppConfig::colors();
    auto* row = new QWidget;
    auto* h = rowLayoutOf(row);
    if (leadingWidget) {
      auto* box = new QWidget;
      // The box holds the 16 by 16 component plus its margin: 4 on every side makes it 24 by 24.
      box->setFixedSize(16 + px(leadingWidgetMargin.left() + leadingWidgetMargin.right()),
                        16 + px(leadingWidgetMargin.top() + leadingWidgetMargin.bottom()));
      auto* inner = columnLayoutOf(box);
      inner->setContentsMargins(roundMargins(leadingWidgetMargin));
      leadingWidget->setFixedSize(16, 16);
      inner->addWidget(leadingWidget);
      h->addWidget(box, 0, Qt::AlignVCenter);
      // Remembered for sizeHint; it stays 0 without a leading component.
      leadingWidth_ = box->width();
    }
    TextStyle style = SectionHeading::sectionHeadingStyle(colors->textColor, 14);
    style.ellipsis = true;
    h->addWidget(plainText(labelText, style, "HeaderWidget.label"), 1, Qt::AlignVCenter);
    return row;
  }));
}

QSize HeaderWidget::sizeHint() const {
  QSize hint = QWidget::sizeHint();
  // The label cuts itself to its room, so its own size hint says nothing of its text.
  if (auto* label = findChild<QLabel*>("HeaderWidget.label")) {
    // The full text is measured with the label's own font, plus its margin on both sides and 2
    // pixels to spare. A leading box of 24, a text of 90 and no label margin ask for at least 24 +
    // 90 + 2 = 116.
    const int text = label->fontMetrics().horizontalAdvance(labelText) + 2 * label->margin() + 2;
    hint.setWidth(std::max(hint.width(), leadingWidth_ + text));
  }
  return hint;
}

void HeaderWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  AppConfig::colors()->sectionHeadingDecoration().paint(painter, QRectF(rect()));
}

BoxNoOp::BoxNoOp(QWidget* parent) : QWidget(parent) {
  setObjectName("BoxNoOp");
  setFixedSize(0, 0);
}

// ---------------------------------------------------------------- plain lists

ListViewColumn::ListViewColumn(const QList<QWidget*>& children, bool list, QWidget* parent)
    : QWidget(parent), listView(list) {
  setObjectName("ListViewColumn");
  auto* outer = columnLayoutOf(this);
  QWidget* built = nullptr;
  try {
    auto* items = new QWidget;
    auto* layout = columnLayoutOf(items);
    // Keeps the items together at the top when the area is higher than they need, instead of
    // spreading them over it.
    layout->setAlignment(Qt::AlignTop);
    for (QWidget* child : children) {
      // Null children are skipped, and left alignment keeps each child at its own preferred width
      // where there is room, not stretched across the column.
      if (child) layout->addWidget(child, 0, Qt::AlignLeft);
    }
    if (listView) {
      QScrollArea* scroll = pageScrollArea("ListViewColumn.list");
      scroll->setWidget(items);
      built = scroll;
    } else {
      built = items;
    }
  } catch (const std::exception& e) {
    clog.exceptionError("Error in ListViewColumn.build: " + errorText(e), e, StackTrace::current());
    built = renderErrorView("ListViewColumn", errorText(e));
  }
  outer->addWidget(built);
}

MultiItemViewBuilder::MultiItemViewBuilder(QString label, int itemCount, std::function<QWidget*(int)> itemBuilder,
                                           MultiItemViewType type, QWidget* parent)
    : QWidget(parent), debugLabel(std::move(label)), viewType(type) {
  setObjectName(debugLabel);
  auto* outer = columnLayoutOf(this);
  outer->addWidget(guardedBuild("MultiItemViewBuilder", debugLabel, [&]() -> QWidget* {
    if (viewType == MultiItemViewType::sliverList) {
      // Built later, item by item: each build keeps the guard's convention.
      auto build = [builder = std::move(itemBuilder), label = debugLabel](int i) -> QWidget* {
        try {
          return builder(i);
        } catch (const std::exception& e) {
          clog.exceptionError("Error in MultiItemViewBuilder.build (" + label + "): " + errorText(e), e,
                              StackTrace::current());
          return renderErrorView(label, errorText(e));
        }
      };
      // The count is handed over without building an item here; the callback holds its own copies
      // of the builder and the label because it is called after this constructor has returned,
      // when the outer guard no longer applies.
      return new LazyColumn(itemCount, std::move(build));
    }
    auto* items = new QWidget;
    auto* layout = columnLayoutOf(items);
    // Items are built in index order within the outer guard. A null item is skipped and leaves no
    // gap, and a count of 0 or less gives an empty column.
    for (int i = 0; i < itemCount; ++i) {
      if (QWidget* item = itemBuilder(i)) layout->addWidget(item);
    }
    return items;
  }));
}

}  // namespace corvane
