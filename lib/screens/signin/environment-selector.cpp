/*
 * Turns a quick series of clicks on a wrapped widget into a dialog that switches the current
 * brand's environment. Presses and releases are paired into taps, a full series opens the dialog,
 * and a clicked row goes through onSelect to a coroutine that stores the key and selects an API
 * host. The dialog deletes itself once it is finished, so the selector holds it by guarded
 * pointer, and the dialog's callback holds the selector the same way. In the coroutine the order
 * counts: the old host is read before the switch, and the selector is checked again after the
 * waits.
 */
#include "screens/signin/environment-selector.h"

#include "utilities/app-log.h"
#include "utilities/text-styles.h"
#include "web-context.h"
#include "widgets/icons.h"
#include "widgets/screen.h"
#include "widgets/snackbar.h"

#include <QChildEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Also the dialog's accent when no brand colour can be read.
const QColor kBlue = QColor::fromRgba(0xFF2196F3);
const QColor kGreen = QColor::fromRgba(0xFF4CAF50);

struct EnvironmentOption {
  QString label;
  QColor color;
};

// An unknown key serves as its own label, in grey, so a brand that lists "staging" still gets a
// row that reads "staging".
EnvironmentOption optionFor(const QString& key) {
  if (key == QLatin1String("dev")) return {"Development", kBlue};
  if (key == QLatin1String("prod")) return {"Production", kGreen};
  return {key, QColor(0x75, 0x75, 0x75)};
}

// Milliseconds since the first call, which starts the timer. Only the difference between two
// readings has a meaning.
qint64 steadyNow() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}

