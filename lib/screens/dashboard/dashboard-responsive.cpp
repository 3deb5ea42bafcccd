#include "screens/dashboard/dashboard-responsive.h"

#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "routes.h"
#include "web-context.h"
#include "widgets/keyboard-access.h"
#include "widgets/page-parts.h"
#include "widgets/inspector/keyboard-shortcuts.h"
#include "screens/dashboard/biometric-setup-dialog.h"
#include "screens/dashboard/dashboard-frame.h"
#include "screens/dashboard/dashboard-side.h"
#include "screens/dashboard/dashboard-welcome.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

DashboardLayout dashboardLayoutFor(double width) {
  if (width >= 1200) return DashboardLayout::wide;
  if (width >= 900) return DashboardLayout::medium;
  return DashboardLayout::compact;
}

namespace {

PatientDashboardResponsive::Clock& clockSlot() {
  static PatientDashboardResponsive::Clock clock;
  return clock;
}

// The focus stops of the open drawer, in their order on screen.
QList<QWidget*> drawerStops(QWidget* drawer) {
  QList<QWidget*> stops;
  for (QWidget* w : drawer->findChildren<QWidget*>())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(drawer) && w->isEnabled()) stops << w;
  return stops;
}

// The page frame: app bar and body in a column, the bottom "Get Care" bar pinned over
// the body's bottom edge, and the drawer with its scrim over everything. While the
// drawer is open, Tab and Shift+Tab go round its items only and Escape closes it.
class DashboardScaffold : public QWidget {
 public:
  DashboardScaffold(QWidget* appBar, QWidget* body, QWidget* bottomBar, QWidget* scrim, QWidget* drawer,
                    std::function<void()> closeDrawer)
      : appBar_(appBar),
        body_(body),
        bottomBar_(bottomBar),
        scrim_(scrim),
        drawer_(drawer),
        closeDrawer_(std::move(closeDrawer)) {
    setObjectName("DashboardScaffold");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar_);
    layout->addWidget(body_, 1);
    for (QWidget* overlay : {bottomBar_, scrim_, drawer_}) {
      if (overlay) overlay->setParent(this);
    }
    if (bottomBar_) bottomBar_->raise();
    if (scrim_) {
      scrim_->hide();
      scrim_->raise();
    }
    if (drawer_) {
      drawer_->hide();
      drawer_->raise();
    }
  }

 protected:
  bool focusNextPrevChild(bool next) override {
    if (!drawer_ || !drawer_->isVisible()) return QWidget::focusNextPrevChild(next);
    const QList<QWidget*> stops = drawerStops(drawer_);
    if (stops.isEmpty()) return true;
    const int at = stops.indexOf(QApplication::focusWidget());
    const int count = static_cast<int>(stops.size());
    const int to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (drawer_ && drawer_->isVisible() && isBackKey(event)) {
      event->accept();
      if (closeDrawer_) closeDrawer_();
      return;
    }
    QWidget::keyPressEvent(event);
  }

  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (bottomBar_) {
      bottomBar_->setGeometry(0, height() - DashboardGetCareBar::kHeight, width(), DashboardGetCareBar::kHeight);
    }
    if (scrim_) scrim_->setGeometry(rect());
    if (drawer_) drawer_->setGeometry(0, 0, std::min(DashboardDrawer::kWidth, width()), height());
  }

 private:
  QWidget* appBar_;
  QWidget* body_;
  QWidget* bottomBar_;
  QWidget* scrim_;
  QWidget* drawer_;
  std::function<void()> closeDrawer_;
};

// A translucent layer behind the open drawer; a tap on it closes the drawer.
class DrawerScrim : public QWidget {
 public:
  explicit DrawerScrim(std::function<void()> onTap) : onTap_(std::move(onTap)) { setObjectName("DrawerScrim"); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 138)); }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

// The scrolling page. Its content is as high as its layout needs for the viewport's
// width; when something inside changes its height after the first layout (the banner
// follows its width), the page is measured again.
class DashboardPageScroll : public QScrollArea {
 public:
  void setPageContent(QWidget* content) {
    setWidget(content);
    content->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
      QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    return QScrollArea::eventFilter(watched, event);
  }
};

}  // namespace

// ---------------------------------------------------------------- life cycle

