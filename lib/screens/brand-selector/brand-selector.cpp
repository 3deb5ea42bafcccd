/*
 * Lists the brands as cards, each with the API hosts and environments discovered for it, and
 * switches the app to the row that is clicked. Cards are built with empty sections, then one
 * coroutine per brand runs discovery and redraws its own section from the shared maps of results
 * and loading flags. Replaced widgets stay in the widget tree, marked and hidden, until the event
 * loop deletes them, so lookups have to skip them. A choice is checked again against the current
 * brand document, applied to the session, stored, and only then reported to the opener before the
 * page closes.
 */
#include "screens/brand-selector/brand-selector.h"

#include "services/environment-discovery-service.h"
#include "utilities/app-log.h"
#include "utilities/text-styles.h"
#include "web-context.h"
#include "widgets/keyboard-access.h"
#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/page-parts.h"
#include "widgets/progress-ring.h"
#include "widgets/screen.h"
#include "widgets/svg-picture.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The fallback handed to primaryColorOr() wherever a brand's colour is used.
const QColor kStandardBlue = QColor::fromRgba(0xFF2196F3);
const QColor kLightGrey(0xE0, 0xE0, 0xE0);
const QColor kGrey(0x75, 0x75, 0x75);
const QColor kNearBlack(0x21, 0x21, 0x21);

