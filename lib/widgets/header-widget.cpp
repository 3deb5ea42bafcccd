/*
 * Lays out a fixed-height heading row inside a guarded build and paints the section decoration
 * behind it. The constructor records the width of the leading box, which sizeHint() later adds to
 * the measured label text to ask for the row's full natural width.
 */
#include "header-widget.h"

#include "utilities/app-config.h"
#include "utilities/text-styles.h"
#include "widgets/guarded-build.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"
#include "widgets/section-headings.h"
#include "widgets/view-layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

HeaderWidget::HeaderWidget(QString label, QWidget* leadingWidget, QMarginsF leadingWidgetMargin, QWidget* parent)
    : QWidget(parent), labelText(std::move(label)) {
  setObjectName("HeaderWidget");
  setAccessibleName(labelText);
  setFixedHeight(30);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* layout = columnLayoutOf(this);
  // Capturing by reference works because guardedBuild runs the function before it returns, while
  // the constructor's arguments still exist.
  layout->addWidget(guardedBuild("HeaderWidget", debugLabel(), [&]() -> QWidget* {
    const auto colors = AppConfig::colors();
    auto* row = new QWidget;
    auto* h = rowLayoutOf(row);
    if (leadingWidget) {
      auto* box = new QWidget;
      box->setFixedSize(16 + px(leadingWidgetMargin.left() + leadingWidgetMargin.right()),
                        16 + px(leadingWidgetMargin.top() + leadingWidgetMargin.bottom()));
      auto* inner = columnLayoutOf(box);
      inner->setContentsMargins(roundMargins(leadingWidgetMargin));
      leadingWidget->setFixedSize(16, 16);
      inner->addWidget(leadingWidget);
      h->addWidget(box, 0, Qt::AlignVCenter);
      // Stays 0 when there is no leading widget, so sizeHint() then counts the text alone.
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
    // For text 100 wide, a label margin of 0 and a leading box of 24, the hint is at least 24 +
    // 100 + 2 = 126.
    const int text = label->fontMetrics().horizontalAdvance(labelText) + 2 * label->margin() + 2;
    hint.setWidth(std::max(hint.width(), leadingWidth_ + text));
  }
  return hint;
}

void HeaderWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  AppConfig::colors()->sectionHeadingDecoration().paint(painter, QRectF(rect()));
}

}  // namespace corvane