PatientDashboardResponsive::PatientDashboardResponsive(PackageInfo info, QWidget* parent)
    : Screen("PatientDashboardResponsive", "PatientDashboardResponsive", parent), packageInfo(std::move(info)) {
  setAttribute(Qt::WA_StyledBackground, false);
  webContext().setPackageInfo(packageInfo);
  // Throws "Patient not loaded" now rather than at the first build; the page builds
  // the dashboard only after a successful load.
  (void)webContext().patient();
  // Only a password sign-in leaves credentials to offer biometric sign-in for; the
  // offer waits for the first frame (showEvent), so that the dialog opens over the
  // dashboard rather than before it.
  const WebContext& context = webContext();
  offerPending_ = context.biometricSetupPending && context.biometricSetupUserName && context.biometricSetupPassword;
  // Neither waits for anything, so both are in place before the first build.
  _loadThingsToDo();
  _loadDeductibleData();
  rebuild();
}

PatientDashboardResponsive::~PatientDashboardResponsive() = default;

void PatientDashboardResponsive::setClock(Clock clock) { clockSlot() = std::move(clock); }

QDateTime PatientDashboardResponsive::now() { return clockSlot() ? clockSlot()() : QDateTime::currentDateTime(); }

const Patient& PatientDashboardResponsive::patient() const {
  return ownPatient_ ? *ownPatient_ : webContext().patient();
}

QString PatientDashboardResponsive::inspectorTitle() const { return "Scheduling Data for " + patient().wholeName(); }

Json PatientDashboardResponsive::inspectorData() const { return patient().toJson(); }

void PatientDashboardResponsive::setPatientFromJson(const Json& json) {
  Patient replacement = Patient::fromJson(json);
  setState([&] { ownPatient_ = std::move(replacement); });
  clog.debug("Patient set from JSON");
}

void PatientDashboardResponsive::setState(const std::function<void()>& change) {
  change();
  // Before the first build the change is simply part of it.
  if (!builtKey_) return;
  const int scrolled = page_ ? page_->verticalScrollBar()->value() : 0;
  rebuild();
  if (scrolled > 0 && page_) {
    // The new page gets its range once laid out.
    QPointer<QScrollArea> page = page_;
    QTimer::singleShot(0, page, [page, scrolled] {
      if (page) page->verticalScrollBar()->setValue(scrolled);
    });
  }
}

PatientDashboardResponsive::BuildKey PatientDashboardResponsive::keyFor(int width) const {
  return BuildKey{dashboardLayoutFor(width), width < 600};
}

void PatientDashboardResponsive::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  // A width that crosses 600, 900 or 1200 changes the layout.
  if (!builtKey_ || keyFor(width()) != *builtKey_) setState([] {});
}

void PatientDashboardResponsive::showEvent(QShowEvent* event) {
  Screen::showEvent(event);
  // Back on top of the page stack: a page above may have changed the record (a booking
  // reloads the appointments), and the clock has moved on.
  if (shownOnce_) {
    if (!event->spontaneous()) {
      setState([] {});
      if (content()) content()->show();  // at once, not with the next turn of the event loop
    }
    return;
  }
  shownOnce_ = true;
  if (offerPending_) {
    offerPending_ = false;
    QTimer::singleShot(0, this, [this] { _offerBiometricSetup(); });
  }
}

QCoro::Task<void> PatientDashboardResponsive::_offerBiometricSetup() {
  QPointer<PatientDashboardResponsive> self(this);
  WebContext& context = webContext();
  // The credentials as they are now (a sign-out in between has cleared them).
  if (context.biometricSetupPending && context.biometricSetupUserName && context.biometricSetupPassword) {
    const QString userName = *context.biometricSetupUserName;
    const QString password = *context.biometricSetupPassword;
    try {
      auto show = BiometricSetupDialog::show(this, userName, password);
      co_await std::move(show);
    } catch (const std::exception& e) {
      clog.exceptionError("Error offering biometric sign-in", e);
    }
    // Cleared whether or not the dialog appeared; the dialog keeps its own copies.
    webContext().clearBiometricSetupInfo();
  }
  if (self) offerDone_ = true;
}

