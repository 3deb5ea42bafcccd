// One search tab against the sample back end: its status line, the dialogs, searches
// answered out of order, failures and what the inspector is given.

#include "screens/search/match-list.h"
#include "search-support.h"
#include "services/search-doctors-service.h"
#include "widgets/doctor-card.h"
#include "widgets/filter-tiles.h"
#include "widgets/inspector/keyboard-shortcuts.h"
#include "widgets/location-card.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// Keeps the first `keep` matches of a list reply.
SearchServer::Adjust keepMatches(int keep) {
  // The returned lambda captures `keep` by value because it runs later, when the server answers,
  // long after this function has returned.
  return [keep](const sample::Request&, sample::Reply& reply) {
    // Replies with another status pass through untouched, as do 200 replies without a "matches"
    // member below, so the adjuster can stay installed whatever else the server answers.
    if (reply.status != 200) return;
    Json body = Json::parse(reply.body.constData(), reply.body.constData() + reply.body.size());
    if (!body.contains("matches")) return;
    // A reference into `body`, not a copy: the erasing below must change the document that is
    // dumped back into the reply. Matches go from the end, so with 3 to keep the first three stay
    // in their order; a list already shorter is left as it is.
    Json& matches = body["matches"];
    while (static_cast<int>(matches.size()) > keep) matches.erase(matches.size() - 1);
    reply.body = QByteArray::fromStdString(body.dump());
  };
}

QString textOf(QWidget* parent, const char* objectName) {
  auto* label = parent ? parent->findChild<QLabel*>(objectName) : nullptr;
  return label ? label->text() : QStringLiteral("<none>");
}

// Each test gets a fresh server and one doctors tab in its own window. Tests drive the tab either
// by running the task a call returns, or by clicking a control and then waiting with `searched`,
// since a click hands back no task to run.
class ProviderSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<TabWindow>(ProviderSearchType::doctors, server.environment(timer));
  }
  // Reads through `window`, so it must not be called once a test has reset the window.
  ProviderSearchWidget* tab() { return window->tab; }

  // Searches the typed keyword, as Return in the field does.
  void searchFor(const QString& keyword) { run(tab()->typeaheadOptionSelected(keyword)); }
  // The dialog's radio row with the value.
  static RadioButtonTile* radioRow(QDialog* dialog, const QString& value) {
    // The first row with the value wins. It takes a whole dialog, so a block inside the filter
    // dialog has to be searched by the caller's own loop.
    for (auto* row : dialog->findChildren<RadioButtonTile*>())
      if (row->value == value) return row;
    return nullptr;
  }
  // Compares the start of the spoken name, so a row whose name goes on after the value is found
  // too. Where two rows share the prefix, the earlier one is returned; passing one facet's block
  // instead of the dialog keeps the choice narrow.
  static CheckBoxTile* checkRow(QWidget* dialog, const QString& spoken) {
    for (auto* row : dialog->findChildren<CheckBoxTile*>())
      if (row->accessibleName().startsWith(spoken)) return row;
    return nullptr;
  }
  // `count` is the total since the server was made, not the number of new searches. Both
  // conditions are needed: the server has recorded the request before the tab has dealt with the
  // reply. The comparison is exact, so a choice that sends two searches and settles there fails
  // the wait.
  bool searched(int count) {
    return waitUntil([&] { return server.doctorSearches().size() == count && !tab()->loadingData(); });
  }

  // Declared before `window` on purpose of lifetime: members are destroyed in reverse order, so
  // the tab goes first, while the server and timer its environment was made from still exist.
  SearchServer server;
  std::shared_ptr<ManualRestTimer::State> timer = std::make_shared<ManualRestTimer::State>();
  std::unique_ptr<TabWindow> window;
};

// The same tab searches the same word three times, with the reply cut to 0, 1 and 3 matches, so
// each round also checks that the line of the round before is replaced.
TEST_F(ProviderSearch, StatusLineForNoneOneAndManyMatches) {
  EXPECT_FALSE(tab()->statusLine());
  EXPECT_EQ(tab()->semanticsLabelHeader(), "Enter a keyword to search for doctors");

  struct Case {
    int keep;
    QString count;
    QString spoken;
  };
  // The spoken sentence and the visible parts are worded apart. For one match the spoken text
  // turns singular while the visible label keeps " doctors within ", and for none the spoken text
  // still tells the order although the visible line leaves it out.
  const std::vector<Case> cases = {
      {0, "0", "0 doctors within  25 miles ordered by Soonest"},
      {1, "1", "1 doctor within  25 miles ordered by Soonest"},
      {3, "3", "3 doctors within  25 miles ordered by Soonest"},
  };
  for (const Case& c : cases) {
    server.adjust = keepMatches(c.keep);
    searchFor("medicine");
    QWidget* line = tab()->statusLine();
    ASSERT_TRUE(line) << c.keep;
    EXPECT_EQ(textOf(line, "SearchStatusLine.count"), c.count);
    EXPECT_EQ(textOf(line, "SearchStatusLine.within"), " doctors within ");
    EXPECT_EQ(textOf(line, "SearchStatusLine.range"), "25 mi");
    EXPECT_EQ(line->accessibleName(), c.spoken);
    if (c.keep == 0) {
      // No order, no sort link, no filters link.
      EXPECT_EQ(textOf(line, "SearchStatusLine.orderedBy"), "<none>");
      EXPECT_EQ(textOf(line, "SearchStatusLine.sort"), "<none>");
      EXPECT_EQ(textOf(line, "SearchStatusLine.filters"), "<none>");
      // An empty result is a search that succeeded, so the list counts as shown, neither failed
      // nor idle.
      EXPECT_EQ(tab()->listState(), ProviderSearchWidget::ListState::shown);
    } else {
      EXPECT_EQ(textOf(line, "SearchStatusLine.orderedBy"), " ordered by ");
      EXPECT_EQ(textOf(line, "SearchStatusLine.sort"), "Soonest");
      EXPECT_EQ(textOf(line, "SearchStatusLine.filters"), "Apply Filters");
      // With no filter set the link carries the glyph; the clear icon takes over once a filter
      // counts, as the next test checks.
      EXPECT_TRUE(line->findChild<QLabel*>("SearchStatusLine.filterGlyph"));
      EXPECT_FALSE(line->findChild<QLabel*>("SearchStatusLine.clearFilters"));
    }
    EXPECT_EQ(tab()->matchList()->rowCount(), c.keep);
  }
}

