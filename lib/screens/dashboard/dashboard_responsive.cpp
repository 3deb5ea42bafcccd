/*
 * Builds the patient dashboard as one widget tree and replaces that tree when its data or its
 * width class changes. Changes go through setState(), which applies them and then rebuilds, so the
 * build methods simply read the current fields. build() settles the layout from the width first,
 * and the app bar, drawer, sidebar and page builders follow it. Below the wide layout a bottom bar
 * and a drawer lie over the page; the wide layout has a fixed sidebar in their place. The
 * constructor needs a loaded patient in the web context and fills in its own data before the first
 * build.
 */
#include "screens/dashboard/dashboard_responsive.h"

#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "routes.h"
#include "webContext.h"
#include "widgets/keyboard-shortcuts.h"
#include "screens/dashboard/biometric-setup-dialog.h"
#include "screens/dashboard/dashboard-side.h"
#include "screens/dashboard/dashboard-welcome.h"
#include "widgets/icons.h"
#include "widgets/svg-picture.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

// The lower bounds are inclusive: 1200 is wide, 1199 and 900 are medium, 899 is compact. The
// checks run from the largest bound down, so each one may rely on the one before having failed.
DashboardLayout dashboardLayoutFor(double width) {
  if (width >= 1200) return DashboardLayout::wide;
  if (width >= 900) return DashboardLayout::medium;
  return DashboardLayout::compact;
}

namespace {

// One slot shared by every dashboard, created on first use. The function in it is empty until
// setClock() fills it, and now() then falls back to the system time.
PatientDashboardResponsive::Clock& clockSlot() {
  static PatientDashboardResponsive::Clock clock;
  return clock;
}

constexpr int kAppBarHeight = 56;
constexpr int kGetCareBarHeight = 56;
constexpr int kDrawerWidth = 304;
constexpr int kSidebarWidth = 240;

// The sidebar's own colour.
QColor sidebarColor() {
  return currentColorTheme() == ColorTheme::dark ? QColor::fromRgba(0xFF1B1B1B) : QColor::fromRgba(0xFFD3DDE2);
}

// The brand may be null, so callers can pass it on unchecked and still get a name to show.
QString productNameOf(const BrandPtr& brand) { return brand ? brand->productName : QStringLiteral("Corvane"); }

// The page frame: app bar and body in a column, the bottom "Get Care" bar pinned over
// the body's bottom edge, and the drawer with its scrim over everything.
class DashboardScaffold : public QWidget {
 public:
  // The bottom bar, scrim and drawer become children but stay out of the layout, so they float
  // over the body and take no space from it. The wide layout passes null for all three, hence the
  // checks. The order of the raise() calls sets the stacking: bar, then scrim, then drawer on top.
  DashboardScaffold(QWidget* appBar, QWidget* body, QWidget* bottomBar, QWidget* scrim, QWidget* drawer)
      : appBar_(appBar), body_(body), bottomBar_(bottomBar), scrim_(scrim), drawer_(drawer) {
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
      // The explicit hide() matters: a child that was not hidden itself would appear together with
      // its parent. The drawer needs the same, and openDrawer() shows both later.
      scrim_->hide();
      scrim_->raise();
    }
    if (drawer_) {
      drawer_->hide();
      drawer_->raise();
    }
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The overlays are outside the layout and have to be placed by hand on each resize. At a
    // height of 800 the bar starts at y = 744 and covers the lowest 56 pixels of the body.
    if (bottomBar_) bottomBar_->setGeometry(0, height() - kGetCareBarHeight, width(), kGetCareBarHeight);
    if (scrim_) scrim_->setGeometry(rect());
    // The drawer is capped at the window's width: 304 in a window 400 wide, but 280 in one 280
    // wide.
    if (drawer_) drawer_->setGeometry(0, 0, std::min(kDrawerWidth, width()), height());
  }

 private:
  QWidget* appBar_;
  QWidget* body_;
  QWidget* bottomBar_;
  QWidget* scrim_;
  QWidget* drawer_;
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

// A filled panel (app bar, drawer, sidebar, bottom bar) painted without style sheets.
class Panel : public QWidget {
 public:
  explicit Panel(QColor color) : color_(std::move(color)) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

