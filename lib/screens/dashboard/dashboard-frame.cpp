/*
 * Builds the pieces that surround the dashboard's page: app bar, drawer, sidebar and bottom bar.
 * Each is a DashboardPanel that paints its own background and creates its children once, in the
 * constructor, from the brand and palette passed in, so a change of either needs a new object. The
 * drawer and the sidebar make their rows from one shared table through navigationRow(). Clicks
 * lead to callbacks supplied by the owner, which may be empty and are therefore tested before
 * being connected or called.
 */
#include "screens/dashboard/dashboard-frame.h"

#include "screens/dashboard/dashboard-welcome.h"
#include "utilities/color-theme.h"
#include "widgets/app-bar-button.h"
#include "widgets/cards.h"
#include "widgets/icons.h"
#include "widgets/svg-picture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace corvane {

namespace {

constexpr int kAppBarHeight = 56;

// The sidebar's own colour.
QColor sidebarColor() {
  // Follows the theme current at the moment of the call, while the sidebar's other colours come
  // from the palette it is given. The panel stores the result, so it does not change with the
  // theme later.
  return currentColorTheme() == ColorTheme::dark ? QColor::fromRgba(0xFF1B1B1B) : QColor::fromRgba(0xFFD3DDE2);
}

// Without a brand a built-in name stands in, so the title is not left blank.
QString productNameOf(const BrandPtr& brand) { return brand ? brand->productName : QStringLiteral("Corvane"); }

// The drawer's and the sidebar's items (label, icon) before the divider; "Sign Out"
// follows it.
constexpr std::pair<const char*, const char*> kNavigationItems[] = {
    {"Get Care", "medical_services"},        {"Appointments", "calendar_today"}, {"Communications", "message"},
    {"Insurance & Bill Pay", "credit_card"}, {"Patient Profile", "person"},      {"Feedback & Support", "feedback"},
    {"Account Settings", "settings"},
};

// One row of the drawer or the sidebar: its icon and label, tappable over its width.
DashboardCard* navigationRow(const QString& objectName, const QString& label, const QString& icon,
                             const QColor& textColor, const QColor& fill, bool selected) {
  // Created without a parent; the layout it is added to gives it one, and with it an owner. The
  // caller connects the click.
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
  // The stretch of 1 gives the label all the width left beside the icon, and the ellipsis option
  // is for names longer than that.
  layout->addWidget(
      dashboardText(label, {.color = textColor, .fontSize = 14, .fontWeight = selected ? 600 : 400, .ellipsis = true},
                    "NavigationLabel"),
      1, Qt::AlignVCenter);
  return row;
}

// Takes a reference, so callers must test the brand pointer first. The logo has no parent until a
// layout takes it in.
SvgPicture* brandLogo(const Brand& brand, const QString& objectName, int height) {
  auto* logo = new SvgPicture(brand.logoAssetPath());
  logo->setObjectName(objectName);
  logo->setHeightOnly(height);
  return logo;
}

}  // namespace

DashboardPanel::DashboardPanel(QColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {}

// The temporary painter is destroyed at the end of the statement, so painting has ended before the
// event handler returns.
void DashboardPanel::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), color_); }

// An empty openMenu leaves out the menu button, and a null brand leaves out the logo but not the
// title.
DashboardAppBar::DashboardAppBar(const BrandPtr& brand, const AppColors& colors, std::function<void()> openMenu,
                                 QWidget* parent)
    : DashboardPanel(colors.appBarColor, parent) {
  setObjectName("DashboardAppBar");
  setFixedHeight(kAppBarHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 12, 0);
  row->setSpacing(8);
  if (openMenu) {
    QToolButton* menu = roundAppBarButton("menu", "DashboardMenuButton", "Open navigation menu");
    // Moved from only here, after the test above; the connection then holds the callback for as
    // long as the button lives.
    connect(menu, &QToolButton::clicked, this, std::move(openMenu));
    row->addWidget(menu);
  } else {
    // Stands in for the button: with the left margin of 8 the content starts at least 16 from the
    // edge.
    row->addSpacing(8);
  }
  if (brand) row->addWidget(brandLogo(*brand, "DashboardLogo", 32), 0, Qt::AlignVCenter);
  QLabel* title =
      dashboardText(productNameOf(brand), colors.appBarTextStyle().merged({.fontSize = 18}), "DashboardProductName");
  title->setMinimumWidth(0);
  // The only stretching item, so it takes the free width and pushes the two buttons to the right
  // edge.
  row->addWidget(title, 1, Qt::AlignVCenter);

  // Shown enabled; they have nothing to open yet.
  row->addWidget(roundAppBarButton("person", "DashboardPersonButton", "Profile"));
  QToolButton* mail = roundAppBarButton("mail_outline", "DashboardMailButton", "Messages");
  auto* dot = new QWidget(mail);
  dot->setObjectName("DashboardMailDot");
  // Clicks that land on the dot go to the button beneath it.
  dot->setAttribute(Qt::WA_TransparentForMouseEvents);
  dot->setFixedSize(8, 8);
  // A radius of 4 on a square of 8 makes a full circle.
  dot->setStyleSheet(QString("background: %1; border-radius: 4px;").arg(dashboardBadgeColor().name()));
  // Leaves 5 pixels to the right of the dot: on a button 40 wide it would span 27 to 35. The width
  // is read once, so the dot does not follow a later resize.
  dot->move(mail->width() - 13, 7);
  row->addWidget(mail);
}