// Builds a style sheet colour from the red, green and blue parts; the colour's own alpha is
// ignored in favour of opacity. The standard blue at 0.1 gives "rgba(33, 150, 243, 0.1)".
QString rgba(const QColor& color, double opacity) {
  return QString("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}

// A label for text from the brand document: always plain text.
QLabel* plainLabel(const QString& text, const TextStyle& style) {
  auto* label = new QLabel;
  // Without this QLabel would guess the format and render a text that looks like markup; now "<b>"
  // is shown as typed.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  style.applyTo(label);
  // Inside a styled button the palette gives way to the button's style sheet.
  if (style.color) label->setStyleSheet(QString("color: %1; background: transparent;").arg(style.color->name()));
  return label;
}

// Text for the log only. A brand without hosts gives "null", a readable list gives "[a, b]", and a
// list that cannot be read is printed as its raw JSON, so logging does not stop the load.
QString hostsText(const Brand& brand) {
  if (!brand.apiHosts) return QStringLiteral("null");
  try {
    return "[" + brand.apiHostList().join(", ") + "]";
  } catch (const std::exception&) {
    return QString::fromStdString(brand.apiHosts->dump());
  }
}

// Takes a widget out of the page; it is deleted once control is back in the event loop
// (a row may be replacing its own section from its click).
void retire(QWidget* widget) {
  // The mark that isRetired() looks for. Hiding alone would not do, because findChildren() still
  // returns the widget until it is deleted.
  widget->setProperty("retired", true);
  widget->hide();
  widget->deleteLater();
}

// Whether the widget, or a parent below `top`, has been taken out of the page.
bool isRetired(const QWidget* widget, const QWidget* top) {
  // Walks up the parents because retire() marks only the widget taken from a layout: a row inside
  // a retired host section carries no mark itself. The mark of top is not looked at.
  for (const QWidget* w = widget; w && w != top; w = w->parentWidget())
    if (w->property("retired").toBool()) return true;
  return false;
}

// Passes on currentBrand() without adding a default, so callers check the result for null.
BrandPtr currentOrDefault(const Brands& brands) { return brands.currentBrand(); }

// The brand's header: its logo on a tile of its colour, its names beside.
QWidget* brandHeader(const Brand& brand) {
  const QColor primary = brand.primaryColorOr(kStandardBlue);
  auto* header = new QWidget;
  header->setObjectName("BrandHeader");
  QHBoxLayout* row = rowLayoutOf(header, QMargins(16, 16, 16, 16), 16);
  auto* tile = new QFrame;
  tile->setObjectName("BrandLogoTile");
  tile->setFixedSize(56, 56);
  tile->setStyleSheet(QString("#BrandLogoTile { background: %1; border-radius: 12px; }").arg(rgba(primary, 0.1)));
  auto* tileLayout = new QHBoxLayout(tile);
  tileLayout->setContentsMargins(8, 8, 8, 8);
  QString logoPath;
  try {
    // When the brand cannot give a path, one is made from its id: "north" leads to
    // "assets/svg/north/logo.svg".
    logoPath = brand.logoAssetPath();
  } catch (const std::exception&) {
    logoPath = "assets/svg/" + brand.id + "/logo.svg";
  }
  auto* logo = new SvgPicture(logoPath);
  if (isSafePathComponent(brand.id) && logo->isValidPicture()) {
    logo->setObjectName("BrandLogo");
    logo->setHeightOnly(36);
    tileLayout->addWidget(logo, 0, Qt::AlignCenter);
  } else {
    // Not yet in a layout and without a parent, so nothing else would delete it.
    delete logo;
    auto* icon = Icons::label("business", 32, primary);
    icon->setObjectName("BrandLogoPlaceholder");
    tileLayout->addWidget(icon, 0, Qt::AlignCenter);
  }
  row->addWidget(tile, 0, Qt::AlignVCenter);
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  auto* title = plainLabel(brand.healthSystemName, TextStyle{.color = primary, .fontSize = 18, .fontWeight = 700});
  title->setObjectName("HealthSystemName");
  title->setWordWrap(true);
  auto* product = plainLabel(brand.productName, TextStyle{.color = kGrey, .fontSize = 14});
  product->setObjectName("ProductName");
  product->setWordWrap(true);
  names->addWidget(title);
  names->addWidget(product);
  row->addLayout(names, 1);
  return header;
}

}  // namespace

BrandSelectorScreen::BrandSelectorScreen(std::function<void()> onBrandChosen, QWidget* parent)
    : QWidget(parent), onBrandChosen_(std::move(onBrandChosen)) {
  setObjectName("BrandSelectorScreen");
  // A QWidget subclass paints the background from its style sheet only with this attribute set.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet("#BrandSelectorScreen { background: #FAFAFA; }");
  QVBoxLayout* page = columnLayoutOf(this);

  // The app bar: back control and title.
  auto* bar = new QWidget;
  bar->setObjectName("BrandSelectorAppBar");
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setStyleSheet("#BrandSelectorAppBar { background: white; border-bottom: 1px solid #EEEEEE; }");
  bar->setFixedHeight(64);
  QHBoxLayout* barRow = rowLayoutOf(bar, QMargins(8, 0, 16, 0), 8);
  QPushButton* back =
      roundIconButton("arrow_back", QColor(0x1C, 0x1B, 0x1F), "Back", "BackButton", {}, "rgba(0, 0, 0, 0.08)");
  connect(back, &QPushButton::clicked, this, [this] { closePage(); });
  // _orderFocusStops() looks up the same name as the start of the tab order.
  setBackControl(this, "BackButton");
  barRow->addWidget(back);
  auto* title = new QLabel("Select Brand");
  title->setObjectName("BrandSelectorTitle");
  TextStyle{.color = QColor(0x1C, 0x1B, 0x1F), .fontSize = 22}.applyTo(title);
  barRow->addWidget(title, 1);
  page->addWidget(bar);

  scroll_ = pageScrollArea("BrandSelectorBody");
  scroll_->setStyleSheet(
      "QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }");
  auto* body = new QWidget;
  cards_ = new QVBoxLayout(body);
  cards_->setContentsMargins(16, 16, 16, 16);
  cards_->setSpacing(16);
  scroll_->setWidget(body);
  page->addWidget(scroll_, 1);

  // A whole new brand configuration (a new load) lists its brands anew.
  connect(&webContext().environment(), &Environment::brandsChanged, this, [this] {
    // Cards before discovery, as in the constructor. Results of an earlier discovery are kept, so
    // a brand that is still listed shows its rows again at once while the new load runs.
    _buildBrandCards();
    _loadAllBrandEnvironments();
  });

  // The cards have to exist before the two loaders start, because these draw into the cards'
  // sections and _buildEnvironmentSection() does nothing for a brand without a card.
  _buildBrandCards();
  _loadAllBrandEnvironments();
  loadSelectedEnvironment();
}

BrandSelectorScreen::~BrandSelectorScreen() = default;

// Starts one independent load per brand and waits for none, so a slow or failing brand does not
// hold up the others. If the brands cannot be read this only logs, since _buildBrandCards() shows
// an error for the same failure.
void BrandSelectorScreen::_loadAllBrandEnvironments() {
  std::vector<BrandPtr> brands;
  try {
    brands = webContext().brands().sorted();
  } catch (const std::exception& e) {
    printLine("Error loading environments: " + errorText(e));
    return;
  }
  for (const BrandPtr& brand : brands) _loadBrandEnvironments(brand);
}

// Takes the brand by value to keep it alive across the wait. The loading flag is set and drawn
// before discovery starts, and cleared on success and on failure alike. If two loads of one brand
// overlap, the one that ends last decides what is shown.
QCoro::Task<void> BrandSelectorScreen::_loadBrandEnvironments(BrandPtr brand) {
  QPointer<BrandSelectorScreen> self(this);
  const QString id = brand->id;
  printLine("Loading environments for brand: " + id);
  printLine("Brand apiHosts: " + hostsText(*brand));
  // The progress ring appears only when no earlier discovery is stored; on a reload the old rows
  // stay visible and usable.
  _loading[id] = true;
  _buildEnvironmentSection(id);
  try {
    auto discover = webContext().environment().environmentDiscoveryService().discoverEnvironments(brand);
    std::shared_ptr<const BrandDiscovery> found = co_await std::move(discover);
    printLine("Discovery result for " + id + ": " + QString::number(found->hosts.size()) + " hosts");
    // The page may have been closed during the wait. Up to here only locals are used; everything
    // below touches members.
    if (!self) co_return;
    _discoveries[id] = std::move(found);
    _loading[id] = false;
    _buildEnvironmentSection(id);
  } catch (const std::exception& e) {
    printLine("Error loading environments for " + id + ": " + errorText(e));
    if (!self) co_return;
    // Earlier results stay in _discoveries. Without any, the section changes from the ring to "No
    // API hosts configured".
    _loading[id] = false;
    _buildEnvironmentSection(id);
  }
}

// Reads the stored environment key of the current brand. Until it arrives selectedKey_ is empty
// and no row carries the check.
QCoro::Task<void> BrandSelectorScreen::loadSelectedEnvironment() {
  QPointer<BrandSelectorScreen> self(this);
  BrandPtr current;
  try {
    current = currentOrDefault(webContext().brands());
  } catch (const std::exception&) {
  }
  // Also reached when the brands could not be read; the page then works without a check mark.
  if (!current) co_return;
  // A named local, so the service lives in the coroutine frame for as long as its read is pending.
  BrandsService service = webContext().environment().brandsService();
  auto read = service.currentEnvironment(current);
  const QString key = co_await std::move(read);
  if (!self) co_return;
  selectedKey_ = key;
  // Only a row of the current brand can be selected, so redrawing this one section is enough.
  _buildEnvironmentSection(current->id);
}

void BrandSelectorScreen::_buildBrandCards() {
  // takeAt() hands the layout item to the caller, who must delete it; the widget it held is
  // separate and is retired instead. The stretch at the end has no widget.
  while (QLayoutItem* item = cards_->takeAt(0)) {
    if (QWidget* w = item->widget()) retire(w);
    delete item;
  }
  listed_.clear();
  auto* heading = new QLabel("Choose your healthcare provider");
  heading->setObjectName("BrandSelectorHeading");
  TextStyle{.color = kNearBlack, .fontSize = 20, .fontWeight = 600}.applyTo(heading);
  cards_->addWidget(heading);
  try {
    Brands& brands = webContext().brands();
    const BrandPtr current = currentOrDefault(brands);
    for (const BrandPtr& brand : brands.sorted()) {
      // _buildEnvironmentSection() finds the brand here by id, so each card needs its entry before
      // the sections are filled.
      listed_.insert(brand->id, brand);
      cards_->addWidget(_buildBrandCard(brand, current));
    }
  } catch (const std::exception& e) {
    // Cards made before the error stay, with the message below them.
    cards_->addWidget(Screen::renderError("BrandSelectorScreen", "brand cards", errorText(e)));
  }
  cards_->addStretch(1);
  // Done once the cards are in the layout and so children of the page, because card() finds them
  // by searching those children.
  for (const QString& id : listed_.keys()) _buildEnvironmentSection(id);
}

// Makes the card's frame, header and an empty section. The current brand is recognised by its id,
// not by its pointer, so a reloaded brand object still matches.
QWidget* BrandSelectorScreen::_buildBrandCard(const BrandPtr& brand, const BrandPtr& current) {
  const bool isCurrent = current && current->id == brand->id;
  auto* card = new QFrame;
  card->setObjectName("BrandCard");
  // card() finds the frame through this property.
  card->setProperty("brandId", brand->id);
  card->setProperty("current", isCurrent);
  card->setStyleSheet(QString("QFrame#BrandCard { background: white; border: %1px solid %2; border-radius: 12px; }")
                          .arg(isCurrent ? 2 : 1)
                          .arg(isCurrent ? brand->primaryColorOr(kStandardBlue).name() : kLightGrey.name()));
  // Equal to the border width, 2 for the current brand and 1 otherwise, so the content does not
  // paint over the border.
  const int inset = isCurrent ? 2 : 1;
  QVBoxLayout* column = columnLayoutOf(card, QMargins(inset, inset, inset, inset));
  column->addWidget(brandHeader(*brand));
  auto* divider = new QFrame;
  divider->setObjectName("BrandCardDivider");
  divider->setFixedHeight(1);
  divider->setStyleSheet("background: #EEEEEE; border: none;");
  column->addWidget(divider);
  auto* section = new QWidget;
  section->setObjectName("EnvironmentSection");
  columnLayoutOf(section, QMargins(0, 8, 0, 0));  // filled by _buildEnvironmentSection
  column->addWidget(section);
  return card;
}

QWidget* BrandSelectorScreen::card(const QString& brandId) const {
  for (QFrame* frame : findChildren<QFrame*>("BrandCard")) {
    // Right after a rebuild two frames can carry the same id, the old one waiting for deletion;
    // only the live one may be returned.
    if (frame->property("brandId").toString() == brandId && !isRetired(frame, this)) return frame;
  }
  return nullptr;
}

// Needs both host and key, because one key can appear under several hosts of a brand. Returns null
// when the brand has no card or no live row matches.
QWidget* BrandSelectorScreen::row(const QString& brandId, const QString& host, const QString& key) const {
  QWidget* owner = card(brandId);
  if (!owner) return nullptr;
  for (QPushButton* button : owner->findChildren<QPushButton*>("EnvironmentRow")) {
    if (isRetired(button, owner)) continue;  // a section being replaced
    if (button->property("host").toString() == host && button->property("environmentKey").toString() == key)
      return button;
  }
  return nullptr;
}

// Chains the rows in shown order, starting from the back button. By default the tab order follows
// creation, and sections are filled in the order discoveries arrive, so a brand lower down could
// otherwise come first.
void BrandSelectorScreen::_orderFocusStops() {
  QWidget* previous = findChild<QWidget*>("BackButton");
  if (!previous) return;
  // Goes by layout position, which is what the user sees. The stretch yields no widget, and the
  // heading contains no rows.
  for (int i = 0; i < cards_->count(); ++i) {
    QWidget* owner = cards_->itemAt(i)->widget();
    if (!owner || isRetired(owner, this)) continue;
    // Rows are made in the order they are shown.
    for (QPushButton* row : owner->findChildren<QPushButton*>("EnvironmentRow")) {
      if (isRetired(row, owner)) continue;
      setTabOrder(previous, row);
      previous = row;
    }
  }
}

// Empties one card's section and draws it again from the current state: a ring, a notice, or one
// block per offered host. It can be called at any time, and is called whenever a load starts or
// ends or the selected key arrives.
void BrandSelectorScreen::_buildEnvironmentSection(const QString& brandId) {
  QWidget* owner = card(brandId);
  const BrandPtr brand = listed_.value(brandId);
  // A load may end after its brand has left the list; its result then has nowhere to go and is
  // ignored here.
  if (!owner || !brand) return;
  // Runs on each way out below, the early returns included, since every redraw replaces rows and
  // breaks the tab chain.
  const auto reorder = qScopeGuard([this] { _orderFocusStops(); });
  QWidget* section = owner->findChild<QWidget*>("EnvironmentSection");
  // The cast relies on _buildBrandCard() having given the section a column layout.
  auto* layout = static_cast<QVBoxLayout*>(section->layout());
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) retire(w);
    delete item;
  }
  const auto found = _discoveries.value(brandId);
  if (!found && _loading.value(brandId, false)) {
    auto* ring = new ProgressRing(brand->primaryColorOr(kStandardBlue), 24);
    ring->setObjectName("EnvironmentLoading");
    layout->addWidget(ring, 0, Qt::AlignCenter);
    layout->addSpacing(16);
    return;
  }
  // Only hosts the app may talk to are offered (https; plain http only on this machine).
  std::vector<const ApiHostDiscovery*> offered;
  // The list points into found->hosts; the local shared pointer keeps that alive until the blocks
  // are built. Without a discovery the list stays empty and the notice is shown.
  if (found) {
    for (const ApiHostDiscovery& host : found->hosts) {
      if (Environment::isOfferedApiHost(*brand, host.host))
        offered.push_back(&host);
      else
        printLine("Not offering API host " + host.host + " of brand " + brandId + ": only https hosts are used");
    }
  }
  if (offered.empty()) {
    auto* none = plainLabel("No API hosts configured", TextStyle{.color = kGrey, .fontSize = 14});
    none->setObjectName("NoApiHosts");
    none->setContentsMargins(16, 8, 16, 16);
    layout->addWidget(none);
    return;
  }
  for (size_t i = 0; i < offered.size(); ++i) {
    // The last block is told so because it contains the card's bottom row: with three hosts only i
    // = 2 passes true.
    layout->addWidget(_buildHostSection(brand, *offered[i], i + 1 == offered.size()));
  }
}

