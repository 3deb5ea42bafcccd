// One appointment the reader cannot read leaves the dashboard showing the others.
#include "dashboard-fixture.h"

using namespace corvane;
using namespace corvane::testing;

// Gives the dashboard four appointment entries, two of them unreadable in different ways: one is
// an object with a number where a text belongs, the other is no object at all. The two good
// entries must still become cards, in the order of the reply.
TEST_F(DashboardFixture, AnUnreadableAppointmentIsLeftOutAndTheRestShown) {
  Json bad = appointmentJson("bad", "2025-03-05T11:00:00", "VIDEO VISIT");
  bad["provider_name"] = 42;  // not a text
  Json notARecord = "an appointment";
  setPatient(samplePatientJson(Json::array({appointmentJson("a", "2025-03-05T09:00:00", "OFFICE VISIT"), bad,
                                            notARecord, appointmentJson("b", "2025-03-07T09:00:00", "LAB")})));
  openDashboard(1000);
  EXPECT_FALSE(dashboard->findChild<QLabel*>("RenderError")) << "the dashboard was replaced by the render-error text";
  const QList<QWidget*> cards = all("DashboardAppointmentCard");
  ASSERT_EQ(cards.size(), 2);
  EXPECT_TRUE(cards[0]->accessibleName().startsWith("OFFICE VISIT")) << cards[0]->accessibleName().toStdString();
  EXPECT_TRUE(cards[1]->accessibleName().startsWith("LAB")) << cards[1]->accessibleName().toStdString();
  EXPECT_TRUE(capture.logged("Error parsing PatientAppointment"));
  // Positions in the log count from 1 over the whole list, so the entry at index 1 is 2 of 4.
  EXPECT_TRUE(capture.logged("Skipped appointment 2 of 4: it could not be read"));
  grabToPng(window.get(), "dashboard-unreadable-appointment");
}