TEST_F(ProviderSearch, FilterCountsInTheStatusLine) {
  searchFor("medicine");
  // Filters on offer and filters in use are separate: the reply brings facets to choose from,
  // while the count is still 0.
  ASSERT_TRUE(tab()->anyDisplayFilters());
  EXPECT_EQ(tab()->filterCount(), 0);

  // Setting a parameter sends nothing by itself. The refresh on the next line does the search and
  // brings a new status line, which is why the text is read after it.
  tab()->searchParameters().set("isPCP", true);
  run(tab()->refreshMatches());
  EXPECT_EQ(textOf(tab()->statusLine(), "SearchStatusLine.filters"), "1 Filter");
  EXPECT_TRUE(tab()->statusLine()->findChild<QLabel*>("SearchStatusLine.clearFilters"));

  tab()->searchParameters().set("languages", Json::array({"English"}));
  run(tab()->refreshMatches());
  EXPECT_EQ(textOf(tab()->statusLine(), "SearchStatusLine.filters"), "2 Filters");

  // A flag set to false, hidden and alias names do not count.
  tab()->searchParameters().set("isSpecialist", false);
  // No refresh follows, so the count below is worked out from the parameters as they stand: true
  // `isPCP` is one, `languages` is two, and the false flag and the name add nothing.
  tab()->searchParameters().set("nameMatch", "Okafor");
  EXPECT_EQ(tab()->filterCount(), 2);

  // The clear-filters icon: defaults again, the same choice searched again.
  const int before = server.doctorSearches().size();
  // The click starts the search from inside the tab, so the test waits for one request more than
  // before instead of running a task.
  QTest::mouseClick(tab()->statusLine()->findChild<QLabel*>("SearchStatusLine.clearFilters"), Qt::LeftButton);
  ASSERT_TRUE(searched(before + 1));
  EXPECT_EQ(tab()->filterCount(), 0);
  EXPECT_EQ(queryValue(server.doctorSearches().last(), "keyword"), "medicine");
  // `isPCP` was set to true above, so an empty value here shows that the defaults were restored
  // before the new request was put together.
  EXPECT_EQ(queryValue(server.doctorSearches().last(), "is_pcp"), "");
}

// Choosing a suggestion fills the same `specialties` parameter that the filter dialog writes. The
// tab must remember which value came from the suggestion, or the user's own search term would be
// counted and offered for removal as a filter.
TEST_F(ProviderSearch, TheChosenSuggestionIsNoFilter) {
  TypeaheadSuggestion s;
  s.groupName = "specialties";
  s.groupDisplayName = "Specialty";
  s.matchString = "Cardiology";
  s.searchField = "specialties";
  s.matchType = "specialty";
  run(tab()->typeaheadOptionSelected(std::make_shared<const TypeaheadSuggestion>(s)));
  EXPECT_EQ(queryValue(server.doctorSearches().last(), "specialties"), "Cardiology");
  // The suggestion built above names no provider, so this value comes from the tab's own set-up
  // and travels with the search beside the specialty.
  EXPECT_EQ(queryValue(server.doctorSearches().last(), "provider_ids"), "P2001");
  EXPECT_EQ(tab()->filterCount(), 0);
  EXPECT_TRUE(tab()->isTypeaheadSelection("specialties", "Cardiology"));
  // The check is by value as well as by parameter name: another specialty under the same name is
  // an ordinary filter.
  EXPECT_FALSE(tab()->isTypeaheadSelection("specialties", "Geriatric Medicine"));

  // In the filter dialog the value shows ticked, first and disabled.
  QDialog* dialog = tab()->showFilterDialog();
  QWidget* block = dialog->findChild<QWidget*>("FilterUI - Specialty");
  ASSERT_TRUE(block);
  // `findChildren` lists children in the order the parent holds them, so `first()` below checks
  // the position of the ticked row and not just that it exists.
  auto rows = block->findChildren<CheckBoxTile*>();
  ASSERT_FALSE(rows.isEmpty());
  EXPECT_EQ(rows.first()->accessibleName(), "Cardiology");
  EXPECT_TRUE(rows.first()->checkBox()->isChecked());
  EXPECT_FALSE(rows.first()->checkBox()->isEnabled());
  dialog->close();

  // Another value of the same facet counts.
  Json list = tab()->searchParameters()["specialties"];
  // `list` is a copy, so the tab sees the added value only when it is set on the next line. The
  // parameter then holds two specialties, of which Cardiology is the suggestion, leaving a count
  // of 1.
  list.push_back("Internal Medicine");
  tab()->searchParameters().set("specialties", list);
  EXPECT_EQ(tab()->filterCount(), 1);
}

