/*
 * Builds the provider search screen: a title bar with a close control, a strip of two tabs and a
 * stack with one page per tab. The strip owns the selection; taps and setTabIndex both go through
 * it, and its signal then turns the stack. One index addresses the strip's buttons, the stack's
 * pages and tabs_, so all three must be filled in the same order. Both pages are built with the
 * screen and stay alive while hidden, so a tab keeps its state when the user switches.
 */
#include "search-matches.h"

#include "models/search-doctors-model.h"
#include "models/search-options-model.h"
#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "web-context.h"
#include "widgets/border-container.h"
#include "widgets/cards.h"
#include "widgets/icons.h"
#include "widgets/keyboard-access.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"
#include "widgets/tab-svg.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// One tab of the strip: its icon and label; a tap (or Return, Space) selects it.
class TabButton : public QWidget {
 public:
  TabButton(const SearchTabStrip::Tab& tab, std::function<void()> tapped) : tapped_(std::move(tapped)) {
    setObjectName("SearchTab." + tab.label);
    setAccessibleName(tab.spokenLabel);
    setAccessibleRole(this, QAccessible::PageTab);
    setCursor(Qt::PointingHandCursor);
    // Reached with the Tab key only, so a click on a tab does not take the keyboard from the field
    // being typed in.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(35);
    // The margins of 5 and 6 and the label's 24 add up to the fixed height of 35. The lower margin
    // also leaves room for the 2 pixel indicator that the strip paints.
    QHBoxLayout* row = rowLayoutOf(this, QMargins(14, 5, 14, 6), 6);
    icon_ = new TabSvg(tab.iconAsset, false);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    label_ = new QLabel(tab.label);
    label_->setTextFormat(Qt::PlainText);
    label_->setFixedHeight(24);
    row->addWidget(label_, 0, Qt::AlignVCenter);
  }

