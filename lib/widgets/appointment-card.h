#pragma once

// The patient's appointments as cards: the list of when-headings and cards, one card
// per appointment in one of five layouts by the window's width class, and the
// follow-up buttons under it.

#include "models/patient-model.h"
#include "utilities/text-styles.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace corvane {

class SearchBase;

// The card's width classes, narrowest first.
enum class AppointmentCardSize { narrow, normalCondensed, normal, wide, ultraWide };
// "AppointmentCardSize.wide", ...
QString toString(AppointmentCardSize size);

// The width class of a card, from the window's width (not the card's).
class CardSize {
 public:
  explicit CardSize(double width);

  const double width;
  const AppointmentCardSize size;

  // Up to 480 narrow, 560 normalCondensed, 700 normal, 850 wide, above that ultraWide.
  static AppointmentCardSize calculateSize(double width);
  // Each class with its upper bound (ultraWide: infinity), narrowest first.
  static QList<QPair<AppointmentCardSize, double>> maxSizes();
  // The base side of the profile pictures: 0 (narrow), 70 to 140 across
  // normalCondensed, 140 (normal), 120 (wide), 70 to 140 from 850 to 1100 and 140
  // above (ultraWide).
  double avatarSize() const;
  // The side of the pictures in the card: 0.8 times avatarSize, the wide class's 120 as it is.
  double pictureSide() const;
  // "CardSize: AppointmentCardSize.wide, width: 720, maxSizes: {...}"
  QString toString() const;
};

// Opens the detail page of a provider or location record with the label of the page
// it returns to.
using OpenDetail = std::function<void(QWidget* context, const SearchBase& record, const QString& returnLabel)>;

// The style of the block headings "Appointment with" and "At Location": bold, the
// medium body size, the palette's card text colour.
TextStyle headingStyle(const TextTheme& theme = TextTheme::standard());

// One appointment: date tile, title line, date row, who and where (by width class)
// and the follow-up buttons. Tapping the provider or the location part opens its
// detail page through `openDetail` ("Appointments"; "Appointment History" in the
// narrow layout); a part whose record has no ID is not tappable. Whatever the
// appointment lacks (provider, location, date, type) is left out.
class AppointmentCard : public QWidget {
  Q_OBJECT
 public:
  AppointmentCard(PatientAppointment appointment, double windowWidth, OpenDetail openDetail = nullptr,
                  const TextTheme& theme = TextTheme::standard(), QWidget* parent = nullptr);

  const PatientAppointment appointment;
  const CardSize cardSize;

  // The embedded records (empty ones when the appointment has none).
  const Doctor& doctor() const { return doctor_; }
  const Location& location() const { return location_; }
  bool providerTappable() const;
  bool locationTappable() const;
  // What a tap on the provider or the location part does; false when not tappable.
  bool openProvider(const QString& returnLabel);
  bool openLocation(const QString& returnLabel);
  // The title line's text.
  QString titleText() const;

 private:
  QWidget* buildContent(const TextTheme& theme);
  QWidget* buildDetail(const TextTheme& theme);
  QWidget* narrowDetail(const TextTheme& theme);
  QWidget* condensedDetail(const TextTheme& theme, bool normal);
  QWidget* wideDetail(const TextTheme& theme);
  QWidget* ultraWideDetail(const TextTheme& theme);
  QWidget* providerPart(QWidget* content, const QString& returnLabel, const QString& objectName);
  QWidget* locationPart(QWidget* content, const QString& returnLabel, const QString& objectName);
  QWidget* providerBlock(const TextTheme& theme, const QColor& color, bool centred);
  QWidget* locationBlock(const TextTheme& theme, const QColor& color, bool centred, std::optional<double> lineSpacing);

  Doctor doctor_;
  Location location_;
  OpenDetail openDetail_;
};

// The follow-up buttons: "View After Visit Summary" and "View Notes" once the
// appointment's time has passed, "Manage Appointment" and "Add to Calendar" before;
// stacked in windows narrower than 525, side by side otherwise. None without a date.
QWidget* followupActions(const PatientAppointment& appointment, double windowWidth);

// The doctor's and the location's pictures of an appointment, `size` square with 5
// around them.
QWidget* doctorAvatar(const PatientAppointment& appointment, double size);
QWidget* locationAvatar(const PatientAppointment& appointment, double size);

// The when-headings and cards of all appointments in the list's order: a heading
// whenever the time bucket changes, then the card; after the last card a gap 30
// high. None for an empty list. Each entry is built only when asked for, so a list
// can build the ones it shows.
class AppointmentListEntries {
 public:
  AppointmentListEntries(PatientAppointments appointments, double windowWidth, OpenDetail openDetail = nullptr,
                         const TextTheme& theme = TextTheme::standard());
  int count() const { return static_cast<int>(entries_.size()); }
  // Builds entry `index` (0 <= index < count()).
  QWidget* build(int index) const;

 private:
  struct Entry {
    int appointment;  // -1: the gap at the end
    bool heading;     // the when-heading above that appointment
  };
  PatientAppointments appointments_;
  double windowWidth_;
  OpenDetail openDetail_;
  TextTheme theme_;
  std::vector<Entry> entries_;
};

// All of them built at once.
QList<QWidget*> allAppointmentWidgets(const PatientAppointments& appointments, double windowWidth,
                                      OpenDetail openDetail = nullptr, const TextTheme& theme = TextTheme::standard());

}  // namespace corvane