TEST_F(ProviderSearch, SortAndRangeDialogsWriteOneParameterAndSearchAgain) {
  searchFor("medicine");
  ASSERT_EQ(server.doctorSearches().size(), 1);

  // The selected row only closes the dialog.
  QPointer<QDialog> sort = tab()->showSortDialog();
  ASSERT_TRUE(sort);
  ASSERT_TRUE(radioRow(sort, "APP"));
  EXPECT_TRUE(radioRow(sort, "APP")->button()->isChecked());
  radioRow(sort, "APP")->button()->click();
  // The pointer turns null when the dialog is destroyed, so this waits for the dialog to be gone
  // and not merely hidden.
  ASSERT_TRUE(waitUntil([&] { return sort.isNull(); }));
  // Runs the event loop a little longer. Without it the count below would pass even if the click
  // had sent a search that had not reached the server yet.
  QTest::qWait(50);
  EXPECT_EQ(server.doctorSearches().size(), 1);

  sort = tab()->showSortDialog();
  radioRow(sort, "D")->button()->click();
  ASSERT_TRUE(searched(2));
  // The search may finish before or after the closed dialog is deleted, so both states are
  // accepted.
  EXPECT_TRUE(sort.isNull() || !sort->isVisible());
  EXPECT_EQ(queryValue(server.doctorSearches().last(), "sort_by_code"), "D");
  EXPECT_EQ(tab()->sortOrderCode(), "D");
  EXPECT_EQ(textOf(tab()->statusLine(), "SearchStatusLine.sort"), "Distance");

  QPointer<QDialog> range = tab()->showRangeDialog();
  EXPECT_EQ(textOf(range, "RangeDialog.heading"), "Search for doctors within");
  EXPECT_TRUE(radioRow(range, "25")->button()->isChecked());
  EXPECT_EQ(radioRow(range, "50")->accessibleName(), "50 miles");
  radioRow(range, "50")->button()->click();
  // Third search in total: the keyword, the sort order, then the range. Both dialogs write into
  // one set of parameters, so the sort code chosen before goes out again with the new range.
  ASSERT_TRUE(searched(3));
  EXPECT_EQ(queryValue(server.doctorSearches().last(), "max_radius_miles"), "50");
  EXPECT_EQ(queryValue(server.doctorSearches().last(), "sort_by_code"), "D");  // the earlier choice stays
  EXPECT_EQ(textOf(tab()->statusLine(), "SearchStatusLine.range"), "50 mi");
}