QWidget* BrandSelectorScreen::_buildHostSection(const BrandPtr& brand, const ApiHostDiscovery& host, bool lastHost) {
  const QColor primary = brand->primaryColorOr(kStandardBlue);
  auto* section = new QWidget;
  section->setObjectName("HostSection");
  section->setProperty("host", host.host);
  QVBoxLayout* column = columnLayoutOf(section);

  auto* header = new QWidget;
  QHBoxLayout* headerRow = rowLayoutOf(header, QMargins(16, 8, 16, 4), 6);
  headerRow->addWidget(Icons::label("expand_more", 18, kGrey));
  auto* hostLabel = plainLabel(
      host.host, TextStyle{.color = QColor(0x61, 0x61, 0x61), .fontSize = 13, .fontWeight = 500, .ellipsis = true});
  hostLabel->setObjectName("HostName");
  headerRow->addWidget(hostLabel, 1);
  column->addWidget(header);

  BrandPtr current;
  QString apiBaseUrl;
  // A failed read costs only the check mark; the rows are built and can be clicked all the same.
  try {
    current = currentOrDefault(webContext().brands());
    apiBaseUrl = webContext().environment().apiBaseUrl();
  } catch (const std::exception&) {
  }
  const auto environments = host.sortedEnvironments();
  for (size_t i = 0; i < environments.size(); ++i) {
    const discovery::Environment& environment = environments[i];
    // The row of the brand, environment and host in use carries the check.
    const bool selected = current && current->id == brand->id && selectedKey_ && *selectedKey_ == environment.key &&
                          apiBaseUrl == host.host;
    // True for a single row per card: with two hosts and three environments on the second, only
    // the third row of the second host. Its rounded corners keep the hover and pressed colours
    // inside the card's outline.
    const bool lastRow = lastHost && i + 1 == environments.size();
    auto* row = new QPushButton;
    row->setObjectName("EnvironmentRow");
    // row() matches the host and environmentKey properties, so they must hold the same strings as
    // the discovery.
    row->setProperty("brandId", brand->id);
    row->setProperty("host", host.host);
    row->setProperty("environmentKey", environment.key);
    row->setProperty("selected", selected);
    // The brand's name first: several brands may list the same environment and host.
    row->setAccessibleName(brand->healthSystemName + ", " + environment.name + ", " + host.host);
    if (selected) row->setAccessibleDescription("Selected");
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(60);
    row->setStyleSheet(QString("QPushButton { border: none; background: transparent; %1 }"
                               "QPushButton:hover { background: rgba(0, 0, 0, 0.04); }"
                               "QPushButton:pressed { background: %2; }")
                           .arg(lastRow ? "border-bottom-left-radius: 11px; border-bottom-right-radius: 11px;" : "")
                           .arg(rgba(primary, 0.12)));
    QHBoxLayout* line = rowLayoutOf(row, QMargins(40, 8, 16, 8), 12);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* name = plainLabel(environment.name, TextStyle{.color = kNearBlack, .fontSize = 15, .fontWeight = 600});
    name->setObjectName("EnvironmentName");
    titleRow->addWidget(name);
    if (environment.isDefault) {
      auto* badge = new QLabel("DEFAULT");
      badge->setObjectName("DefaultBadge");
      badge->setStyleSheet(QString("QLabel { background: %1; color: %2; border-radius: 4px; padding: 1px 6px;"
                                   " font-size: 10px; font-weight: 700; }")
                               .arg(rgba(primary, 0.12), primary.name()));
      titleRow->addWidget(badge, 0, Qt::AlignVCenter);
    }
    titleRow->addStretch(1);
    text->addLayout(titleRow);
    auto* description =
        plainLabel(environment.description, TextStyle{.color = kGrey, .fontSize = 13, .ellipsis = true});
    description->setObjectName("EnvironmentDescription");
    text->addWidget(description);
    line->addLayout(text, 1);
    auto* version =
        plainLabel(environment.apiVersion, TextStyle{.color = QColor(0x42, 0x42, 0x42),
                                                     .fontSize = 11,
                                                     .fontFamilies = QStringList{"DejaVu Sans Mono", "monospace"}});
    version->setObjectName("ApiVersionBadge");
    version->setStyleSheet("QLabel { color: #424242; background: #EEEEEE; border-radius: 4px; padding: 2px 6px; }");
    line->addWidget(version, 0, Qt::AlignVCenter);
    // Rows that are not selected get an empty widget of the same size, which keeps the version
    // badges in one column.
    QWidget* mark = selected ? static_cast<QWidget*>(Icons::label("check_circle", 22, primary)) : new QWidget;
    mark->setObjectName(selected ? "SelectedCheck" : "NoCheck");
    mark->setFixedSize(22, 22);
    line->addWidget(mark, 0, Qt::AlignVCenter);

    // Captures copies, because a reload can replace the discovery that host and environment refer
    // to while the row still exists.
    connect(row, &QPushButton::clicked, this, [this, brand, environment, hostText = host.host] {
      _selectBrandWithEnvironment(brand, environment, hostText);
    });
    column->addWidget(row);
  }
  if (lastHost) column->addSpacing(4);
  return section;
}

