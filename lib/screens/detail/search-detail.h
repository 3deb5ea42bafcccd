#pragma once

// The provider detail page: one doctor or location of the directory as the detail
// service returned it. A fixed heading (name and ID, picture, rating, distance,
// address, contacts, the biography link and, for a location, its chips) above a
// scrolling body of sections whose headers stay pinned while their section scrolls
// beneath them: for a doctor scheduling, specialties, practicing locations,
// insurances, ages treated and education; for a location open hours, services and
// its providers. The sections are measured and laid out again after every resize.

#include "models/search-doctors-model.h"
#include "models/search-locations-model.h"
#include "screens/detail/biography-html.h"
#include "screens/detail/search-detail-heights.h"
#include "services/search-detail-service.h"
#include "widgets/screen.h"
#include "widgets/view-layout.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace corvane {

class BiographySheet;
class KeyboardShortcuts;
class MultiItemView;

class SearchDetail : public Screen {
  Q_OBJECT
 public:
  static constexpr const char* routeName = "SearchDetail";

  // `record` is the response's doctor or location; `returnLabel` names the page the
  // patient came from ("Return to " + label).
  SearchDetail(const SearchBase& record, std::shared_ptr<const SearchDetailServiceResponse> response,
               QString returnLabel, QWidget* parent = nullptr);
  ~SearchDetail() override;

  // ---- what the page was opened with
  const SearchDetailServiceResponse& response() const { return *response_; }
  const QString returnLabel;
  const DetailVisibilityToggles visibilityToggles;

  // ---- state
  // The record and response shown now (the inspector can replace them).
  const Doctor* currentDoctor() const { return currentDoctor_.get(); }
  const Location* currentLocation() const { return currentLocation_.get(); }
  std::shared_ptr<const SearchDetailServiceResponse> currentResponse() const { return currentResponse_; }
  // True until the sections have been measured for the first time.
  bool offstage() const { return offstage_; }
  // The window height when the sections were last measured.
  std::optional<double> calculatedHeightsVerticalSize() const { return calculatedHeightsVerticalSize_; }
  SearchDetailHeightsCalculator& bodyHeights() const { return *bodyHeights_; }

  // ---- what the page shows, read from the current record
  bool isDoctor() const { return currentDoctor_ != nullptr; }
  bool isLocation() const { return currentLocation_ != nullptr; }
  const Doctor& doctor() const;      // throws when a location is shown
  const Location& location() const;  // throws when a doctor is shown
  QString id() const;
  QString name() const;
  QString itemTypeDisplayName() const;  // "Doctor" or "Location"
  std::optional<Address> address() const;
  std::optional<QString> addressHeading() const;
  double distanceMiles() const;
  StarRating rating() const;
  Contacts contacts() const;
  bool hasContacts() const;
  const DoctorContactInfo* doctorContactInfo() const;
  const LocationContactInfo* locationContactInfo() const;
  // The biography document: the record's biography HTML inside the page's wrapper;
  // none without attributes or biography.
  std::optional<QString> bioHTML() const;
  bool hasBio() const { return bioHTML().has_value(); }
  // The document the biography sheet shows: bioHTML cleaned, with the page's colours
  // (or, past what the rich-text view is given, its plain text).
  BiographyHtml::Result biographyDocument() const;
  int doctorLocationCount() const;
  int locationDoctorCount() const;

  // The label of a doctor section's header from the doctor search options
  // ("scheduling", "insurances", "seesPatients", "education").
  QString doctorFieldLabel(const QString& key) const;

  // ---- actions
  // Opens the JSON inspector on the response the page was opened with.
  void showDebugJSON();
  // Opens the biography sheet (the "Read more" link).
  void openBiography();
  BiographySheet* biographySheet() const;
  // The inspector's hooks: fresh reply data for the shown record, and a hand-edited
  // reply to show. A reply that does not read, or holds neither a doctor nor a
  // location, is refused (thrown) and the page keeps what it shows.
  QCoro::Task<Json> refreshResponseData();
  void setResponseFromJson(const Json& map);
  // "Click to schedule": opens the "ScheduleAppointment" page with the doctor.
  void openScheduling();

  MultiItemView* body() const;
  KeyboardShortcuts* shortcuts() const;

 signals:
  // The sections were measured and laid out.
  void measured();

 protected:
  QWidget* build() override;

 private:
  QWidget* buildPage();
  QWidget* buildAppBar();
  QWidget* buildNameHeading();
  QWidget* buildHeadingInfo();
  QWidget* buildAvatarColumn();
  QWidget* buildDataColumn();
  QWidget* buildLocationChips();
  QWidget* primaryContainer(const QList<QWidget*>& children);
  MultiItemView* buildBody();
  void addDoctorSections(MultiItemView* view);
  void addLocationSections(MultiItemView* view);
  QWidget* schedulingButton();
  void setRecordFrom(std::shared_ptr<const SearchDetailServiceResponse> response);
  void attach(QWidget* widget, const QString& section, bool laidOut = false);

  std::shared_ptr<const SearchDetailServiceResponse> response_;
  std::shared_ptr<const SearchDetailServiceResponse> currentResponse_;
  std::shared_ptr<const Doctor> currentDoctor_;
  std::shared_ptr<const Location> currentLocation_;
  std::shared_ptr<SearchDetailHeightsCalculator> bodyHeights_;
  // The body is one scroll view of the sections (its view type is sliverList); the
  // screen itself does not scroll.
  const MultiViewScrollType _scrollType = MultiViewScrollType::scrollBodySlivers;
  bool offstage_ = true;
  std::optional<double> calculatedHeightsVerticalSize_;
  QPointer<MultiItemView> body_;
  QPointer<KeyboardShortcuts> shortcuts_;
  QPointer<BiographySheet> sheet_;
};

}  // namespace corvane