// The numbers given to `searched` run on through the whole test, from 1 for the keyword to 6 for
// the provider type. Each choice must therefore add exactly one, and a new step in the middle
// shifts the numbers after it.
TEST_F(ProviderSearch, FilterDialogChoicesEachSearchOnce) {
  searchFor("medicine");

  // A pick-multiple value.
  QPointer<QDialog> dialog = tab()->showFilterDialog();
  EXPECT_EQ(textOf(dialog, "FilterDialog.title"), "Refine your search results");
  // Rows are looked up inside their facet's block, which is found by its object name, so a
  // like-named value of another facet cannot be picked by mistake.
  QWidget* languages = dialog->findChild<QWidget*>("FilterUI - Languages Spoken");
  ASSERT_TRUE(languages);
  CheckBoxTile* english = checkRow(languages, "English");
  ASSERT_TRUE(english);
  english->checkBox()->click();
  ASSERT_TRUE(searched(2));
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
  EXPECT_EQ(tab()->searchParameters()["languages"], Json::array({"English"}));
  EXPECT_EQ(queryValue(server.doctorSearches().last(), "languages"), "English");

  // Unticking the last value makes the parameter absent, not an empty list.
  dialog = tab()->showFilterDialog();
  // The reopened dialog shows the stored choice already ticked, so the same click that set the
  // value now removes it.
  checkRow(dialog->findChild<QWidget*>("FilterUI - Languages Spoken"), "English")->checkBox()->click();
  ASSERT_TRUE(searched(3));
  EXPECT_TRUE(tab()->searchParameters()["languages"].is_null());

  // A pick-one value is stored under the facet's criteria property, and "All" removes it.
  dialog = tab()->showFilterDialog();
  QWidget* gender = dialog->findChild<QWidget*>("FilterUI - Gender");
  ASSERT_TRUE(gender);
  RadioButtonTile* all = nullptr;
  RadioButtonTile* female = nullptr;
  // The loop covers just this block: `radioRow` wants a dialog, and an "All" row could belong to
  // another pick-one facet as well.
  for (auto* row : gender->findChildren<RadioButtonTile*>()) {
    if (row->value == "All") all = row;
    if (row->value == "Female") female = row;
  }
  ASSERT_TRUE(all && female);
  EXPECT_TRUE(all->button()->isChecked());
  // Checks the beginning only, up to the bracket, so the test does not depend on how many sample
  // doctors are counted.
  EXPECT_TRUE(all->accessibleName().startsWith("All - ("));
  female->button()->click();
  ASSERT_TRUE(searched(4));
  // The row's value is "Female" but the request carries "F": what is displayed and compared in the
  // dialog is not what is sent.
  EXPECT_EQ(queryValue(server.doctorSearches().last(), "gender"), "F");
  dialog = tab()->showFilterDialog();
  // The rows found earlier belonged to the previous dialog, so they are looked up again in the new
  // one.
  for (auto* row : dialog->findChild<QWidget*>("FilterUI - Gender")->findChildren<RadioButtonTile*>())
    if (row->value == "All") {
      EXPECT_EQ(row->accessibleName(), "All");  // no count while another value is chosen
      row->button()->click();
    }
  ASSERT_TRUE(searched(5));
  EXPECT_TRUE(tab()->searchParameters()["gender"].is_null());

  // A group member is a yes-or-no parameter; the records member shows the marker.
  dialog = tab()->showFilterDialog();
  QWidget* providerType = dialog->findChild<QWidget*>("FilterUI - Provider Type");
  ASSERT_TRUE(providerType);
  EXPECT_TRUE(providerType->findChild<QWidget*>("FilterUI.inNetworkLogo"));
  checkRow(providerType, "Primary Care Provider")->checkBox()->click();
  ASSERT_TRUE(searched(6));
  EXPECT_EQ(queryValue(server.doctorSearches().last(), "is_pcp"), "true");
  // The language and gender choices were both taken back above, which leaves the provider type as
  // the one filter.
  EXPECT_EQ(tab()->filterCount(), 1);

  // The back control closes the dialog without a search.
  dialog = tab()->showFilterDialog();
  dialog->findChild<QToolButton*>("FilterDialog.back")->click();
  ASSERT_TRUE(waitUntil([&] { return dialog.isNull(); }));
  QTest::qWait(50);
  EXPECT_EQ(server.doctorSearches().size(), 6);
}

TEST_F(ProviderSearch, OnlyTheNewestSearchIsShown) {
  // The first search is answered last.
  server.adjust = [](const sample::Request& request, sample::Reply& reply) {
    // Delays one keyword only. The second search, for "cardiology", is answered at once and so
    // finishes while this one is still waiting.
    if (queryValue(request, "keyword") == "medicine") reply.delayMs = 600;
  };
  auto slow = tab()->typeaheadOptionSelected(QStringLiteral("medicine"));
  // The second search must not start before the first has reached the server; otherwise the test
  // would not show one search overtaking another that is truly under way.
  ASSERT_TRUE(waitUntil([&] { return server.doctorSearches().size() == 1; }));
  EXPECT_TRUE(tab()->loadingData());
  run(tab()->typeaheadOptionSelected(QStringLiteral("cardiology")));
  // The newest search has ended: so has the progress indicator.
  EXPECT_FALSE(tab()->loadingData());
  ASSERT_TRUE(tab()->searchResponse());
  // Holds the response object itself, so the comparison after the slow reply is by identity: even
  // an equal response read again would fail it.
  const auto shown = tab()->searchResponse();
  LogCapture log;
  // Runs the overtaken search to its end. It has to finish normally, log that it was overtaken and
  // leave the response and the parameters of the newer one alone.
  run(std::move(slow));
  EXPECT_EQ(tab()->searchResponse(), shown);
  EXPECT_TRUE(log.logged("overtaken by a newer one"));
  EXPECT_EQ(tab()->doctorParameters["keyword"], "cardiology");
  EXPECT_EQ(shown->criteria.value("keyword", ""), "cardiology");

  // A clear while a search runs: the late reply does not bring the list back.
  server.adjust = [](const sample::Request&, sample::Reply& reply) { reply.delayMs = 300; };
  auto pending = tab()->typeaheadOptionSelected(QStringLiteral("medicine"));
  // An empty choice is the clear. It ends while the reply is still held back for 300 ms, so the
  // reply arrives at a tab that has nothing to show and must stay idle.
  run(tab()->typeaheadOptionSelected(TypeaheadChoice{}));
  run(std::move(pending));
  EXPECT_FALSE(tab()->searchResponse());
  EXPECT_FALSE(tab()->loadingData());
  EXPECT_EQ(tab()->listState(), ProviderSearchWidget::ListState::idle);
}