// Carries out a choice: refuse if one is under way or a token request runs, check the offer again,
// switch the session, store, drop tokens of another host, then report and close. The arguments are
// taken by value because the clicked row and its data may go during the waits.
QCoro::Task<void> BrandSelectorScreen::_selectBrandWithEnvironment(BrandPtr brand, discovery::Environment environment,
                                                                   QString host) {
  if (choosing_) co_return;  // the page is closing on an earlier choice
  // A sign-in, refresh or password reset on its way keeps the host it was sent to.
  if (webContext().auth().isTokenRequestRunning()) {
    printLine("Brand choice refused while a sign-in runs: " + brand->id);
    co_return;
  }
  QPointer<BrandSelectorScreen> self(this);
  QPointer<Environment> session(&webContext().environment());
  // The brand document may have been refreshed while the page was open: the choice is
  // applied to the brand as the document now has it, and only while it still offers
  // the host.
  const std::shared_ptr<Brands> brands = session->sharedBrands();
  // The local shared pointer holds the document during the lookup. With no document, or with the
  // brand removed from it, chosen is null and the choice is refused.
  const BrandPtr chosen = brands ? brands->findById(brand->id) : nullptr;
  if (!chosen || !chosen->enabled || !Environment::isOfferedApiHost(*chosen, host)) {
    printLine("Brand choice no longer offered: " + brand->id + " at " + host);
    // The page stays open and is built anew, so the user sees what is on offer now.
    _buildBrandCards();
    _loadAllBrandEnvironments();
    co_return;
  }
  choosing_ = true;
  // Has to be read before the switch below, which changes it; the comparison after the waits needs
  // the old value.
  const QString previousHost = session->apiBaseUrl();
  // Read before the switch: a change of host ends the session, which forgets the pair
  // in memory (the keychain's copy is cleared below).
  const bool hadPair = webContext().accessToken.value || webContext().refreshToken.value;
  // Brand, environment key and host all change at once, before anything is stored.
  session->setCurrentBrand(chosen);
  BrandsService service = session->brandsService();
  // Both tasks are created before the first wait. A QCoro task starts running when it is called,
  // so waiting for the key first would let other events run with the new brand and the old host.
  auto storeKey = service.setCurrentEnvironment(chosen, environment.key);
  auto storeHost = session->selectApiHost(chosen, host);
  co_await std::move(storeKey);
  co_await std::move(storeHost);
  // A session signed in at another API host is not carried over to this one.
  if (host != previousHost && hadPair) {
    auto clear = webContext().clearTokensFromPreferences();
    co_await std::move(clear);
  }
  // Storing and clearing finish even if the page is closed meanwhile; only the callback and the
  // closing need it.
  if (!self) co_return;
  // Called while the page is still open, because the function is a member; closing comes last and
  // nothing after it touches the page.
  if (onBrandChosen_) onBrandChosen_();
  closePage();
}

void BrandSelectorScreen::closePage() { popIfOnTop(this); }

}  // namespace corvane