// QColor::name() leaves the alpha out by default, so translucent style sheet colours are spelled
// out here: kGreen at 0.1 gives "rgba(76, 175, 80, 0.1)".
QString rgba(const QColor& color, double opacity) {
  return QString("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}

}  // namespace

// ---------------------------------------------------------------- EnvironmentSelector

EnvironmentSelector::EnvironmentSelector(int requiredTaps, std::chrono::milliseconds timeWindow,
                                         std::function<void()> onEnvironmentChanged, QWidget* parent)
    : QWidget(parent),
      requiredTaps(requiredTaps),
      timeWindow(timeWindow),
      onEnvironmentChanged(std::move(onEnvironmentChanged)),
      layout_(new QVBoxLayout(this)),
      clock_(&steadyNow) {
  setObjectName("EnvironmentSelector");
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
}

EnvironmentSelector::~EnvironmentSelector() = default;

// Pass a new widget each time, because the current one is already scheduled for deletion when the
// new one is added. Null leaves the selector empty.
void EnvironmentSelector::setChild(QWidget* child) {
  if (child_) {
    layout_->removeWidget(child_);
    // deleteLater() waits for the event loop; without hiding it, the old child could still show
    // beside the new one.
    child_->hide();
    child_->deleteLater();
  }
  child_ = child;
  if (child) layout_->addWidget(child, 0, Qt::AlignCenter);
}

void EnvironmentSelector::childEvent(QChildEvent* event) {
  // The child's own parts never take the taps: they all reach the selector.
  if (event->added() && event->child()->isWidgetType()) {
    // The child may still be under construction when this event arrives, so it is used as a plain
    // QWidget and nothing more specific.
    static_cast<QWidget*>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QWidget::childEvent(event);
}

void EnvironmentSelector::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Rejecting emits finished, which clears dialog_ and schedules the dialog's deletion.
  if (dialog_) dialog_->reject();
}

void EnvironmentSelector::mousePressEvent(QMouseEvent* event) {
  // A press with another button disarms a tap that a left press had begun.
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void EnvironmentSelector::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the selector cancels the tap, as it does with a push button.
  const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (tap) _handleTap();
}

// The window runs from the first tap of a series, not from tap to tap. With 10 taps in 3000 ms,
// taps 300 ms apart open the dialog at 2700 ms; at 400 ms apart the ninth tap comes at 3200 ms, is
// too late and counts as tap 1 of a new series. A tap at exactly 3000 ms still belongs to the old
// one.
void EnvironmentSelector::_handleTap() {
  if (!active_ || !isEnabled()) return;
  const qint64 now = clock_();
  // A tap later than the window after the series' first tap begins a new series.
  if (_firstTapTime && now - *_firstTapTime > timeWindow.count()) {
    _tapCount = 0;
    _firstTapTime.reset();
  }
  if (_tapCount == 0) _firstTapTime = now;
  ++_tapCount;
  if (_tapCount >= requiredTaps) {
    // Reset before opening, so the next series starts from zero even when a dialog is already open
    // and this call shows nothing new.
    _tapCount = 0;
    _firstTapTime.reset();
    _showEnvironmentDialog();
  }
}

void EnvironmentSelector::_showEnvironmentDialog() {
  if (dialog_) return;  // one dialog at a time
  auto* dialog = new EnvironmentDialog(this);
  dialog_ = dialog;
  connect(dialog, &QDialog::finished, this, [this, dialog] {
    // The comparison keeps a late signal from an old dialog from clearing the pointer to a newer
    // one.
    if (dialog_ == dialog) dialog_ = nullptr;
  });
  QPointer<EnvironmentSelector> self(this);
  dialog->onSelect = [self](QString key) {
    // A tap that arrives once the selector has left the screen changes nothing.
    if (self && self->isVisible()) self->_selectEnvironment(key);
  };
  dialog->coverWindow();
  // open() returns at once, so the choice comes back through onSelect and not as a result here.
  dialog->open();
}

// The key is taken by value because the coroutine goes on after the callback that started it has
// returned.
QCoro::Task<void> EnvironmentSelector::_selectEnvironment(QString key) {
  QPointer<EnvironmentSelector> self(this);
  printLine("Environment selector: Selecting environment " + key);
  // Closed ahead of the checks, so the dialog goes away even when the choice is turned down below.
  // Its deletion is deferred, which keeps the clicked row alive until its click handler has
  // returned.
  if (dialog_) dialog_->accept();
  // A sign-in, refresh or password reset on its way keeps the host it was sent to.
  if (webContext().auth().isTokenRequestRunning()) {
    printLine("Environment selector: a sign-in is running - environment not changed");
    co_return;
  }

  // Guarded because it is used again after the waits, when the environment may be gone.
  QPointer<Environment> environment(&webContext().environment());
  const QString previousHost = environment->apiBaseUrl();
  // Read before the switch: a change of host ends the session, which forgets the pair
  // in memory (the keychain's copy is cleared below).
  const bool hadPair = webContext().accessToken.value || webContext().refreshToken.value;
  // The shared pointer keeps this object alive through the waits, whatever happens to the
  // environment's own.
  std::shared_ptr<Brands> brands = environment->sharedBrands();
  if (!brands) {
    printLine("Environment selector: Brands not loaded - call loadBrands() first");
    co_return;
  }
  // The key is taken in memory at once and stored while the API host is set, so a
  // choice never stops halfway between the two.
  BrandsService service = environment->brandsService();
  // A QCoro task starts running when it is called, so the store is under way from here; its
  // failure surfaces where it is awaited further down.
  auto store = service.updateEnvironment(brands, key);
  if (BrandPtr brand = brands->currentBrand()) {
    QStringList hosts;
    // Unreadable hosts leave the list empty: the host step is skipped and the store still runs to
    // its end.
    try {
      hosts = brand->apiHostList();
    } catch (const std::exception& e) {
      printLine("Environment selector: API hosts of " + brand->id + " unreadable: " + errorText(e));
    }
    if (!hosts.isEmpty()) {
      auto select = environment->selectApiHost(brand, hosts.first());
      if (co_await std::move(select)) printLine("Environment selector: Updated API URL to " + hosts.first());
    }
  }
  // A failed store ends the coroutine with a log line, without the confirmation and without
  // onEnvironmentChanged.
  try {
    co_await std::move(store);
  } catch (const std::exception& e) {
    printLine("Environment selector: " + errorText(e));
    co_return;
  }
  // A session signed in at another API host is not carried over to this one.
  if (environment && environment->apiBaseUrl() != previousHost && hadPair) {
    auto clear = webContext().clearTokensFromPreferences();
    co_await std::move(clear);
  }
  // The selector may have been destroyed during the waits. Clearing the tokens needs no widget and
  // so comes before this check.
  if (!self) co_return;
  Snackbar::show(self, "Environment changed to: " + key, kGreen, 2000);
  if (self->onEnvironmentChanged) self->onEnvironmentChanged();
}

// ---------------------------------------------------------------- EnvironmentDialog

EnvironmentDialog::EnvironmentDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("EnvironmentDialog");
  setWindowTitle("Select Environment");
  setAccessibleName("Select Environment");
  setModal(true);
  // Lets the page underneath show through the dark backdrop that paintEvent() draws.
  setAttribute(Qt::WA_TranslucentBackground);
  // Accepting and rejecting both emit finished, so the dialog frees itself however it is closed.
  connect(this, &QDialog::finished, this, &QObject::deleteLater);

  // A brand that throws leaves the blue in place and the dialog opens all the same.
  QColor primary = kBlue;
  try {
    if (BrandPtr brand = webContext().brands().currentBrand()) primary = brand->primaryColor();
  } catch (const std::exception&) {
  }

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 24, 24, 24);
  card_ = new QWidget;
  card_->setObjectName("EnvironmentDialogCard");
  card_->setAttribute(Qt::WA_StyledBackground);
  // The id selector limits the background and radius to the card; without it the labels and
  // buttons inside would take them on too.
  card_->setStyleSheet("#EnvironmentDialogCard { background: #F7F2FA; border-radius: 28px; }");
  card_->setFixedWidth(340);
  auto* layout = new QVBoxLayout(card_);
  layout->setContentsMargins(24, 24, 24, 18);
  layout->setSpacing(0);
  auto* title = new QLabel("Select Environment");
  title->setObjectName("EnvironmentDialogTitle");
  TextStyle{.color = QColor(0x1C, 0x1B, 0x1F), .fontSize = 24}.applyTo(title);
  layout->addWidget(title);
  layout->addSpacing(16);
  auto* options = new QWidget;
  options_ = new QVBoxLayout(options);
  options_->setContentsMargins(0, 0, 0, 0);
  options_->setSpacing(8);
  layout->addWidget(options);
  layout->addSpacing(24);
  auto* cancel = new QPushButton("Cancel");
  cancel->setObjectName("EnvironmentDialogCancel");
  cancel->setCursor(Qt::PointingHandCursor);
  cancel->setStyleSheet(QString("QPushButton { border: none; background: transparent; color: %1; font-size: 14px;"
                                " font-weight: 600; padding: 10px 12px; border-radius: 20px; }"
                                "QPushButton:pressed { background: %2; }")
                            .arg(primary.name(), rgba(primary, 0.12)));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(cancel, 0, Qt::AlignRight);
  outer->addWidget(card_, 0, Qt::AlignCenter);

  // The rows have to exist before the key is loaded, since loadCurrentKey() ends by styling them.
  _buildEnvironmentOptions();
  loadCurrentKey();
}

