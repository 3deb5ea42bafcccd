/*
 * Builds a tappable card with a pin and the address lines, and opens the directions link when it
 * is tapped. The constructor takes its text from lines(), which picks between the multi-line parts
 * and a single line, and connects the card's click to openDirections(). If building throws, the
 * error is logged and its text stands in place of the card.
 */
#include "clickable-address.h"

#include "platform/link-launcher.h"
#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "widgets/border-container.h"
#include "widgets/cards.h"
#include "widgets/icons.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

ClickableAddress::ClickableAddress(Address a, ClickableAddressOptions o, QString label, QWidget* parent)
    : QWidget(parent), address(std::move(a)), options(o), semanticLabel(std::move(label)) {
  setObjectName("ClickableAddress");
  setAccessibleName(semanticLabel);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QWidget* built = nullptr;
  try {
    const auto colors = AppConfig::colors();
    auto* tap = new DashboardCard;
    tap->setObjectName("ClickableAddress.tap");
    // Transparent is still a valid colour, so the card can tint itself while pressed; an invalid
    // one would show nothing.
    tap->setCardStyle(QColor(Qt::transparent), QColor(), 4);
    // Must come before setTappable(), which would otherwise announce the card as a button.
    setAccessibleRole(tap, QAccessible::Link);
    tap->setTappable(true);
    tap->setAccessibleName(semanticLabel);
    auto* row = rowLayoutOf(tap);
    // Together with the stretch added after the text, this centres pin and text as one group.
    if (options.crossAxisAlignment == CrossAxisAlignment::center) row->addStretch(1);

    auto* pin = new QWidget;
    auto* pinBox = new QVBoxLayout(pin);
    pinBox->setContentsMargins(0, 2, 5, 0);
    pinBox->addWidget(Icons::label("location_on", 20, colors->linkColor));
    row->addWidget(pin, 0, Qt::AlignTop);

    const AddressStyle style(TextTheme::standard(), options.multiLine ? options.lineSpacing : std::nullopt);
    auto* text = new QWidget;
    text->setObjectName("ClickableAddress.text");
    auto* column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    const Qt::Alignment align =
        options.crossAxisAlignment == CrossAxisAlignment::center ? Qt::AlignHCenter : Qt::AlignLeft;
    int spacing = 0;
    int widest = 0;
    for (const QString& line : lines()) {
      QLabel* label = plainText(line, style, "ClickableAddress.line");
      label->setWordWrap(true);
      label->setAlignment(align | Qt::AlignTop);
      // Turns the line-height factor into a gap between labels: size 16 at factor 1.5 makes a line
      // box of 24, and a font 19 high leaves 5. A font taller than the box gives 0. Lines wrapped
      // within one label do not get this gap.
      if (style.height && spacing == 0) {
        const double lineBox = *style.fontSize * *style.height;
        spacing = std::max(0, static_cast<int>(std::lround(lineBox - QFontMetricsF(label->font()).height())));
      }
      widest = std::max(widest, QFontMetrics(label->font()).horizontalAdvance(line));
      column->addWidget(label);
    }
    column->setSpacing(spacing);
    // Text 150 wide gets a minimum of 152; longer text stops at 200, so it can still wrap in a
    // narrow window.
    if (options.crossAxisAlignment == CrossAxisAlignment::center) {
      // Centred text keeps its natural width (as far as there is room).
      text->setMinimumWidth(std::min(widest + 2, 200));
      row->addWidget(text, 0, Qt::AlignTop);
      row->addStretch(1);
    } else {
      row->addWidget(text, 1, Qt::AlignTop);
    }
    // The returned task is not awaited; it starts at once and runs on by itself.
    connect(tap, &DashboardCard::clicked, this, [this] { openDirections(); });
    built = new BorderContainer(tap, "ClickableAddress", {.padding = QMarginsF(0, options.padding, 0, 0)});
  } catch (const std::exception& e) {
    clog.exceptionError("ClickableAddress error: " + errorText(e), e, StackTrace::current());
    built = plainText(errorText(e), {}, "ClickableAddress.error");
  }
  outer->addWidget(built);
}

QStringList ClickableAddress::lines() const {
  // The address parts on lines, without the lines that hold no text.
  QStringList parts;
  for (const QString& line : address.toStringMultiline(options.multiLine && options.includeLocationName).split('\n')) {
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty()) parts << trimmed;
  }
  // The single line prefers the address's own text with its whitespace collapsed. Without one,
  // parts such as "12 Main St" and "Austin" become "12 Main St, Austin". No text at all gives an
  // empty list rather than one blank line.
  if (options.multiLine) return parts;
  QString single = address.address.value_or(QString()).simplified();
  if (single.isEmpty()) single = parts.join(QStringLiteral(", "));
  return single.isEmpty() ? QStringList() : QStringList{single};
}

QCoro::Task<bool> ClickableAddress::openDirections() {
  // Copied into the coroutine, so that what follows the wait uses only local values and does not
  // need the widget. An empty link ends here without a log entry.
  const QString link = address.locationDirections.value_or(QString()).trimmed();
  if (link.isEmpty()) co_return false;
  auto open = LinkLauncher::open(link);
  const bool opened = co_await std::move(open);
  if (!opened) clog.error("Could not launch " + link);
  co_return opened;
}

}  // namespace corvane