QCoro::Task<void> PatientDashboardResponsive::_loadThingsToDo() {
  // No service yet: one referral.
  setState([this] {
    thingsToDo = QList<QVariantMap>{QVariantMap{
        {"id", "referral-1"},
        {"type", "referral"},
        {"title", "Referral: Colorectal Surgery"},
        {"provider", "Maren Quillby, MD"},
        {"phone", "555.010.0199"},
        {"status", "pending"},
    }};
  });
  co_return;
}

QCoro::Task<void> PatientDashboardResponsive::_loadDeductibleData() {
  // No service yet: a deductible that is fully met.
  BrandPtr brand = webContext().brands().currentBrand();
  if (brand && brand->hasHealthPlan()) {
    setState([this] { deductibleData = QVariantMap{{"spent", 750.0}, {"max", 750.0}, {"asOfDate", now()}}; });
  }
  co_return;
}

QCoro::Task<void> PatientDashboardResponsive::_navigateToAppointments() {
  Routes::push(this, routes::patientAppointments);
  co_return;
}

QCoro::Task<void> PatientDashboardResponsive::_logout() {
  auto logout = webContext().logout(this);
  co_await std::move(logout);
}

void PatientDashboardResponsive::dismissThingToDo(int index) {
  if (!thingsToDo || index < 0 || index >= thingsToDo->size()) return;
  setState([&] { thingsToDo->removeAt(index); });
}

void PatientDashboardResponsive::launchSearch() { webContext().launchSearch(this); }

bool PatientDashboardResponsive::isDrawerOpen() const { return drawer_ && drawer_->isVisible(); }

void PatientDashboardResponsive::openDrawer() {
  if (!drawer_) return;
  if (scrim_) {
    scrim_->show();
    scrim_->raise();
  }
  drawer_->show();
  drawer_->raise();
  // The keyboard goes into the drawer, to its first item.
  const QList<QWidget*> stops = drawerStops(drawer_);
  if (!stops.isEmpty()) stops.first()->setFocus(Qt::TabFocusReason);
}

void PatientDashboardResponsive::closeDrawer() {
  const bool focusInside = drawer_ && drawer_->isAncestorOf(QApplication::focusWidget());
  if (scrim_) scrim_->hide();
  if (drawer_) drawer_->hide();
  // Back to the menu button that opened it.
  if (focusInside && content()) {
    if (auto* menu = content()->findChild<QWidget*>("DashboardMenuButton")) menu->setFocus(Qt::TabFocusReason);
  }
}

// ---------------------------------------------------------------- build

QWidget* PatientDashboardResponsive::build() {
  colors_ = AppConfig::colors();
  builtWidth_ = width();
  layout_ = dashboardLayoutFor(builtWidth_);
  builtKey_ = keyFor(builtWidth_);
  const BrandPtr brand = webContext().brands().currentBrand();
  const bool wide = layout_ == DashboardLayout::wide;

  QWidget* appBar = _buildAppBar(brand);
  auto* body = new QWidget;
  body->setObjectName("DashboardBody");
  auto* bodyLayout = new QHBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(0);
  if (wide) bodyLayout->addWidget(_buildSidebar());
  bodyLayout->addWidget(_buildPage(brand), 1);

  QWidget* bottomBar = nullptr;
  QWidget* scrim = nullptr;
  QWidget* drawer = nullptr;
  if (!wide) {
    bottomBar = _buildGetCareBar(brand);
    scrim = new DrawerScrim([this] { closeDrawer(); });
    drawer = _buildDrawer(brand);
  }
  auto* scaffold = new DashboardScaffold(appBar, body, bottomBar, scrim, drawer, [this] { closeDrawer(); });
  getCareBar_ = bottomBar;
  scrim_ = scrim;
  drawer_ = drawer;
  QPalette palette = scaffold->palette();
  palette.setColor(QPalette::Window, colors().backgroundColor);
  scaffold->setPalette(palette);
  scaffold->setAutoFillBackground(true);
  // Command+T, Alt+T or Control+T open the patient's record in the JSON inspector;
  // JSON applied there replaces the dashboard's own record.
  KeyboardShortcutsOptions inspector;
  inspector.autofocus = true;
  inspector.onSetData = [self = QPointer<PatientDashboardResponsive>(this)](const Json& json) {
    if (self) self->setPatientFromJson(json);
  };
  auto* shortcuts = new KeyboardShortcuts(
      scaffold, inspectorTitle(),
      [self = QPointer<PatientDashboardResponsive>(this)]() -> std::optional<Json> {
        if (!self) return std::nullopt;
        return self->inspectorData();
      },
      inspector);
  shortcuts->setAccessibleName("Dashboard for " + patient().wholeName());  // read when the page opens
  return shortcuts;
}

