// The scheduling page's steps as a patient walks them: what each step offers, the
// single choices taken at once, and how changing an earlier choice clears the later
// ones.

#include "scheduling-support.h"

#include "screens/scheduling/card-dropdown.h"
#include "screens/scheduling/time-slot-views.h"
#include "widgets/layout-measuring.h"

#include <QScrollBar>
#include <QTest>

using namespace corvane;
using namespace corvane::testing;

namespace {

class SchedulingSteps : public SchedulingPageTest {
 protected:
  QStringList headers(ProviderScheduling* page) {
    QStringList out;
    for (const ScheduleStep* step : ScheduleStep::values())
      if (page->selections().canDisplayStep(*step)) out << page->headerText(*step);
    return out;
  }
};

TEST_F(SchedulingSteps, ChoicesCascadeThroughThePage) {
  ProviderScheduling* page = open(standardReply());
  // One department: taken at once, with its location; two specialties to choose from.
  EXPECT_EQ(headers(page), QStringList({"Provider - Elena Vasquez, NP", "Location - 350 E 3rd St, Long Beach, CA 90802",
                                        "Specialty"}));
  ASSERT_TRUE(page->selections().department());
  EXPECT_EQ(page->selections().location()->locationId, "L1011");
  EXPECT_EQ(shown<CardDropdown>(page, "body.department.dropdown"), nullptr);
  EXPECT_NE(shown(page, "department.card"), nullptr);

  chooseInDropdown(page, "body.specialty.dropdown", 0);
  EXPECT_EQ(headers(page).last(), "Visit Type");
  // Only the new-patient visit types with times are offered.
  auto* visitTypes = shown<CardDropdown>(page, "body.visitType.dropdown");
  ASSERT_NE(visitTypes, nullptr);
  EXPECT_EQ(visitTypes->count(), 2);
  EXPECT_EQ(visitTypes->currentIndex(), -1);
  EXPECT_EQ(labelTexts(page, "body.visitType.dropdown.hint"), QStringList{"What type of appointment?"});

  chooseInDropdown(page, "body.visitType.dropdown", 0);
  EXPECT_EQ(headers(page).last(), "Appointment Date");
  // The calendar opens on the first day with a time more than two hours ahead: the
  // 8 March time has passed.
  EXPECT_EQ(page->selections().focusedDay(), QDate(2024, 3, 12));
  EXPECT_EQ(slotTexts(page), QStringList({"9:00 AM PST", "12:00 PM PST", "3:00 PM PST"}));

  tapSlot(page, "12:00 PM PST");
  EXPECT_EQ(headers(page).mid(4),
            QStringList({"Appointment Date - Tuesday 3/12 12:00 PM PST", "Confirm and Schedule Appointment"}));
  EXPECT_EQ(page->selections().stepState(ScheduleStep::scheduleAppointment), ScheduleStepState::open);
  EXPECT_NE(shown(page, "ScheduleAppointmentButton"), nullptr);
  // The list shows its end: the confirmation step.
  EXPECT_EQ(page->stepList()->verticalScrollBar()->value(), page->stepList()->verticalScrollBar()->maximum());

  // Another visit type clears the time; the steps after it go.
  chooseInDropdown(page, "body.visitType.dropdown", 1);
  EXPECT_FALSE(page->selections().timeSlot());
  EXPECT_EQ(headers(page).mid(3), QStringList({"Visit Type - Annual Physical", "Appointment Date"}));
  EXPECT_EQ(slotTexts(page), QStringList({"10:30 AM PST"}));
  EXPECT_EQ(shown(page, "ScheduleAppointmentButton"), nullptr);

  // Another specialty clears the visit type too; Sports Medicine has a single visit
  // type, which is taken at once.
  tapSlot(page, "10:30 AM PST");
  chooseInDropdown(page, "body.specialty.dropdown", 1);
  EXPECT_EQ(page->selections().specialty()->epicSpecialtyName, "Sports Medicine");
  EXPECT_EQ(page->selections().visitType()->visitTypeName, "Sports Injury Visit");
  EXPECT_FALSE(page->selections().timeSlot());
  EXPECT_EQ(headers(page).mid(2),
            QStringList({"Specialty - Sports Medicine", "Visit Type - Sports Injury Visit", "Appointment Date"}));
  EXPECT_EQ(page->selections().focusedDay(), QDate(2024, 3, 19));
}

TEST_F(SchedulingSteps, AnotherLocationClearsEverythingAfterIt) {
  const Json fm = specialty("SP-FM", "Family Medicine",
                            {visitType("VT-1000", "New Patient Visit", timesOn("2024-03-12", {"17:00", "18:00"}))});
  const Json fm2 =
      specialty("SP-FM", "Family Medicine", {visitType("VT-3000", "Video Visit", timesOn("2024-03-20", {"19:00"}))});
  ProviderScheduling* page =
      open(scheduleReply({department("D10110", "L1011", {fm}), department("D10020", "L1002", {fm2})}));
  EXPECT_EQ(headers(page), QStringList({"Provider - Elena Vasquez, NP", "Location"}));
  EXPECT_EQ(labelTexts(page, "body.department.dropdown.hint"), QStringList{"Select a location"});

  chooseInDropdown(page, "body.department.dropdown", 0);
  // The department's single specialty and its single visit type come with it.
  EXPECT_EQ(headers(page).mid(1),
            QStringList({"Location - 350 E 3rd St, Long Beach, CA 90802", "Specialty - Family Medicine",
                         "Visit Type - New Patient Visit", "Appointment Date"}));
  tapSlot(page, "10:00 AM PST");
  ASSERT_TRUE(page->selections().timeSlot());

  chooseInDropdown(page, "body.department.dropdown", 1);
  EXPECT_EQ(page->selections().location()->locationId, "L1002");
  EXPECT_EQ(page->selections().visitType()->visitTypeName, "Video Visit");
  EXPECT_FALSE(page->selections().timeSlot());
  EXPECT_EQ(page->selections().focusedDay(), QDate(2024, 3, 20));
  EXPECT_EQ(slotTexts(page), QStringList({"11:00 AM PST"}));

  // Choosing the department already chosen changes nothing.
  chooseInDropdown(page, "body.department.dropdown", 1);
  EXPECT_EQ(page->selections().visitType()->visitTypeName, "Video Visit");
}

TEST_F(SchedulingSteps, NothingToChooseSaysSo) {
  struct Case {
    const char* name;
    Json reply;
    QStringList headers;
    const char* message;
    const char* messageName;
  };
  const auto past = timesOn("2024-03-08", {"17:00", "19:30"});
  const std::vector<Case> cases = {
      {"no departments",
       scheduleReply({}),
       {"Provider - Elena Vasquez, NP", "Location"},
       "No locations available",
       "body.department.none"},
      // A single department is taken even when nothing in it can be booked.
      {"single department without specialties",
       scheduleReply({department("D10110", "L1011", {})}),
       {"Provider - Elena Vasquez, NP", "Location - 350 E 3rd St, Long Beach, CA 90802", "Specialty"},
       "No specialties available",
       "body.specialty.none"},
      {"only visits for existing patients",
       scheduleReply(
           {department("D10110", "L1011",
                       {specialty("SP-FM", "Family Medicine",
                                  {visitType("VT-1002", "Follow-Up", timesOn("2024-03-12", {"17:00"}), false)})})}),
       {"Provider - Elena Vasquez, NP", "Location - 350 E 3rd St, Long Beach, CA 90802", "Specialty - Family Medicine",
        "Visit Type"},
       "No visit types for selected specialty",
       "body.visitType.none"},
      // Times only in the past, or less than two hours ahead: nothing to book.
      {"only past times",
       scheduleReply({department("D10110", "L1011",
                                 {specialty("SP-FM", "Family Medicine",
                                            {visitType("VT-1000", "New Patient Visit",
                                                       {past[0], past[1], utcAt("2024-03-09T05:30:00")})})})}),
       {"Provider - Elena Vasquez, NP", "Location - 350 E 3rd St, Long Beach, CA 90802", "Specialty - Family Medicine",
        "Visit Type - New Patient Visit", "Appointment Date"},
       "No time slots available",
       "body.timeSlot.none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProviderScheduling* page = open(c.reply);
    EXPECT_EQ(headers(page), c.headers);
    EXPECT_EQ(labelTexts(page, c.messageName), QStringList{c.message});
    EXPECT_TRUE(page->findChildren<QWidget*>("RenderError").isEmpty());
    EXPECT_EQ(shown<TimeSlotCalendar>(page, "calendar"), nullptr);
    EXPECT_NE(shown(page, "CloseButton"), nullptr);
  }
}

TEST_F(SchedulingSteps, AStepThatCannotBuildSaysSoAndTheCloseButtonStays) {
  // A department whose location the doctor does not have any more (the page was
  // opened for another copy of the doctor).
  Json record = doctorRecord();
  ProviderScheduleResponse response = responseOf(standardReply());
  record["locations"][0]["location_id"] = "L-GONE";
  auto* page = new ProviderScheduling(response, Doctor::fromDetailJson(record));
  window = std::make_unique<Window>(page, 1000);
  ASSERT_TRUE(settled(page));
  QLabel* error = shown<QLabel>(page, "body.department.renderError");
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(
      error->text().startsWith("Render error for body.department, message Error building selectDepartment "
                               "widget: Error building departmentCard widget: Failed to find location for "
                               "ID: L1011"))
      << error->text().toStdString();
  EXPECT_NE(shown(page, "CloseButton"), nullptr);
  EXPECT_NE(shown(page, "body.specialty.dropdown"), nullptr);
}

}  // namespace