TEST_F(ProviderSearch, AFailedSearchIsShownWithAWayToTryAgain) {
  searchFor("medicine");
  const auto before = tab()->searchResponse();
  ASSERT_GT(before->matchCount(), 0);

  LogCapture log;
  // The last argument limits the scripted failure to one request, so the retry further down gets
  // the server's usual answer.
  server.server.script("GET", "/api/v1/provider-search/doctors", sample::Reply::json(503, Json::object()), 1);
  // Changed before the failing search so that the retry can be told apart from a repeat of the
  // first one: it must carry "D", the choice made just before the failure.
  tab()->searchParameters().set("sortByCode", "D");
  run(tab()->refreshMatches());
  EXPECT_EQ(tab()->listState(), ProviderSearchWidget::ListState::failed);
  EXPECT_FALSE(tab()->loadingData());
  EXPECT_FALSE(tab()->statusLine());           // no "0 doctors"
  // The state is failed although a response is still held. Code that reads the response has to
  // look at the list state too, or it would take the old matches for the current ones.
  EXPECT_EQ(tab()->searchResponse(), before);  // the earlier results are not replaced
  EXPECT_TRUE(log.logged("503"));
  auto* retry = tab()->findChild<QPushButton*>("SearchFailure.retry");
  ASSERT_TRUE(retry);
  EXPECT_TRUE(retry->isVisible());

  retry->click();
  // The failed request counts as well: the first search, the 503 and the retry make three.
  ASSERT_TRUE(searched(3));
  EXPECT_EQ(tab()->listState(), ProviderSearchWidget::ListState::shown);
  EXPECT_EQ(queryValue(server.doctorSearches().last(), "sort_by_code"), "D");
  EXPECT_EQ(tab()->sortOrderCode(), "D");
}

TEST_F(ProviderSearch, AReplyLargerThanAListMayBeSaysThereAreTooManyMatches) {
  searchFor("medicine");
  // More than one label can carry this object name, so the first visible one is taken; an empty
  // string means that no hint shows.
  const auto shownHint = [&] {
    for (QLabel* label : tab()->findChildren<QLabel*>("SearchFailure.hint"))
      if (label->isVisible()) return label->text();
    return QString();
  };
  struct Case {
    const char* what;
    sample::Reply reply;
    QString hint;  // its start
  };
  // The first reply has status 200 and is a single byte over the limit. It consists of blanks,
  // which are no JSON either, so the hint about too many matches proves that the size was judged
  // before the content.
  const std::vector<Case> cases = {
      {"over the cap",
       sample::Reply{200, QByteArray(maxSearchReplyBytes + 1, ' '), {{"Content-Type", "application/json"}}},
       "There are too many matches to show."},
      {"a server failure", sample::Reply::json(503, Json::object()), "Check your connection and try again."},
  };
  for (const Case& c : cases) {
    LogCapture log;
    server.server.script("GET", "/api/v1/provider-search/doctors", c.reply, 1);
    run(tab()->refreshMatches());
    EXPECT_EQ(tab()->listState(), ProviderSearchWidget::ListState::failed) << c.what;
    EXPECT_TRUE(shownHint().startsWith(c.hint)) << c.what << ": " << shownHint().toStdString();
  }
}

TEST_F(ProviderSearch, BadRepliesGiveTheErrorStateAndTheTabStaysUsable) {
  const Json record = fixtureJson("doctors.json").at(0);
  // Three replies with status 200 that fail at different depths: text that is not JSON, JSON
  // without a "matches" member, and a complete record in which one field holds the string "yes" in
  // place of its proper value.
  const std::vector<sample::Reply> replies = {
      sample::Reply::text(200, "{\"matches\": [}"),
      sample::Reply::json(200, Json{{"criteria", Json::object()}}),
      sample::Reply::json(200, Json{{"matches", Json::array({withValue(record, "/accept_new_patients", "yes")})},
                                    {"criteria", Json::object()}}),
  };
  for (const auto& reply : replies) {
    LogCapture log;
    server.server.script("GET", "/api/v1/provider-search/doctors", reply, 1);
    searchFor("medicine");
    EXPECT_EQ(tab()->listState(), ProviderSearchWidget::ListState::failed) << reply.body.toStdString();
    EXPECT_TRUE(log.logged("Error reading doctor matches")) << reply.body.toStdString();
  }
  // The scripted replies are used up by now, so this search gets a good answer and must lead out
  // of the failed state.
  searchFor("medicine");
  EXPECT_EQ(tab()->listState(), ProviderSearchWidget::ListState::shown);
}

TEST_F(ProviderSearch, ClearingAndNoData) {
  searchFor("medicine");
  // Set without searching, to give the clear something to undo; "APP" below would otherwise prove
  // nothing.
  tab()->searchParameters().set("sortByCode", "N");
  const int searches = server.doctorSearches().size();
  QTest::mouseClick(tab()->typeahead()->clearButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !tab()->searchResponse(); }));
  EXPECT_FALSE(tab()->statusLine());
  EXPECT_EQ(tab()->matchList()->rowCount(), 0);
  EXPECT_EQ(tab()->doctorParameters["sortByCode"], "APP");  // back to the defaults
  EXPECT_TRUE(tab()->doctorParameters["keyword"].is_null());
  EXPECT_EQ(server.doctorSearches().size(), searches);  // nothing sent

  // A choice that leaves nothing to search for.
  LogCapture log;
  TypeaheadSuggestion empty;
  // The text to match stays unset, so the suggestion has a type but nothing to look for. The tab
  // logs this and sends no request.
  empty.matchType = "keyword";
  run(tab()->typeaheadOptionSelected(std::make_shared<const TypeaheadSuggestion>(empty)));
  EXPECT_TRUE(log.logged("Doctor search parameters: No data"));
  EXPECT_FALSE(tab()->searchResponse());
  EXPECT_EQ(server.doctorSearches().size(), searches);
}