EnvironmentDialog::~EnvironmentDialog() = default;

void EnvironmentDialog::coverWindow() {
  QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
  if (!host) {
    adjustSize();
    return;
  }
  // The dialog is a window of its own and is placed in screen coordinates, hence the mapping of
  // the host's top left corner.
  setGeometry(QRect(host->mapToGlobal(QPoint(0, 0)), host->size()));
}

void EnvironmentDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 222));  // 87 % black
}

// Brand and keys are both read before the first row is made, so an exception yields the error
// widget alone and not half a list.
void EnvironmentDialog::_buildEnvironmentOptions() {
  BrandPtr brand;
  QStringList keys;
  try {
    Brands& brands = webContext().brands();
    brand = brands.currentBrand();
    keys = brands.getEffectiveSupportedEnvironments();
  } catch (const std::exception& e) {
    options_->addWidget(Screen::renderError("EnvironmentSelector", "environment options", errorText(e)));
    return;
  }
  if (!brand) return;  // no current and no default brand: no rows
  for (const QString& key : keys) {
    const EnvironmentOption option = optionFor(key);
    auto* row = new QPushButton;
    row->setObjectName("EnvironmentOption_" + key);
    // Lets styleRows() get from a row back to its key without a separate table.
    row->setProperty("environmentKey", key);
    row->setAccessibleName(option.label);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(48);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(12);
    auto* dot = new QLabel;
    dot->setObjectName("Dot");
    dot->setFixedSize(12, 12);
    dot->setStyleSheet(QString("background: %1; border-radius: 6px;").arg(option.color.name()));
    line->addWidget(dot);
    auto* label = new QLabel(option.label);
    label->setObjectName("Label");
    line->addWidget(label, 1);
    auto* check = Icons::label("check_circle", 20, option.color);
    check->setObjectName("Check");
    check->hide();
    line->addWidget(check);
    connect(row, &QPushButton::clicked, this, [this, key] {
      // The dialog does not close itself here; the selector's _selectEnvironment() accepts it.
      if (onSelect) onSelect(key);
    });
    options_->addWidget(row);
  }
  styleRows();
}

// Runs twice: after the rows are built, when no key is known and no row is marked, and again when
// loadCurrentKey() has its answer.
void EnvironmentDialog::styleRows() {
  for (int i = 0; i < options_->count(); ++i) {
    auto* row = qobject_cast<QPushButton*>(options_->itemAt(i)->widget());
    // Skips the error widget, which may stand in this layout in place of rows.
    if (!row) continue;
    const QString key = row->property("environmentKey").toString();
    const EnvironmentOption option = optionFor(key);
    const bool selected = currentKey_ && *currentKey_ == key;
    row->setProperty("selected", selected);
    row->setStyleSheet(selected ? QString("QPushButton { background: %1; border: 2px solid %2; border-radius: 8px; }")
                                      .arg(rgba(option.color, 0.1), option.color.name())
                                : QString("QPushButton { background: #F5F5F5; border: 1px solid #E0E0E0;"
                                          " border-radius: 8px; }"
                                          "QPushButton:pressed { background: #EEEEEE; }"));
    auto* label = row->findChild<QLabel*>("Label");
    const QColor color = selected ? option.color : QColor(0x21, 0x21, 0x21);
    TextStyle{.color = color, .fontSize = 16, .fontWeight = selected ? 700 : 400}.applyTo(label);
    // Inside a styled button the palette gives way to the button's style sheet.
    label->setStyleSheet(QString("color: %1; background: transparent;").arg(color.name()));
    row->findChild<QLabel*>("Check")->setVisible(selected);
  }
}

QWidget* EnvironmentDialog::row(const QString& key) const { return findChild<QWidget*>("EnvironmentOption_" + key); }

QCoro::Task<void> EnvironmentDialog::loadCurrentKey() {
  QPointer<EnvironmentDialog> self(this);
  auto read = webContext().environment().environment();
  const QString key = co_await std::move(read);
  // The dialog can be closed and deleted while the key is still being read.
  if (!self) co_return;
  currentKey_ = key;
  styleRows();
}

}  // namespace corvane