 private:
  QColor color_;
};

// The scrolling page. Its content is as high as its layout needs for the viewport's
// width; when something inside changes its height after the first layout (the banner
// follows its width), the page is measured again.
class DashboardPageScroll : public QScrollArea {
 public:
  // The scroll area takes ownership of the content. setWidget() comes first because eventFilter()
  // compares the watched object with widget().
  void setPageContent(QWidget* content) {
    setWidget(content);
    content->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
      // The filter sees the request before the content's own layout has handled it. Posting a
      // second request to the scroll area, instead of measuring here, lets the content settle
      // first. The event queue owns and deletes the posted event.
      QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    return QScrollArea::eventFilter(watched, event);
  }
};

// The button has no parent yet; the layout it is added to gives it one. The fixed size of 40 with
// a radius of 20 makes the hover and pressed backgrounds round, and _buildAppBar() relies on that
// width to place the mail dot.
QToolButton* appBarButton(const QString& icon, const QString& objectName, const QString& spokenName) {
  auto* button = new QToolButton;
  button->setObjectName(objectName);
  button->setAccessibleName(spokenName);
  button->setIcon(Icons::icon(icon, 24, Qt::white));
  button->setIconSize(QSize(24, 24));
  button->setFixedSize(40, 40);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet("QToolButton { border: none; background: transparent; border-radius: 20px; }"
                        "QToolButton:hover { background: rgba(255,255,255,0.16); }"
                        "QToolButton:pressed { background: rgba(255,255,255,0.28); }");
  return button;
}

QFrame* divider(const QColor& color) {
  auto* line = new QFrame;
  line->setObjectName("NavigationDivider");
  line->setFixedHeight(1);
  // HexArgb keeps the alpha value in the style sheet; the plain name() would drop it and draw a
  // translucent colour as opaque.
  line->setStyleSheet(QString("QFrame { background: %1; border: none; }").arg(color.name(QColor::HexArgb)));
  return line;
}

// The label is the visible text, the accessible name and also the key by which the drawer and the
// sidebar recognise "Get Care". Changing that text here alone would cut the item off from the
// search.
struct NavigationItem {
  const char* label;
  const char* icon;
};
// The drawer's and the sidebar's items before the divider; "Sign Out" follows it.
constexpr NavigationItem kNavigationItems[] = {
    {"Get Care", "medical_services"},
    {"Appointments", "calendar_today"},
    {"Communications", "message"},
    {"Insurance & Bill Pay", "credit_card"},
    {"Patient Profile", "person"},
    {"Feedback & Support", "feedback"},
    {"Account Settings", "settings"},
};

// One row of the drawer or the sidebar: its icon and label, tappable over its width.
DashboardCard* navigationRow(const QString& objectName, const QString& label, const QString& icon,
                             const QColor& textColor, const QColor& fill, bool selected) {
  // The row only looks tappable so far; the caller connects clicked() to an action and puts the
  // row in a layout, which becomes its owner. The selected flag changes the label's weight from
  // 400 to 600, while the colours come from the caller.
  auto* row = new DashboardCard;
  row->setObjectName(objectName);
  row->setAccessibleName(label);
  row->setProperty("selected", selected);
  row->setTappable(true);
  row->setCardStyle(fill, QColor(), 8);
  row->setMinimumHeight(44);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(16, 10, 12, 10);
  layout->setSpacing(16);
  layout->addWidget(Icons::label(icon, 22, textColor), 0, Qt::AlignVCenter);
  layout->addWidget(dashboardText(label,
                                  {.color = textColor, .fontSize = 14, .fontWeight = selected ? 600 : 400,
                                   .ellipsis = true},
                                  "NavigationLabel"),
                    1, Qt::AlignVCenter);
  return row;
}

}  // namespace

// ---------------------------------------------------------------- life cycle

PatientDashboardResponsive::PatientDashboardResponsive(PackageInfo info, QWidget* parent)
    : Screen("PatientDashboardResponsive", "PatientDashboardResponsive", parent), packageInfo(std::move(info)) {
  setAttribute(Qt::WA_StyledBackground, false);
  // 1. The page's package information is the web context's.
  webContext().setPackageInfo(packageInfo);
  // 2. The record shown; fails with "Patient not loaded" when there is none.
  (void)webContext().patient();
  // 3. The one-time offer of biometric sign-in after a password sign-in, made once
  // the first frame is up (see showEvent).
  const WebContext& context = webContext();
  // Only the fact that an offer is due is noted here. The credentials are left in the web context
  // and read again when the offer is made.
  offerPending_ = context.biometricSetupPending && context.biometricSetupUserName && context.biometricSetupPassword;
  // 4.-5. Both finish at once, before the first build.
  _loadThingsToDo();
  _loadDeductibleData();
  rebuild();
}

