/*
 * Shows a provider's contacts as tappable rows and starts a call or an e-mail from them. The outer
 * view collects the contacts, decides from the window width where number types stand, and creates
 * one row per displayed contact. Each row builds its layout once, and a tap runs activate(), which
 * opens link() and reports a failure in a snack bar. When a heights calculator is given, both
 * levels attach their boxes to it under section names.
 */
#include "clickable-contact-info.h"

#include "models/search-doctors-model.h"
#include "models/search-locations-model.h"
#include "platform/link-launcher.h"
#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "utilities/phone-formatter.h"
#include "widgets/border-container.h"
#include "widgets/box-no-op.h"
#include "widgets/cards.h"
#include "widgets/clamped-label.h"
#include "widgets/icons.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"
#include "widgets/section-headings.h"
#include "widgets/snackbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

namespace corvane {

namespace {

// One line that is clipped where it does not fit; centred rows keep its natural width.
QLabel* clippedLine(const QString& text, const QString& objectName, bool centred) {
  QLabel* label = plainText(text, LinkStyle(), objectName);
  label->setWordWrap(false);
  // Ignored lets the layout make the label narrower than its text, which clips it. A centred row
  // needs the text's own width, or there would be nothing to centre.
  label->setSizePolicy(centred ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Fixed);
  if (!centred) label->setMinimumWidth(0);
  return label;
}

}  // namespace

// ---------------------------------------------------------------- ClickableContact

ClickableContact::ClickableContact(Contact c, std::shared_ptr<BodyHeightsCalculatorBase> bodyHeights,
                                   CrossAxisAlignment crossAxisAlignment, int row, PhoneNumberTypeLocation where,
                                   QWidget* parent)
    : QWidget(parent), contact(std::move(c)), position(row), numberTypeLocation(where) {
  setObjectName("ClickableContact");
  const auto colors = AppConfig::colors();
  auto* tap = new DashboardCard;
  tap->setObjectName("ClickableContact.tap");
  tap->setCardStyle(QColor(Qt::transparent), QColor(), 4);
  setAccessibleRole(tap, QAccessible::Link);
  tap->setTappable(true);
  // A number type is read before the value, as in "Mobile" and then the number; without a type the
  // value stands alone.
  tap->setAccessibleName((contact.numberType ? *contact.numberType + " " : QString()) + displayValue());

  auto* content = new QWidget;
  auto* line = rowLayoutOf(content);
  auto* iconBox = new QWidget;
  auto* iconLayout = new QVBoxLayout(iconBox);
  iconLayout->setContentsMargins(0, 2, 4, 0);
  iconLayout->addWidget(Icons::label(icon(), 20, colors->linkColor));
  line->addWidget(iconBox, 0, Qt::AlignTop);

  const bool center = crossAxisAlignment == CrossAxisAlignment::center;
  // In a narrow window the type goes on a line above the number; without a type the number stands
  // alone.
  if (isPhone() && numberTypeLocation == PhoneNumberTypeLocation::top) {
    auto* texts = new QWidget;
    auto* column = columnLayoutOf(texts);
    if (contact.numberType) column->addWidget(clippedLine(*contact.numberType, "ClickableContact.label", center));
    column->addWidget(clippedLine(displayValue(), "ClickableContact.value", center));
    line->addWidget(texts, center ? 0 : 1);
  } else if (isPhone()) {
    QLabel* value = clippedLine(displayValue(), "ClickableContact.value", center);
    value->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // One width for the numbers makes the types beside them start at the same place in
    // start-aligned rows.
    value->setFixedWidth(86);
    line->addWidget(value, 0, Qt::AlignVCenter);
    line->addSpacing(4);
    if (contact.numberType) {
      QLabel* label = clippedLine(*contact.numberType, "ClickableContact.label", center);
      line->addWidget(label, center ? 0 : 1, Qt::AlignVCenter);
    } else if (!center) {
      // With no type to take up the free width, this stretch keeps the number beside its icon.
      line->addStretch(1);
    }
  } else {
    // An e-mail address may wrap onto a second line before it is cut, unlike the clipped phone
    // lines. A contact that is neither phone nor e-mail also lands here, with an empty value.
    auto* address = new ClampedLabel(displayValue(), 2, LinkStyle(), center ? Qt::AlignHCenter : Qt::AlignLeft);
    address->setObjectName("ClickableContact.value");
    line->addWidget(address, 1, Qt::AlignVCenter);
  }
  if (center) {
    // The icon is already in the row, so the leading stretch has to be inserted at index 0.
    line->insertStretch(0, 1);
    line->addStretch(1);
  }

  auto* rowBox = new BorderContainer(content, "ClickableContactRow");
  auto* tapLayout = new QVBoxLayout(tap);
  tapLayout->setContentsMargins(0, 0, 0, 0);
  tapLayout->addWidget(rowBox);
  auto* outerBox = new BorderContainer(tap, "ClickableContact", {.padding = QMarginsF(0, 2, 0, 0)});
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(outerBox);

  const QString name = "contact." + QString::number(position);
  // Row 0 attaches "contact.0" to the outer box, which includes the 2 of space above, and
  // "contact.0.row" to the box inside the tap area.
  if (bodyHeights) {
    bodyHeights->section(name).attach(outerBox);
    bodyHeights->section(name + ".row").attach(rowBox);
  }
  connect(tap, &DashboardCard::clicked, this, [this] { activate(); });
}

QString ClickableContact::displayValue() const {
  if (isPhone()) return PhoneFormatter::formatPhoneNumber(contact.phoneNumber.value_or(QString()));
  if (isEmail()) return contact.emailAddress.value_or(QString());
  return {};
}

QString ClickableContact::icon() const {
  // Fax is tested first, because a fax number would otherwise fall through to the phone icon.
  if (isFax()) return QStringLiteral("print");
  if (isEmail()) return QStringLiteral("email");
  return QStringLiteral("phone");
}

QString ClickableContact::link() const {
  // Built from the stored number, not from the formatted text on display.
  if (isPhone()) return LinkLauncher::telLink(contact.phoneNumber.value_or(QString()));
  if (isEmail()) return LinkLauncher::mailtoLink(contact.emailAddress.value_or(QString()));
  return {};
}

QCoro::Task<bool> ClickableContact::activate() {
  // The row may be deleted while the link is opening. The link and the message are therefore
  // worked out before the wait, and the row is reached only through this guarded pointer
  // afterwards.
  QPointer<ClickableContact> self(this);
  const QString target = link();
  const QString failure = isPhone() ? "Unable to call " + contact.phoneNumber.value_or(QString())
                                    : "Unable to email " + contact.emailAddress.value_or(QString());
  bool opened = false;
  // An empty link is not launched; it counts as a failure and leads to the same message.
  if (!target.isEmpty()) {
    auto open = LinkLauncher::open(target);
    opened = co_await std::move(open);
  }
  // The pointer is tested before isVisible(), and a row that is gone or hidden shows no message.
  // The result is returned in either case.
  if (!opened && self && self->isVisible()) Snackbar::show(self, failure);
  co_return opened;
}

// ---------------------------------------------------------------- ClickableContactInfo

namespace {
// Called from the member initialisers, so the exception leaves the constructor and is not caught
// by the try block in its body. One record is enough, and both may be given.
Contacts makeContacts(const DoctorContactInfo* doctor, const LocationContactInfo* location, int maxContacts) {
  if (!doctor && !location) throw std::invalid_argument("Invalid contactInfoParm");
  return Contacts(doctor, location, maxContacts);
}
}  // namespace

// Members are initialised in the order the class declares them: options first, then contacts,
// which reads options.maxContacts, then displayContacts. Reordering the declarations would read
// values not yet set.
ClickableContactInfo::ClickableContactInfo(const DoctorContactInfo* doctor, const LocationContactInfo* location,
                                           ClickableContactInfoOptions o, QWidget* parent)
    : QWidget(parent),
      options(std::move(o)),
      contacts(makeContacts(doctor, location, options.maxContacts)),
      displayContacts(contacts.displayContacts()) {
  setObjectName("ClickableContactInfo");
  // Without a calculator nothing is measured.
  const std::shared_ptr<BodyHeightsCalculatorBase>& bodyHeights = options.bodyHeights;
  const double windowWidth = options.windowWidth ? *options.windowWidth : windowWidthOf(parent);
  // A width of 410 still puts types on top; anything above it puts them at the right. The choice
  // is made once here and does not follow later resizing.
  numberTypeLocation_ = windowWidth > 410 ? PhoneNumberTypeLocation::right : PhoneNumberTypeLocation::top;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QWidget* built = nullptr;
  try {
    if (contacts.isEmpty()) {
      built = new BoxNoOp;
    } else {
      // Without an alignment flag the heading fills the column's width; centred, it keeps its own
      // width.
      const Qt::Alignment align =
          options.crossAxisAlignment == CrossAxisAlignment::center ? Qt::AlignHCenter : Qt::Alignment();
      auto* column = new QWidget;
      auto* layout = columnLayoutOf(column);
      if (options.includeHeading) {
        auto* heading = new SectionHeading("contacts.header", "Contact Information",
                                           {.overflow = TextOverflow::ellipsis, .padding = 0});
        layout->addWidget(heading, 0, align);
        if (bodyHeights) bodyHeights->section("contacts.header").attach(heading);
      }
      auto* list = new QWidget;
      auto* rowsLayout = columnLayoutOf(list);
      // The index becomes the row's position and so part of its section names.
      for (int i = 0; i < displayContacts.size(); ++i) {
        rowsLayout->addWidget(
            new ClickableContact(displayContacts[i], bodyHeights, options.crossAxisAlignment, i, numberTypeLocation_));
      }
      layout->addWidget(new BorderContainer(list, "contacts.list"));
      built = new BorderContainer(column, "ClickableContactInfo");
    }
  } catch (const std::exception& e) {
    clog.exceptionError("ClickableContactInfo.build - " + errorText(e), e, StackTrace::current());
    built = new BoxNoOp;
  }
  outer->addWidget(built);
  // Attached to the view itself, so "contacts" is registered even when the box inside is empty.
  if (bodyHeights) bodyHeights->section("contacts").attach(this);
}

// The search goes through all levels, as the rows sit several containers deep. Without contacts
// the list is empty.
QList<ClickableContact*> ClickableContactInfo::rows() const { return findChildren<ClickableContact*>(); }

}  // namespace corvane