TEST_F(ProviderSearch, TheSameKeywordKeepsTheChoicesANewOneResetsThem) {
  searchFor("medicine");
  // This value lives in the parameters alone until the next search. Searching "medicine" again
  // sends it, while "cardiology" is a new keyword and goes out with the default "APP".
  tab()->searchParameters().set("sortByCode", "N");
  searchFor("medicine");
  EXPECT_EQ(queryValue(server.doctorSearches().last(), "sort_by_code"), "N");
  searchFor("cardiology");
  EXPECT_EQ(queryValue(server.doctorSearches().last(), "sort_by_code"), "APP");
}

TEST_F(ProviderSearch, AReplyAfterTheScreenClosedIsDropped) {
  server.adjust = [](const sample::Request&, sample::Reply& reply) { reply.delayMs = 300; };
  LogCapture log;
  auto pending = tab()->typeaheadOptionSelected(QStringLiteral("medicine"));
  ASSERT_TRUE(waitUntil([&] { return server.doctorSearches().size() == 1; }));
  // Destroys the tab while its search waits for the delayed reply. The task outlives the widget,
  // so when it resumes it has to notice that the tab is gone and end without touching it.
  window.reset();
  run(std::move(pending));
  EXPECT_TRUE(log.logged("ended after the search screen closed; dropped"));
}

TEST_F(ProviderSearch, InspectorGetsTheReplyWithoutACopy) {
  // Before the first search the inspector's data is an empty object and not a null pointer, so it
  // can be dereferenced at once.
  EXPECT_EQ(*tab()->listShortcuts()->data(), Json::object());
  EXPECT_EQ(tab()->listShortcuts()->title, "Search doctors response");
  searchFor("medicine");
  // Compares addresses, not contents: a copy with equal JSON would fail. The inspector and the
  // response share one document, which can be large.
  EXPECT_EQ(tab()->listShortcuts()->data().get(), tab()->searchResponse()->responseData().get());
  EXPECT_EQ(tab()->tabShortcuts()->data().get(), tab()->searchResponse()->responseData().get());
  EXPECT_EQ(tab()->listShortcuts()->showLoadingScreen, JsonViewerUsingLoadingScreen::auto_);
}

TEST(ProviderSearchCards, CardsAreBuiltAsTheListScrollsAndOpenTheDetail) {
  SearchServer server(400);
  TabWindow window(ProviderSearchType::doctors, server.environment());
  ProviderSearchWidget* tab = window.tab;
  run(tab->typeaheadOptionSelected(QStringLiteral("medicine")));
  MatchList* list = tab->matchList();
  const int rows = list->rowCount();
  ASSERT_GT(rows, 4);
  // Cards are made on demand, so a row can exist without a widget. The last row is therefore
  // scrolled into view before its card is used.
  EXPECT_LT(list->builtCount(), rows);  // not every card at once
  auto* first = qobject_cast<DoctorCard*>(list->cardAt(0));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->doctor().providerId, tab->searchResponse()->doctor(0).providerId);
  list->scrollToRow(rows - 1);
  EXPECT_TRUE(list->visibleRows().contains(rows - 1));
  EXPECT_TRUE(list->cardAt(rows - 1));

  QTest::mouseClick(list->cardAt(rows - 1), Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(server.openedDetails->size(), 1u);
  EXPECT_EQ(server.openedDetails->front().first, SearchObjectType::doctor);
  EXPECT_EQ(server.openedDetails->front().second, "Matches");
}