PatientDashboardResponsive::~PatientDashboardResponsive() = default;

// Applies to all dashboards at once, and an empty function brings the system time back. Pages
// already built keep their old times until their next rebuild. A clock meant for the deductible's
// date has to be set before the page is constructed.
void PatientDashboardResponsive::setClock(Clock clock) { clockSlot() = std::move(clock); }

QDateTime PatientDashboardResponsive::now() { return clockSlot() ? clockSlot()() : QDateTime::currentDateTime(); }

// A record applied from JSON takes precedence over the web context's, even if that one changes
// later. The result is a reference, so don't hold it across setPatientFromJson(), which may
// overwrite the object behind it.
const Patient& PatientDashboardResponsive::patient() const {
  return ownPatient_ ? *ownPatient_ : webContext().patient();
}

QString PatientDashboardResponsive::inspectorTitle() const { return "Scheduling Data for " + patient().wholeName(); }

Json PatientDashboardResponsive::inspectorData() const { return patient().toJson(); }

// The JSON is parsed before setState() is entered, so an exception from parsing leaves the shown
// record and the widgets as they were. The web context's record is not touched.
void PatientDashboardResponsive::setPatientFromJson(const Json& json) {
  Patient replacement = Patient::fromJson(json);
  setState([&] { ownPatient_ = std::move(replacement); });
  clog.debug("Patient set from JSON");
}

// Runs the change at once, then rebuilds the whole tree, so pointers to widgets of the old tree
// must not be kept across a call. The loaders called in the constructor pass through here while
// builtKey_ is still empty, which is why they cause no build of their own.
void PatientDashboardResponsive::setState(const std::function<void()>& change) {
  change();
  // Before the first build the change is simply part of it.
  if (!builtKey_) return;
  // Read before rebuild(), because _buildPage() points page_ at the new page, which starts at the
  // top.
  const int scrolled = page_ ? page_->verticalScrollBar()->value() : 0;
  rebuild();
  if (scrolled > 0 && page_) {
    // The new page gets its range once laid out.
    QPointer<QScrollArea> page = page_;
    // The scroll bar clamps the value to its range, so setting it before the layout has run would
    // lose it. If the new page is shorter, the same clamping lands at its end: 400 becomes 250
    // when the maximum is 250. With the page as context object, the call is dropped if another
    // rebuild deletes it first.
    QTimer::singleShot(0, page, [page, scrolled] {
      if (page) page->verticalScrollBar()->setValue(scrolled);
    });
  }
}

// Two widths with equal keys share one tree. 599 and 600 are both compact yet differ in the second
// part, so crossing 600 rebuilds; going from 700 to 800 does not.
PatientDashboardResponsive::BuildKey PatientDashboardResponsive::keyFor(int width) const {
  return BuildKey{dashboardLayoutFor(width), width < 600};
}

// While the key stays the same, as from 950 to 1100, the existing widgets are just laid out again.
// The test for an empty builtKey_ has to come first, since the comparison dereferences it; in that
// case setState() returns without building.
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
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. No other page was on top then, so the tree is kept.
    if (!event->spontaneous()) {
      setState([] {});
      if (content()) content()->show();  // at once, not with the next turn of the event loop
    }
    return;
  }
  shownOnce_ = true;
  if (offerPending_) {
    // Cleared before the timer is started, so the offer is scheduled once. The zero timer lets
    // this show event finish before the dialog opens, and with this as context object nothing runs
    // if the page is gone by then.
    offerPending_ = false;
    QTimer::singleShot(0, this, [this] { _offerBiometricSetup(); });
  }
}