// Sets no width of its own; kWidth is there for the owner to apply, whereas the sidebar fixes its
// width itself.
DashboardDrawer::DashboardDrawer(const BrandPtr& brand, const AppColors& colors, DashboardNavigation navigation,
                                 std::function<void()> close, QWidget* parent)
    : DashboardPanel(colors.cardBackgroundColor, parent) {
  setObjectName("DashboardDrawer");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* header = new DashboardPanel(colors.appBarColor);
  header->setObjectName("DrawerHeader");
  header->setFixedHeight(160);
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(16, 16, 16, 16);
  headerLayout->setSpacing(8);
  // Pushes the logo and the name to the bottom of the header.
  headerLayout->addStretch(1);
  if (brand) headerLayout->addWidget(brandLogo(*brand, "DrawerLogo", 48), 0, Qt::AlignLeft);
  headerLayout->addWidget(dashboardText(
      productNameOf(brand), {.color = QColor(Qt::white), .fontSize = 18, .fontWeight = 700, .ellipsis = true},
      "DrawerProductName"));
  layout->addWidget(header);

  // Every item closes the drawer first, so that coming back to the dashboard finds it closed.
  const auto closeThen = [close](std::function<void()> action) {
    // Captured by copy, since the connections outlive this constructor and its parameters. With an
    // empty action the row just closes the drawer.
    return [close, action = std::move(action)] {
      if (close) close();
      if (action) action();
    };
  };
  auto* items = new QVBoxLayout;
  items->setContentsMargins(8, 8, 8, 8);
  items->setSpacing(2);
  for (const auto& [label, icon] : kNavigationItems) {
    DashboardCard* row = navigationRow("DrawerItem", label, icon, colors.textColor, colors.transparentColor, false);
    // The row is recognised by its label, so renaming "Get Care" in the table without changing
    // this text would cut the link without a compile error. The sidebar compares in the same way.
    const bool getCare = QString(label) == "Get Care";
    connect(row, &DashboardCard::clicked, this, closeThen(getCare ? navigation.getCare : nullptr));
    items->addWidget(row);
  }
  items->addWidget(dashboardDivider(colors.faintColor, "NavigationDivider"));
  DashboardCard* signOut =
      navigationRow("DrawerItem", "Sign Out", "logout", colors.textColor, colors.transparentColor, false);
  connect(signOut, &DashboardCard::clicked, this, closeThen(navigation.signOut));
  items->addWidget(signOut);
  // Takes the spare height, keeping the rows together at the top.
  items->addStretch(1);
  layout->addLayout(items, 1);
}

// Has no close callback, because the sidebar stays in place when an item is used.
DashboardSidebar::DashboardSidebar(const AppColors& colors, DashboardNavigation navigation, QWidget* parent)
    : DashboardPanel(sidebarColor(), parent) {
  setObjectName("DashboardSidebar");
  setFixedWidth(kWidth);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 16, 8, 16);
  layout->setSpacing(2);
  for (const auto& [label, icon] : kNavigationItems) {
    const bool selected = QString(label) == "Get Care";
    // The selected row is black on white in either theme; the others use the palette's text on a
    // transparent fill.
    DashboardCard* row = navigationRow("SidebarItem", label, icon, selected ? QColor(Qt::black) : colors.textColor,
                                       selected ? QColor(Qt::white) : colors.transparentColor, selected);
    // Only "Get Care" leads somewhere; the other items react without effect.
    if (selected && navigation.getCare) connect(row, &DashboardCard::clicked, this, navigation.getCare);
    layout->addWidget(row);
  }
  layout->addWidget(dashboardDivider(colors.faintColor, "NavigationDivider"));
  DashboardCard* signOut =
      navigationRow("SidebarItem", "Sign Out", "logout", colors.textColor, colors.transparentColor, false);
  // An empty std::function would throw std::bad_function_call when clicked, so it is not connected
  // at all.
  if (navigation.signOut) connect(signOut, &DashboardCard::clicked, this, navigation.signOut);
  layout->addWidget(signOut);
  layout->addStretch(1);
}

// Static because the constructor calls it to work out the base class's argument, before the object
// itself exists. A null brand also falls back to the palette's primary colour.
QColor DashboardGetCareBar::colorOf(const BrandPtr& brand, const AppColors& colors) {
  // A brand without a day theme colour keeps the palette's.
  return brand ? brand->primaryColorOr(colors.primaryColor) : colors.primaryColor;
}

// Does not set its height; kHeight is left for the owner to apply.
DashboardGetCareBar::DashboardGetCareBar(const BrandPtr& brand, const AppColors& colors, std::function<void()> getCare,
                                         QWidget* parent)
    : DashboardPanel(colorOf(brand, colors), parent) {
  setObjectName("GetCareBar");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  auto* button = new DashboardCard;
  button->setObjectName("GetCareButton");
  button->setAccessibleName("Get Care");
  button->setTappable(true);
  // Alpha 0 makes the white fully transparent, so the bar's own colour shows behind the button.
  button->setCardStyle(QColor(255, 255, 255, 0), QColor(), 20);
  auto* row = new QHBoxLayout(button);
  row->setContentsMargins(16, 6, 20, 6);
  row->setSpacing(8);
  row->addWidget(Icons::label("medical_services", 22, Qt::white), 0, Qt::AlignVCenter);
  row->addWidget(
      dashboardText("Get Care", {.color = QColor(Qt::white), .fontSize = 16, .fontWeight = 700}, "GetCareLabel"), 0,
      Qt::AlignVCenter);
  if (getCare) connect(button, &DashboardCard::clicked, this, std::move(getCare));
  // Centred without stretch, so only the button reacts to a tap and not the whole strip.
  layout->addWidget(button, 0, Qt::AlignCenter);
}

}  // namespace corvane
