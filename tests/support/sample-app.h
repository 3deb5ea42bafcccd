#pragma once

// The whole app as a patient starts it, against the sample back end in this process:
// the brands as the app has them cached, pointing at the server, the app's window, and
// the sign-in through the sign-in page's form.

#include "fake-platform.h"
#include "test-helpers.h"

#include "main.h"
#include "screens/appointments/patient-appointments-view.h"
#include "sample-routes.h"
#include "sample-server.h"
#include "sample-settings.h"
#include "screens/dashboard/dashboard-page.h"
#include "screens/dashboard/dashboard-responsive.h"
#include "screens/search/match-list.h"
#include "screens/search/provider-search.h"
#include "screens/search/search-matches.h"
#include "screens/search/search-typeahead-widget.h"
#include "screens/signin/login-responsive.h"
#include "session/environment.h"
#include "web-context.h"
#include "widgets/doctor-card.h"
#include "widgets/navigator.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSize>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace corvane::testing {

class SampleAppTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(startApp()); }
  void TearDown() override {
    view.reset();
    webContext().environment().setContentEndpoint(defaultContentEndpoint());
  }

  // The back end's routes; all of the sample back end's unless a test serves others.
  virtual void registerRoutes() { sample::registerSampleRoutes(server, settings); }

  // Fakes the platform, starts the back end and runs the app's main in a window of
  // `windowSize`.
  void startApp() {
    platform = installFakePlatform();
    registerRoutes();
    ASSERT_TRUE(server.listen());
    QFile file(":/assets/config/brands.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Json doc = Json::parse(file.readAll().toStdString());
    for (Json& brand : doc["brands"]) brand["apiHosts"] = {server.baseUrl().toStdString()};
    doc["cdnHost"] = server.baseUrl().toStdString();
    const QByteArray bytes = QByteArray::fromStdString(doc.dump());
    server.setBrandsDocument(bytes);
    platform->preferences.insert("brands_json_cache", QString::fromUtf8(bytes));
    webContext().environment().setContentEndpoint(server.baseUrl());
    view = std::make_unique<AppViewController>(AppViewController::NoStart{});
    view->resize(windowSize);
    view->show();
    view->activateWindow();
    run(corvane::main());
  }

  Navigator* navigator() const { return Navigator::root(); }

  // The page on top once it is a `Page` (null when it did not come in time).
  template <typename Page>
  Page* waitForTop(int timeoutMs = 10000) {
    EXPECT_TRUE(waitUntil([&] { return navigator() && qobject_cast<Page*>(navigator()->top()); }, timeoutMs))
        << "top is " << (navigator() ? navigator()->topName().toStdString() : "none");
    return navigator() ? qobject_cast<Page*>(navigator()->top()) : nullptr;
  }

  AppLoginResponsive* signInPage() const {
    return navigator() ? qobject_cast<AppLoginResponsive*>(navigator()->top()) : nullptr;
  }

  // Types the user name and password into the sign-in page's form and presses its
  // button.
  void submitSignIn(const QString& userName, const QString& password) {
    AppLoginResponsive* login = waitForTop<AppLoginResponsive>();
    ASSERT_TRUE(login);
    for (QLineEdit* field : {login->usernameField(), login->passwordField()}) {
      const QString& text = field == login->usernameField() ? userName : password;
      field->setText(QString());  // also forgets the field's undo history
      QTest::keyClicks(field, text);
      ASSERT_EQ(field->text(), text);
    }
    auto* button = login->findChild<QPushButton*>("LoginButton");
    ASSERT_TRUE(button);
    button->click();
  }

  // Waits for the dashboard page to come and finish loading the patient's record;
  // null when it did not load.
  PatientDashboardPage* waitForDashboard() {
    auto* page = waitForTop<PatientDashboardPage>();
    if (!page) return nullptr;
    EXPECT_TRUE(waitUntil([&] { return page->state() != PatientDashboardPage::State::loading; }, 10000));
    EXPECT_EQ(page->state(), PatientDashboardPage::State::loaded);
    return page->state() == PatientDashboardPage::State::loaded ? page : nullptr;
  }

  // Signs the sample patient in through the form and waits for the loaded dashboard.
  PatientDashboardPage* signIn() {
    submitSignIn(settings.userName, settings.password);
    return ::testing::Test::HasFatalFailure() ? nullptr : waitForDashboard();
  }

  // The dashboard's "Get Care" card once it can be tapped; null when it did not come.
  DashboardCard* getCareCard(PatientDashboardPage* dashboardPage) {
    DashboardCard* getCare = nullptr;
    waitUntil([&] {
      for (DashboardCard* card : dashboardPage->findChildren<DashboardCard*>())
        if (!getCare && card->accessibleName() == "Get Care" && card->isTappable() && card->isVisibleTo(view.get()))
          getCare = card;
      return getCare != nullptr;
    });
    return getCare;
  }

  // The page on top as the type it is, or the one inside it.
  template <typename Page>
  Page* topPage() {
    QWidget* top = navigator() ? navigator()->top() : nullptr;
    if (!top) return nullptr;
    if (auto* page = qobject_cast<Page*>(top)) return page;
    return top->findChild<Page*>();
  }

  // Taps the dashboard's "Get Care" and gives the provider search once it is on top
  // with its doctors' tab; null when it did not come.
  SearchMatches* openSearch(PatientDashboardPage* dashboardPage) {
    DashboardCard* getCare = getCareCard(dashboardPage);
    EXPECT_TRUE(getCare);
    if (!getCare) return nullptr;
    QTest::mouseClick(getCare, Qt::LeftButton);
    auto* search = waitForTop<SearchMatches>();
    EXPECT_TRUE(search && search->doctorsTab());
    return search && search->doctorsTab() ? search : nullptr;
  }

  // Types `typed` into the doctors' field and gives the shown suggestion titled
  // `title`; null when it did not come.
  QWidget* suggestionFor(ProviderSearchWidget* doctors, const QString& typed, const QString& title) {
    QTest::keyClicks(doctors->typeahead()->field(), typed);
    EXPECT_TRUE(waitUntil(
        [&] { return doctors->typeahead()->boxState() == SearchTypeaheadWidget::BoxState::suggestions; }, 5000));
    QWidget* box = doctors->typeahead()->suggestionBox();
    EXPECT_TRUE(box);
    if (!box) return nullptr;
    QWidget* suggestion = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      suggestion = withLabel(box, "SuggestionRow", "SuggestionRow.title", title);
      return suggestion != nullptr;
    }));
    return suggestion;
  }

  // The result card of the doctor with this whole name once it is built; null when it
  // did not come.
  DoctorCard* doctorCardNamed(ProviderSearchWidget* doctors, const QString& wholeName) {
    DoctorCard* card = nullptr;
    waitUntil([&] {
      for (int row = 0; row < doctors->matchList()->rowCount() && !card; ++row) {
        auto* built = qobject_cast<DoctorCard*>(doctors->matchList()->cardAt(row));
        if (built && built->doctorWholeName() == wholeName) card = built;
      }
      return card != nullptr;
    });
    return card;
  }

  // The text as shown, with the narrow and the no-break spaces of the date formats as
  // plain ones.
  static QString plainSpaces(QString text) {
    return text.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' ')).trimmed();
  }

  // The visible widget of the object name holding a label of `labelName` that shows `text`.
  static QWidget* withLabel(QWidget* root, const QString& name, const QString& labelName, const QString& text) {
    for (QWidget* widget : root->findChildren<QWidget*>(name)) {
      if (!widget->isVisibleTo(root)) continue;
      for (QLabel* label : widget->findChildren<QLabel*>(labelName))
        if (plainSpaces(label->text()) == text) return widget;
    }
    return nullptr;
  }

  // Taps the dashboard's "View all" and gives the appointment history once it has
  // stopped loading; null when it did not come.
  PatientAppointmentsPage* openHistory(PatientDashboardPage* dashboardPage) {
    QPushButton* viewAll = nullptr;
    for (QPushButton* b : dashboardPage->findChildren<QPushButton*>("ViewAllButton"))
      if (b->isVisibleTo(dashboardPage)) viewAll = b;
    EXPECT_TRUE(viewAll);
    if (!viewAll) return nullptr;
    QTest::mouseClick(viewAll, Qt::LeftButton);
    auto* history = waitForTop<PatientAppointmentsPage>();
    EXPECT_TRUE(history);
    if (!history) return nullptr;
    EXPECT_TRUE(waitUntil([&] { return history->state() != PatientAppointmentsPage::State::loading; }, 10000));
    return history;
  }

  QSize windowSize{1280, 820};
  std::shared_ptr<FakePlatform> platform;
  sample::SampleSettings settings;
  sample::SampleServer server;
  std::unique_ptr<AppViewController> view;
};

}  // namespace corvane::testing
