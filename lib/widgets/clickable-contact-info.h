#pragma once

#include "models/common-models.h"
#include "widgets/layout-measuring.h"
#include "widgets/view-layout.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace corvane {

class DoctorContactInfo;
class LocationContactInfo;

// Where a phone number's label stands.
enum class PhoneNumberTypeLocation { top, right };

// One row of a contact list: a phone number that starts a call, or an e-mail address
// that starts a new e-mail, when tapped. A failed call or e-mail is reported by a
// snack bar while the row is still shown ("Unable to call " / "Unable to email ").
class ClickableContact : public QWidget {
  Q_OBJECT
 public:
  ClickableContact(Contact contact, std::shared_ptr<BodyHeightsCalculatorBase> bodyHeights,
                   CrossAxisAlignment crossAxisAlignment, int position, PhoneNumberTypeLocation numberTypeLocation,
                   QWidget* parent = nullptr);

  const Contact contact;
  const int position;
  const PhoneNumberTypeLocation numberTypeLocation;

  bool isPhone() const { return contact.type == ContactType::phone; }
  bool isEmail() const { return contact.type == ContactType::email; }
  bool isFax() const { return contact.isFax(); }
  // The formatted number, the e-mail address, or "".
  QString displayValue() const;
  // The icon's name: "print", "email" or "phone".
  QString icon() const;
  // The link the row opens ("tel:+1...", "mailto:..."), empty when there is none.
  QString link() const;

  // The tap: opens the call or e-mail; false when it could not be opened.
  QCoro::Task<bool> activate();
};

struct ClickableContactInfoOptions {
  // Where the view registers its named sections; none: a calculator of its own.
  std::shared_ptr<BodyHeightsCalculatorBase> bodyHeights;
  QColor borderColor = QColor::fromRgba(0xFF4CAF50);  // kept; no border is drawn with it
  CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::start;
  bool includeHeading = true;  // the heading "Contact Information"
  int maxContacts = 3;
  // The window's width: labels stand beside the numbers in windows wider than 410,
  // above them otherwise. None: the width of the window shown at construction.
  std::optional<double> windowWidth;
};

// A provider's phone numbers and e-mail address as rows that start a call or an
// e-mail. Registers its sections with the calculator: "contacts", "contacts.header",
// and for row n "contact." + n and "contact." + n + ".row". Throws
// std::invalid_argument "Invalid contactInfoParm" without either record. Shows
// nothing when there is no entry.
class ClickableContactInfo : public QWidget {
  Q_OBJECT
 public:
  ClickableContactInfo(const DoctorContactInfo* doctorContactInfo, const LocationContactInfo* locationContactInfo,
                       ClickableContactInfoOptions options = {}, QWidget* parent = nullptr);

  const ClickableContactInfoOptions options;
  const Contacts contacts;
  const QList<Contact> displayContacts;
  PhoneNumberTypeLocation numberTypeLocation() const { return numberTypeLocation_; }
  QList<ClickableContact*> rows() const;

 private:
  PhoneNumberTypeLocation numberTypeLocation_ = PhoneNumberTypeLocation::top;
};

}  // namespace corvane
