/*
 * Builds section headings and the fixed-height bars that hold them. SectionHeading shows a given
 * child or makes a label suited to its line limit and overflow, and paints an optional decoration
 * behind it. SliverSubHeader wraps a heading and takes its accessible name, with a height that
 * never goes below what the heading needs. SectionHeader adds a condition for being shown and puts
 * an error view in place of a heading that fails to build. In both bars the heading is set before
 * the extent, because the extent is measured from it.
 */
#include "section-headings.h"

#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "widgets/clamped-label.h"
#include "widgets/guarded-build.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"
#include "widgets/view-layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace corvane {

// ---------------------------------------------------------------- SectionHeading

TextStyle SectionHeading::sectionHeadingStyle(const QColor& color, double fontSize) {
  return TextStyle{.color = color, .fontSize = fontSize, .fontWeight = 700};
}

SectionHeading::SectionHeading(QString label, QString headingText, SectionHeadingOptions options, QWidget* parent)
    : QWidget(parent), debugLabel(std::move(label)), text(std::move(headingText)), decoration_(options.decoration) {
  if (text.isEmpty() && !options.child) throw std::invalid_argument("SectionHeading requires either text or child");
  setObjectName("SectionHeading");
  // The text serves as the spoken name even when a child is shown in its place; a semantic label
  // goes before both.
  setAccessibleName(!options.semanticLabel.isEmpty() ? options.semanticLabel : text);
  auto* layout = new QHBoxLayout(this);
  const int side = px(options.padding);
  const int half = px(options.padding / 2);
  layout->setContentsMargins(side, half, side, half);
  layout->setSpacing(0);
  // The child wins over the text; the layout makes it a child of this widget, which then owns it.
  if (options.child) {
    content_ = options.child;
  } else {
    const auto colors = AppConfig::colors();
    TextStyle style = sectionHeadingStyle(colors->sectionHeadingTextColor, options.fontSize);
    // Three lines with ellipsis need the clamped label; one line with ellipsis uses a plain label
    // whose style cuts the text. Other cases get a plain label that wraps when more than one line
    // is allowed.
    if (options.maxLines > 1 && options.overflow == TextOverflow::ellipsis) {
      content_ = new ClampedLabel(text, options.maxLines, style);
    } else {
      style.ellipsis = options.maxLines == 1 && options.overflow == TextOverflow::ellipsis;
      QLabel* label = plainText(text, style, "SectionHeading.text");
      label->setWordWrap(options.maxLines > 1);
      // With its width hint ignored the label can become narrower than its text, which is then cut
      // off instead of forcing the heading wider.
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

SliverSubHeader::SliverSubHeader(QString label, std::optional<BoxDecoration> decoration, QString text, double height,
                                 SliverSubHeaderOptions options, QWidget* parent)
    : SliverSubHeader(std::move(label), parent) {
  // Checked here first, so that the error names this class and not the SectionHeading made below.
  if (text.isEmpty() && !options.child) throw std::invalid_argument("SliverSubHeader requires either text or child");
  setHeading(new SectionHeading(debugLabel, text,
                                {.child = options.child,
                                 .decoration = std::move(decoration),
                                 .padding = options.headingPadding,
                                 .semanticLabel = options.semanticLabel}));
  setExtent(height);
}

// Call it once for each header: it adds to the layout and takes nothing out. The layout's widget
// becomes the heading's owner.
void SliverSubHeader::setHeading(QWidget* heading) {
  heading_ = heading;
  layout()->addWidget(heading);
  setAccessibleName(heading->accessibleName());
}

double SliverSubHeader::minimumExtent() const {
  // Without a heading the least height is 1; the same floor covers a size hint of 0 or the -1 Qt
  // uses for no hint.
  if (!heading_) return 1;
  return std::max(1, heading_->minimumSizeHint().height());
}

void SliverSubHeader::setExtent(double height) {
  // With a heading that needs 52, a height of 40 gives 52, while 60.5 stays 60.5 and the widget is
  // fixed at 61, rounded up so that nothing is cut.
  extent_ = std::max(height, minimumExtent());
  setFixedHeight(static_cast<int>(std::ceil(extent_)));
}

// ---------------------------------------------------------------- SectionHeader

SectionHeader::SectionHeader(QString label, bool hasData, bool showSection, double height, SectionHeaderOptions options,
                             QWidget* parent)
    : SliverSubHeader(std::move(label), parent), shown(hasData && showSection) {
  // Comes before the test of `shown`, so a header that will be hidden must have a text or child
  // too.
  if (options.labelText.isEmpty() && !options.child)
    throw std::invalid_argument("SectionHeader requires either text or child");
  setObjectName("SectionHeader");
  if (!shown) {
    // Hidden explicitly, so it stays hidden when its parent is shown. No heading is made, and
    // minimumExtent() then answers 1.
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
    // The error view takes the heading's place and goes through the same two calls below, so the
    // header grows if the view needs more than `height`.
    heading = renderErrorView(debugLabel, errorText(e));
  }
  setHeading(heading);
  setExtent(height);
}

}  // namespace corvane