  void setSelected(bool selected) {
    const auto colors = AppConfig::colors();
    icon_->setSelected(selected);
    TextStyle{
        .color = selected ? colors->tabSelectedColor : colors->tabUnselectedColor, .fontSize = 14, .fontWeight = 500}
        .applyTo(label_);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (isTapRelease(this, event)) tapped_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (isActivationKey(event)) {
      // A held key is consumed but selects the tab only once.
      if (!event->isAutoRepeat()) tapped_();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  std::function<void()> tapped_;
  TabSvg* icon_;
  QLabel* label_;
};

}  // namespace

// ---------------------------------------------------------------- the tab strip

SearchTabStrip::SearchTabStrip(const QList<Tab>& tabs, QWidget* parent) : QWidget(parent) {
  setObjectName("SearchTabStrip");
  setFixedHeight(35);
  QHBoxLayout* row = rowLayoutOf(this);
  for (int i = 0; i < tabs.size(); ++i) {
    auto* button = new TabButton(tabs[i], [this, i] { setCurrentIndex(i); });
    buttons_ << button;
    row->addWidget(button);
  }
  row->addStretch(1);
  // Colours the initial tab directly: setCurrentIndex would emit no signal for an unchanged index,
  // and nobody is connected yet.
  for (int i = 0; i < buttons_.size(); ++i) static_cast<TabButton*>(buttons_[i])->setSelected(i == current_);
}

// An index out of range is ignored. Choosing the current tab again repaints but emits nothing, and
// current_ is set before the signal so that a receiver already reads the new index.
void SearchTabStrip::setCurrentIndex(int index) {
  if (index < 0 || index >= buttons_.size()) return;
  const bool changed = index != current_;
  current_ = index;
  for (int i = 0; i < buttons_.size(); ++i) static_cast<TabButton*>(buttons_[i])->setSelected(i == current_);
  update();
  if (changed) emit currentChanged(index);
}

// Draws the indicator along the bottom of the selected button: at a height of 35 it covers rows 33
// and 34. The buttons paint no background of their own, so it shows through them.
void SearchTabStrip::paintEvent(QPaintEvent*) {
  QWidget* tab = buttons_.value(current_);
  if (!tab) return;
  QPainter painter(this);
  const QRect box = tab->geometry();
  painter.fillRect(QRect(box.left(), height() - 2, box.width(), 2), AppConfig::colors()->tabIndicatorColor);
}

// ---------------------------------------------------------------- the screen

SearchMatches::SearchMatches(QString title_, ProfileImageType profileImageType_, bool debug_,
                             ProviderSearchEnvironment environment, std::function<void(QWidget*)> close,
                             QWidget* parent)
    : QWidget(parent),
      title(std::move(title_)),
      profileImageType(profileImageType_),
      debug(debug_),
      close_(std::move(close)) {
  setObjectName("SearchMatches");
  clog.info("initState - SearchMatches");
  const auto colors = AppConfig::colors();
  fillWith(this, colors->backgroundColor);
  QVBoxLayout* column = columnLayoutOf(this);

  // Title bar: the centred title and the close icon.
  auto* bar = new QWidget;
  bar->setObjectName("AppBar");
  fillWith(bar, colors->appBarColor);
  QVBoxLayout* barColumn = columnLayoutOf(bar);

  auto* titleRow = new QWidget;
  titleRow->setFixedHeight(30);
  QToolButton* closeButton = appBarIconButton(QStringLiteral("close"), "Close", "CloseButton", 20, 28);
  connect(closeButton, &QToolButton::clicked, this, &SearchMatches::closeSearch);
  // This name must stay the same as the one given to the close button above.
  setBackControl(this, QStringLiteral("CloseButton"));
  QLabel* titleText =
      plainText(title, TextStyle{.color = QColor(Qt::white), .fontSize = 16, .fontWeight = 500}, "AppBarTitle.text");
  titleText->setAlignment(Qt::AlignCenter);
  titleText->setAccessibleName("Provider Search by Halvorne");
  addCentredTitle(rowLayoutOf(titleRow, QMargins(8, 0, 4, 0)), titleText, closeButton);
  barColumn->addWidget(new BorderContainer(titleRow, QStringLiteral("AppBarTitle")));

  strip_ = new SearchTabStrip(
      {{QStringLiteral("Doctors"), QStringLiteral("assets/svg/tab-doctor.svg"), QStringLiteral("Doctors Tab")},
       {QStringLiteral("Locations"), QStringLiteral("assets/svg/tab-location.svg"), QStringLiteral("Locations Tab")}});
  barColumn->addWidget(new BorderContainer(strip_, QStringLiteral("AppBarTabs")));
  column->addWidget(bar);

  body_ = new QStackedWidget;
  body_->setObjectName("SearchMatches.body");
  // Doctors first, then locations, as in the strip. Each call gets its own copy of the
  // environment.
  body_->addWidget(buildTab(ProviderSearchType::doctors, environment));
  body_->addWidget(buildTab(ProviderSearchType::locations, environment));
  column->addWidget(body_, 1);
  connect(strip_, &SearchTabStrip::currentChanged, this, &SearchMatches::onTabChange);
}

SearchMatches::~SearchMatches() = default;

QWidget* SearchMatches::buildTab(ProviderSearchType type, ProviderSearchEnvironment environment) {
  try {
    auto* tab = new ProviderSearchWidget(type, std::move(environment), false);
    tabs_ << tab;
    return tab;
  } catch (const std::exception& e) {
    // The null keeps the indexes aligned: if the doctors page fails, the locations tab is still
    // entry 1. Code that reads tabs_ must therefore expect null.
    tabs_ << nullptr;
    clog.exceptionError("ProviderSearchState build error: " + errorText(e), e, StackTrace::current());
    QLabel* error = wrappedPlainText("An error occurred while building the search widget: " + errorText(e),
                                     TextStyle{.color = QColor(Qt::red)}, "ProviderSearchState.buildError");
    error->setAlignment(Qt::AlignCenter);
    return error;
  }
}

void SearchMatches::setTabIndex(int index) { strip_->setCurrentIndex(index); }

void SearchMatches::onTabChange(int index) {
  tabIndex_ = index;
  body_->setCurrentIndex(index);
  clog.trace("Tab changed to: " + QString::number(index));
}

// The screen does not remove itself; it hands itself to the callback it was given, and without one
// the close control does nothing.
void SearchMatches::closeSearch() {
  if (close_) close_(this);
}

void SearchMatches::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first showing sets the focus, so a later one leaves the keyboard where it was.
  if (focused_) return;
  focused_ = true;
  // Ready to type: the shown tab's field takes the keyboard.
  QPointer<SearchMatches> self(this);
  // The zero timer waits until control is back in the event loop, after the showing is handled.
  // The tab is looked up only then, so a switch made meanwhile counts, and a page that failed to
  // build is skipped.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    if (ProviderSearchWidget* tab = self->tabs_.value(self->tabIndex_)) tab->typeahead()->field()->setFocus();
  });
}

ProviderSearchEnvironment SearchMatches::environmentFromWebContext() {
  ProviderSearchEnvironment environment;
  environment.apiBaseUrl = [] { return webContext().environment().apiBaseUrl(); };
  // The network is fetched once, here, while the functions around it ask the web context again at
  // each call and so follow its changes.
  environment.network = webContext().network();
  // The explicit reference type matters: without it the lambda would return a copy, and the caller
  // would hold a reference to a destroyed object.
  environment.searchOptions = []() -> const SearchOptions& { return webContext().searchOptions(); };
  environment.careTeamProviderIds = [] { return webContext().careTeamProviderIds(); };
  environment.inNetworkLogo = []() -> std::optional<ImageSource> {
    // Without brands there is no logo to look up, so the result is empty.
    if (!webContext().hasBrands()) return std::nullopt;
    return Doctor().healthSystemInNetworkSvg(webContext().brands());
  };
  // The detail page opens on its own; a failure to open it is logged.
  environment.openDetail = openDetailPage;
  return environment;
}

}  // namespace corvane