QCoro::Task<void> PatientDashboardResponsive::_offerBiometricSetup() {
  // The page may be destroyed while the dialog is awaited. After the wait its members are
  // therefore reached through this pointer only, and the web context is fetched anew.
  QPointer<PatientDashboardResponsive> self(this);
  WebContext& context = webContext();
  // The credentials as they are now (a sign-out in between has cleared them).
  if (context.biometricSetupPending && context.biometricSetupUserName && context.biometricSetupPassword) {
    // These copies live in the coroutine for as long as the dialog is awaited, so clearing the web
    // context in the meantime does not affect them.
    const QString userName = *context.biometricSetupUserName;
    const QString password = *context.biometricSetupPassword;
    try {
      auto show = BiometricSetupDialog::show(this, userName, password);
      co_await std::move(show);
    } catch (const std::exception& e) {
      // The exception ends here so that the credentials are still cleared below when the dialog
      // fails.
      clog.exceptionError("Error offering biometric sign-in", e);
    }
    // Cleared whether or not the dialog appeared; the dialog keeps its own copies.
    webContext().clearBiometricSetupInfo();
  }
  // Set after a failed dialog too, and when there was nothing left to offer: it means the attempt
  // is over, not that sign-in was set up.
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
  // Without a brand or a health plan deductibleData stays as it is, unset on a new page. The date
  // comes from now(), so a replaced clock decides it.
  if (brand && brand->hasHealthPlan()) {
    setState([this] { deductibleData = QVariantMap{{"spent", 750.0}, {"max", 750.0}, {"asOfDate", now()}}; });
  }
  co_return;
}

// Completes right after the push and does not wait for the appointments page to close. Changes
// made there are picked up by showEvent() when the dashboard is shown again.
QCoro::Task<void> PatientDashboardResponsive::_navigateToAppointments() {
  Routes::push(this, routes::patientAppointments);
  co_return;
}

// The click handlers drop the returned task. Nothing of this object is used after the wait, so no
// QPointer is held here, unlike in _offerBiometricSetup().
QCoro::Task<void> PatientDashboardResponsive::_logout() {
  auto logout = webContext().logout(this);
  co_await std::move(logout);
}

// An index outside the list is ignored without a rebuild: with one entry, 0 removes it while 1 and
// -1 do nothing. Later entries move down by one, so indexes taken before the call are stale.
// Removing the last entry leaves an empty list, not an unset one.
void PatientDashboardResponsive::dismissThingToDo(int index) {
  if (!thingsToDo || index < 0 || index >= thingsToDo->size()) return;
  setState([&] { thingsToDo->removeAt(index); });
}

void PatientDashboardResponsive::launchSearch() { webContext().launchSearch(this); }

// isVisible() also depends on the parents, so this is false while the dashboard itself is not
// shown, even if the drawer was left open.
bool PatientDashboardResponsive::isDrawerOpen() const { return drawer_ && drawer_->isVisible(); }

// The scrim is raised first and the drawer after it. The other way round the scrim would cover the
// drawer and take its taps. In the wide layout there is no drawer and the call does nothing.
void PatientDashboardResponsive::openDrawer() {
  if (!drawer_) return;
  if (scrim_) {
    scrim_->show();
    scrim_->raise();
  }
  drawer_->show();
  drawer_->raise();
}

// The widgets are hidden, not deleted, because this runs from inside their own handlers: the
// scrim's mouse release and the clicks of the drawer rows.
void PatientDashboardResponsive::closeDrawer() {
  if (scrim_) scrim_->hide();
  if (drawer_) drawer_->hide();
}

// ---------------------------------------------------------------- build

QWidget* PatientDashboardResponsive::build() {
  // These fields are set before the builders are called, since _buildAppBar() and _buildPage()
  // choose their parts by layout_. Once builtKey_ has a value, setState() starts to rebuild.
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
  auto* scaffold = new DashboardScaffold(appBar, body, bottomBar, scrim, drawer);
  // The fields now follow the new tree and are null in the wide layout, which openDrawer() and
  // closeDrawer() check for. As the new drawer starts hidden, a rebuild also closes one that was
  // open.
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
  // The QPointer turns a late call into a no-op if the dashboard has been destroyed.
  inspector.onSetData = [self = QPointer<PatientDashboardResponsive>(this)](const Json& json) {
    if (self) self->setPatientFromJson(json);
  };
  // The title is fixed at build time, whereas the record is fetched through the function when it
  // is asked for. Replacing the record rebuilds the tree, which brings the title up to date.
  return new KeyboardShortcuts(
      scaffold, inspectorTitle(),
      [self = QPointer<PatientDashboardResponsive>(this)]() -> std::optional<Json> {
        if (!self) return std::nullopt;
        return self->inspectorData();
      },
      inspector);
}