QWidget* PatientDashboardResponsive::_buildAppBar(const BrandPtr& brand) {
  std::function<void()> openMenu;
  if (layout_ != DashboardLayout::wide) openMenu = [this] { openDrawer(); };
  return new DashboardAppBar(brand, colors(), std::move(openMenu));
}

DashboardNavigation PatientDashboardResponsive::navigation() {
  return DashboardNavigation{.getCare = [this] { launchSearch(); }, .signOut = [this] { _logout(); }};
}

QWidget* PatientDashboardResponsive::_buildDrawer(const BrandPtr& brand) {
  return new DashboardDrawer(brand, colors(), navigation(), [this] { closeDrawer(); });
}

QWidget* PatientDashboardResponsive::_buildSidebar() { return new DashboardSidebar(colors(), navigation()); }

QWidget* PatientDashboardResponsive::_buildGetCareBar(const BrandPtr& brand) {
  return new DashboardGetCareBar(brand, colors(), [this] { launchSearch(); });
}

QWidget* PatientDashboardResponsive::_buildHealthPlanBanner(const Brand& brand) {
  return new DashboardHealthPlanBanner(brand, colors().primaryColor);
}

QWidget* PatientDashboardResponsive::_buildWelcomeSection(const BrandPtr& brand, bool compact) {
  return new DashboardWelcomeSection(patient(), brand, compact, now(), colors());
}

QWidget* PatientDashboardResponsive::_buildLeftColumn(const BrandPtr& brand, bool compact) {
  const bool showQuickActions = !compact && layout_ != DashboardLayout::wide;
  const int whatsNewColumns = builtWidth_ < 600 ? 1 : 2;
  DashboardMainColumn::Actions actions{
      .dismissThingToDo = [this](int index) { dismissThingToDo(index); },
      .viewAllAppointments = [this] { _navigateToAppointments(); },
  };
  return new DashboardMainColumn(patient(), thingsToDo.value_or(QList<QVariantMap>()), brand, showQuickActions,
                                 whatsNewColumns, now(), colors(), std::move(actions));
}

QWidget* PatientDashboardResponsive::_buildRightColumn(const Brand& brand) {
  return new DashboardSideColumn(brand, deductibleData, colors(), [this] { launchSearch(); });
}

QWidget* PatientDashboardResponsive::_buildPage(const BrandPtr& brand) {
  const bool compact = layout_ == DashboardLayout::compact;
  const bool wide = layout_ == DashboardLayout::wide;

  auto* scroll = new DashboardPageScroll;
  scroll->setObjectName("DashboardPage");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The tiles, cards and links inside take the focus; the page follows them.
  scroll->setFocusPolicy(Qt::NoFocus);
  themeScrollBars(scroll);
  page_ = scroll;

  auto* content = new QWidget;
  content->setObjectName("DashboardPageContent");
  QPalette palette = content->palette();
  palette.setColor(QPalette::Window, colors().backgroundColor);
  content->setPalette(palette);
  content->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (brand && brand->hasHealthPlan()) column->addWidget(_buildHealthPlanBanner(*brand));

  auto* sections = new QVBoxLayout;
  const int side = compact ? 16 : 24;
  // Room for the bottom "Get Care" bar wherever it is shown.
  const int bottom = wide ? 24 : 80;
  sections->setContentsMargins(side, 24, side, bottom);
  sections->setSpacing(0);
  sections->addWidget(_buildWelcomeSection(brand, compact));
  sections->addSpacing(24);
  if (wide && brand && (brand->hasHealthPlan() || brand->hasDiscoverSection())) {
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    row->addWidget(_buildLeftColumn(brand, compact), 1, Qt::AlignTop);
    row->addWidget(_buildRightColumn(*brand), 0, Qt::AlignTop);
    sections->addLayout(row);
  } else {
    sections->addWidget(_buildLeftColumn(brand, compact));
  }
  sections->addStretch(1);
  column->addLayout(sections, 1);
  scroll->setPageContent(content);
  return scroll;
}

}  // namespace corvane