TEST(ProviderSearchLongReplies, TheFirstCardsShowWhileTheRestIsRead) {
  SearchServer server(400);
  TabWindow window(ProviderSearchType::doctors, server.environment());
  ProviderSearchWidget* tab = window.tab;
  LogCapture log;
  // What is shown first: the first records, before the rest is read; the status line
  // with the number of matches waits for the whole reply.
  std::shared_ptr<const SearchResponse> preview;
  // Both flags start with the value the test does not expect, so they fail the checks below if the
  // handler never records a preview.
  bool statusLineWhenShown = true;
  bool loadingWhenShown = true;
  QPointer<QWidget> firstCard;
  QObject::connect(tab, &ProviderSearchWidget::stateChanged, tab, [&] {
    // The signal comes more than once during a search. Only the first time a response is present
    // is recorded, which has to be the incomplete one.
    if (preview || !tab->searchResponse()) return;
    preview = tab->searchResponse();
    statusLineWhenShown = tab->statusLine() != nullptr;
    loadingWhenShown = tab->listState() != ProviderSearchWidget::ListState::shown;
    firstCard = tab->matchList()->cardAt(0);
  });
  run(tab->typeaheadOptionSelected(QStringLiteral("medicine")));
  ASSERT_TRUE(preview);
  EXPECT_FALSE(preview->isComplete());
  EXPECT_EQ(preview->recordCount(), searchPreviewRecords);
  EXPECT_FALSE(statusLineWhenShown);
  EXPECT_FALSE(loadingWhenShown);
  EXPECT_TRUE(tab->searchResponse()->isComplete());
  EXPECT_EQ(tab->matchList()->rowCount(), 50);
  EXPECT_EQ(textOf(tab->statusLine(), "SearchStatusLine.count"), "50");
  // The pointer would be null if the card had been destroyed, so together with the next check this
  // shows that the list was extended and not rebuilt when the whole reply arrived.
  ASSERT_TRUE(firstCard);
  EXPECT_EQ(tab->matchList()->cardAt(0), firstCard.data()) << "the cards shown first stay";
  EXPECT_EQ(tab->listShortcuts()->data()->at("matches").size(), 50u);

  // A record that does not read, past the first ones: the failure replaces the preview.
  server.adjust = [](const sample::Request&, sample::Reply& reply) {
    Json body = Json::parse(reply.body.constData(), reply.body.constData() + reply.body.size());
    // Index 45 lies within the 50 matches of this reply but behind the records of the preview, so
    // the first cards can show before the reading fails.
    body["matches"][45]["name"] = Json::array();
    reply.body = QByteArray::fromStdString(body.dump());
  };
  run(tab->refreshMatches());
  EXPECT_EQ(tab->listState(), ProviderSearchWidget::ListState::failed);
  EXPECT_FALSE(tab->statusLine());
}

// While a long reply's first cards show, an empty line of the status line's height keeps
// its room, so the cards stay where they are when the line's text comes with the whole
// reply (they moved down by the line's height). The empty line is not read: it has no
// name and is hidden from assistive technology, and none of its parts shows or takes
// the keyboard. Narrow windows wrap the line onto more rows.
TEST(ProviderSearchLongReplies, TheFirstCardsStayWhereTheyAreWhenTheStatusLineComes) {
  SearchServer server(400);
  for (const int width : {340, 420, 900}) {
    SCOPED_TRACE(width);
    TabWindow window(ProviderSearchType::doctors, server.environment(), QSize(width, 720));
    ProviderSearchWidget* tab = window.tab;
    // Measured in window coordinates, so a shift of the list as a whole is noticed as well. No
    // card gives -1, the same value that `firstTop` starts with.
    const auto topOfFirstCard = [&] {
      QWidget* card = tab->matchList()->cardAt(0);
      return card ? card->mapTo(window.window.get(), QPoint(0, 0)).y() : -1;
    };
    const QString name = "search-status-" + QString::number(width);
    int firstTop = -1;
    QPointer<QWidget> reserved;
    QObject::connect(tab, &ProviderSearchWidget::stateChanged, tab, [&] {
      if (firstTop >= 0 || !tab->searchResponse() || tab->searchResponse()->isComplete()) return;
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // the layouts only, no replies
      firstTop = topOfFirstCard();
      reserved = tab->findChild<QWidget*>("SearchStatusLine.reserved");
      grabToPng(window.window.get(), name + "-first-cards");
      // A failed ASSERT inside the lambda leaves the lambda and not the test, so the test body
      // checks for itself afterwards that the first cards were seen.
      ASSERT_TRUE(reserved);
      EXPECT_FALSE(tab->statusLine());
      EXPECT_TRUE(reserved->isVisible());
      EXPECT_GT(reserved->height(), 0);
      QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(reserved);
      ASSERT_TRUE(spoken);
      EXPECT_EQ(spoken->text(QAccessible::Name), "");
      // The widget is visible to the layout, which is what keeps the room, yet must report itself
      // as invisible to assistive technology.
      EXPECT_TRUE(spoken->state().invisible);
      for (QWidget* part : reserved->findChildren<QWidget*>())
        EXPECT_FALSE(part->isVisible()) << part->objectName().toStdString();
    });
    run(tab->typeaheadOptionSelected(QStringLiteral("medicine")));
    // Lets layout work still pending after the search finish, so that the position compared below
    // is the final one.
    QCoreApplication::processEvents();
    grabToPng(window.window.get(), name + "-whole-reply");
    ASSERT_GE(firstTop, 0) << "the first cards did not show before the whole reply";
    ASSERT_TRUE(tab->statusLine());
    EXPECT_EQ(textOf(tab->statusLine(), "SearchStatusLine.count"), "50");
    // The placeholder has been destroyed, not hidden, by the time the real status line is there.
    EXPECT_FALSE(reserved);
    EXPECT_EQ(topOfFirstCard(), firstTop);
  }
}