QWidget* PatientDashboardResponsive::_buildAppBar(const BrandPtr& brand) {
  auto* bar = new Panel(colors().appBarColor);
  bar->setObjectName("DashboardAppBar");
  bar->setFixedHeight(kAppBarHeight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 0, 12, 0);
  row->setSpacing(8);
  if (layout_ != DashboardLayout::wide) {
    QToolButton* menu = appBarButton("menu", "DashboardMenuButton", "Open navigation menu");
    connect(menu, &QToolButton::clicked, this, [this] { openDrawer(); });
    row->addWidget(menu);
  } else {
    row->addSpacing(8);
  }
  if (brand) {
    auto* logo = new SvgPicture(brand->logoAssetPath());
    logo->setObjectName("DashboardLogo");
    logo->setHeightOnly(32);
    row->addWidget(logo, 0, Qt::AlignVCenter);
  }
  QLabel* title = dashboardText(productNameOf(brand), colors().appBarTextStyle().merged({.fontSize = 18}),
                                "DashboardProductName");
  title->setMinimumWidth(0);
  // The stretch gives the title the spare width and so pushes the buttons to the right edge.
  row->addWidget(title, 1, Qt::AlignVCenter);

  // Shown enabled; they have nothing to open yet.
  row->addWidget(appBarButton("person", "DashboardPersonButton", "Profile"));
  QToolButton* mail = appBarButton("mail_outline", "DashboardMailButton", "Messages");
  auto* dot = new QWidget(mail);
  dot->setObjectName("DashboardMailDot");
  // The dot lies on top of the button, so without this a click on it would not reach the button.
  dot->setAttribute(Qt::WA_TransparentForMouseEvents);
  dot->setFixedSize(8, 8);
  dot->setStyleSheet(QString("background: %1; border-radius: 4px;").arg(dashboardBadgeColor().name()));
  // The dot is in no layout and is placed by hand. The button's fixed width of 40 already holds
  // here, which gives x = 27 and leaves 5 pixels to the right of the 8 pixel dot.
  dot->move(mail->width() - 13, 7);
  row->addWidget(mail);
  return bar;
}

QWidget* PatientDashboardResponsive::_buildDrawer(const BrandPtr& brand) {
  auto* drawer = new Panel(colors().cardBackgroundColor);
  drawer->setObjectName("DashboardDrawer");
  auto* layout = new QVBoxLayout(drawer);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* header = new Panel(colors().appBarColor);
  header->setObjectName("DrawerHeader");
  header->setFixedHeight(160);
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(16, 16, 16, 16);
  headerLayout->setSpacing(8);
  // The stretch above the logo and the name pushes both to the bottom of the fixed-height header.
  headerLayout->addStretch(1);
  if (brand) {
    auto* logo = new SvgPicture(brand->logoAssetPath());
    logo->setObjectName("DrawerLogo");
    logo->setHeightOnly(48);
    headerLayout->addWidget(logo, 0, Qt::AlignLeft);
  }
  headerLayout->addWidget(dashboardText(productNameOf(brand), {.color = QColor(Qt::white), .fontSize = 18,
                                                               .fontWeight = 700, .ellipsis = true},
                                        "DrawerProductName"));
  layout->addWidget(header);

  auto* items = new QVBoxLayout;
  items->setContentsMargins(8, 8, 8, 8);
  items->setSpacing(2);
  for (const NavigationItem& item : kNavigationItems) {
    DashboardCard* row = navigationRow("DrawerItem", item.label, item.icon, colors().textColor,
                                       colors().transparentColor, false);
    const QString label = item.label;
    connect(row, &DashboardCard::clicked, this, [this, label] {
      // The drawer is closed before the search is launched, so it is not still open when the user
      // comes back. For the other items closing it is the whole effect.
      closeDrawer();
      if (label == "Get Care") launchSearch();
    });
    items->addWidget(row);
  }
  items->addWidget(divider(colors().faintColor));
  DashboardCard* signOut =
      navigationRow("DrawerItem", "Sign Out", "logout", colors().textColor, colors().transparentColor, false);
  connect(signOut, &DashboardCard::clicked, this, [this] {
    closeDrawer();
    _logout();
  });
  items->addWidget(signOut);
  items->addStretch(1);
  layout->addLayout(items, 1);
  return drawer;
}

QWidget* PatientDashboardResponsive::_buildSidebar() {
  auto* sidebar = new Panel(sidebarColor());
  sidebar->setObjectName("DashboardSidebar");
  sidebar->setFixedWidth(kSidebarWidth);
  auto* layout = new QVBoxLayout(sidebar);
  layout->setContentsMargins(8, 16, 8, 16);
  layout->setSpacing(2);
  for (const NavigationItem& item : kNavigationItems) {
    // The flag decides both the look of the row and whether it is connected below, so the
    // highlighted row is the one that works.
    const bool selected = QString(item.label) == "Get Care";
    DashboardCard* row = navigationRow("SidebarItem", item.label, item.icon,
                                       selected ? QColor(Qt::black) : colors().textColor,
                                       selected ? QColor(Qt::white) : colors().transparentColor, selected);
    // Only "Get Care" leads somewhere; the other items react without effect.
    if (selected) connect(row, &DashboardCard::clicked, this, [this] { launchSearch(); });
    layout->addWidget(row);
  }
  layout->addWidget(divider(colors().faintColor));
  DashboardCard* signOut =
      navigationRow("SidebarItem", "Sign Out", "logout", colors().textColor, colors().transparentColor, false);
  connect(signOut, &DashboardCard::clicked, this, [this] { _logout(); });
  layout->addWidget(signOut);
  layout->addStretch(1);
  return sidebar;
}

QWidget* PatientDashboardResponsive::_buildGetCareBar(const BrandPtr& brand) {
  QColor color = colors().primaryColor;
  if (brand) {
    try {
      color = brand->primaryColor();
    } catch (const std::exception&) {
      // A brand without a day theme colour keeps the palette's.
    }
  }
  auto* bar = new Panel(color);
  bar->setObjectName("GetCareBar");
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(8, 4, 8, 4);
  auto* button = new DashboardCard;
  button->setObjectName("GetCareButton");
  button->setAccessibleName("Get Care");
  button->setTappable(true);
  button->setCardStyle(QColor(255, 255, 255, 0), QColor(), 20);
  auto* row = new QHBoxLayout(button);
  row->setContentsMargins(16, 6, 20, 6);
  row->setSpacing(8);
  row->addWidget(Icons::label("medical_services", 22, Qt::white), 0, Qt::AlignVCenter);
  row->addWidget(dashboardText("Get Care", {.color = QColor(Qt::white), .fontSize = 16, .fontWeight = 700},
                               "GetCareLabel"),
                 0, Qt::AlignVCenter);
  connect(button, &DashboardCard::clicked, this, [this] { launchSearch(); });
  // Centring keeps the button at its own size. Taps on the bar beside it do not launch the search.
  layout->addWidget(button, 0, Qt::AlignCenter);
  return bar;
}

QWidget* PatientDashboardResponsive::_buildPage(const BrandPtr& brand) {
  const bool compact = layout_ == DashboardLayout::compact;
  const bool wide = layout_ == DashboardLayout::wide;

  auto* scroll = new DashboardPageScroll;
  scroll->setObjectName("DashboardPage");
  // The content takes the viewport's width, so it wraps instead of growing sideways; with the
  // horizontal scroll bar off, wider content could not be reached.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
  // The banner goes into the outer column, outside the margins of the sections, and so spans the
  // full width of the page.
  if (brand && brand->hasHealthPlan()) column->addWidget(_buildHealthPlanBanner(*brand));

  auto* sections = new QVBoxLayout;
  const int side = compact ? 16 : 24;
  // Room for the bottom "Get Care" bar wherever it is shown.
  const int bottom = wide ? 24 : 80;
  sections->setContentsMargins(side, 24, side, bottom);
  sections->setSpacing(0);
  sections->addWidget(_buildWelcomeSection(brand, compact));
  sections->addSpacing(24);
  // The right column needs the wide layout and a brand with something to put in it. The null check
  // comes first because the brand is dereferenced below. The left column has the stretch and takes
  // the width that the right one leaves.
  if (wide && brand && (brand->hasHealthPlan() || brand->hasDiscoverSection())) {
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    row->addWidget(_buildLeftColumn(brand, compact), 1, Qt::AlignTop);
    row->addWidget(_buildRightColumn(*brand), 0, Qt::AlignTop);
    sections->addLayout(row);
  } else {
    sections->addWidget(_buildLeftColumn(brand, compact));
  }
  // Takes up spare height, so that short content stays at the top of a tall window.
  sections->addStretch(1);
  column->addLayout(sections, 1);
  // Handed over last, because QScrollArea expects the widget's layout to be in place before
  // setWidget() is called.
  scroll->setPageContent(content);
  return scroll;
}

}  // namespace corvane