// The first cards stay put whatever the reply holds: one without facets has no filters
// link in its line, and the first look at one whose criteria come after its matches knows
// no range or order yet. Narrow windows wrap the line by what it holds, so a room taken
// from the wrong parts would move the first cards. A reply with its facets and its
// criteria first brings a line that fills its room exactly: no blank room below it.
TEST(ProviderSearchLongReplies, TheFirstCardsStayWhereTheyAreWhateverTheReplyHolds) {
  const auto rewrite = [](bool facets, bool criteriaLast) -> SearchServer::Adjust {
    return [=](const sample::Request&, sample::Reply& reply) {
      if (reply.status != 200) return;
      Json body = Json::parse(reply.body.constData(), reply.body.constData() + reply.body.size());
      if (!facets) body["filter_counts"] = Json::array();
      // Moving the criteria works only if `Json` keeps its members in the order of insertion: with
      // sorted keys "criteria" would land ahead of "matches" again and the case would test nothing
      // new.
      if (criteriaLast) {
        Json moved = Json::object();
        for (auto& [key, value] : body.items())
          if (key != "criteria") moved[key] = value;
        moved["criteria"] = body["criteria"];
        body = std::move(moved);
      }
      reply.body = QByteArray::fromStdString(body.dump());
    };
  };
  struct Case {
    const char* name;
    bool facets;
    bool criteriaLast;
  };
  // All four combinations of the two switches, each tried at six widths, which makes 24 windows
  // against one server.
  const Case cases[] = {
      {"facets-criteria-first", true, false},
      {"no-facets", false, false},
      {"criteria-last", true, true},
      {"no-facets-criteria-last", false, true},
  };
  SearchServer server(400);
  for (const Case& c : cases) {
    server.adjust = rewrite(c.facets, c.criteriaLast);
    for (const int width : {300, 320, 340, 360, 380, 420}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
      TabWindow window(ProviderSearchType::doctors, server.environment(), QSize(width, 720));
      ProviderSearchWidget* tab = window.tab;
      const auto topOfFirstCard = [&] {
        QWidget* card = tab->matchList()->cardAt(0);
        return card ? card->mapTo(window.window.get(), QPoint(0, 0)).y() : -1;
      };
      int firstTop = -1;
      QObject::connect(tab, &ProviderSearchWidget::stateChanged, tab, [&] {
        if (firstTop >= 0 || !tab->searchResponse() || tab->searchResponse()->isComplete()) return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // the layouts only, no replies
        firstTop = topOfFirstCard();
      });
      run(tab->typeaheadOptionSelected(QStringLiteral("medicine")));
      QCoreApplication::processEvents();
      ASSERT_GE(firstTop, 0) << "the first cards did not show before the whole reply";
      ASSERT_TRUE(tab->statusLine());
      EXPECT_EQ(tab->findChild<QWidget*>("SearchStatusLine.filters") != nullptr, c.facets);
      EXPECT_EQ(topOfFirstCard(), firstTop);
      // The exact fit is asked for only when the preview already knew both the facets and the
      // criteria. In the other cases the reserved room is partly a guess, and the test demands
      // just that the cards do not move.
      if (c.facets && !c.criteriaLast) {
        QWidget* line = tab->statusLine();
        // The height the layout needs once its parts are wrapped at the present width, margins
        // included. A line taller than this would leave a blank strip above the first card.
        EXPECT_EQ(line->height(), line->layout()->totalHeightForWidth(line->width()));
      }
    }
  }
}

TEST(ProviderSearchLocations, TheLocationsTabSearchesLocations) {
  SearchServer server;
  TabWindow window(ProviderSearchType::locations, server.environment());
  ProviderSearchWidget* tab = window.tab;
  EXPECT_EQ(tab->typeahead()->field()->accessibleName(), "Enter a keyword to search for locations.");
  run(tab->typeaheadOptionSelected(QStringLiteral("lab")));
  ASSERT_EQ(server.locationSearches().size(), 1);
  EXPECT_TRUE(server.doctorSearches().isEmpty());
  EXPECT_EQ(queryValue(server.locationSearches().first(), "include_locations"), "true");
  // The doctors tab sends a provider id with its searches; here the value must be empty.
  EXPECT_EQ(queryValue(server.locationSearches().first(), "provider_ids"), "");
  ASSERT_GT(tab->matchCount(), 0);
  EXPECT_EQ(textOf(tab->statusLine(), "SearchStatusLine.within"), " locations within ");
  EXPECT_EQ(textOf(tab->statusLine(), "SearchStatusLine.range"), "10 mi");
  EXPECT_TRUE(qobject_cast<LocationCard*>(tab->matchList()->cardAt(0)));

  QPointer<QDialog> sort = tab->showSortDialog();
  EXPECT_EQ(textOf(sort, "SortDialog.heading"), "Order locations by");
  for (auto* row : sort->findChildren<RadioButtonTile*>())
    if (row->value == "N") row->button()->click();
  // Written out because `searched` belongs to the fixture and counts doctor searches, which stay
  // at none on this tab.
  ASSERT_TRUE(waitUntil([&] { return server.locationSearches().size() == 2 && !tab->loadingData(); }));
  EXPECT_EQ(queryValue(server.locationSearches().last(), "sort_by_code"), "N");
}

}  // namespace
}  // namespace corvane::testing
