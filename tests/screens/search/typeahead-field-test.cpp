// The type-ahead field with a pause detector fired by hand: what it asks for and
// when, which replies it shows, and what it hands to the tab.

#include "search-support.h"
#include "services/search-typeahead-service.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

class TypeaheadField : public ::testing::Test {
 protected:
  TypeaheadField() {
    window.resize(420, 600);
    auto* layout = new QVBoxLayout(&window);
    SearchTypeaheadOptions options;
    options.includeDoctors = true;
    options.searchLabel = "Enter a keyword to search for doctors.";
    options.selectionCallback = [this](TypeaheadChoice choice) -> QCoro::Task<void> {
      choices.push_back(std::move(choice));
      co_return;
    };
    const QString url = server.baseUrl();
    options.suggestionSource = [url](TypeaheadParameters parameters) {
      TypeaheadService service([url] { return url; }, testNetwork());
      return service.getTypeaheadSuggestions(std::move(parameters));
    };
    options.makeRestTimer = [timer = timer] { return std::make_unique<ManualRestTimer>(timer); };
    field = new SearchTypeaheadWidget(std::move(options));
    layout->addWidget(field);
    layout->addStretch(1);
    window.show();
    QCoreApplication::processEvents();
  }

  void type(const QString& text) { QTest::keyClicks(field->field(), text); }
  bool settled(SearchTypeaheadWidget::BoxState state) {
    return waitUntil([&] { return field->boxState() == state; });
  }

  SearchServer server;
  std::shared_ptr<ManualRestTimer::State> timer = std::make_shared<ManualRestTimer::State>();
  QWidget window;
  SearchTypeaheadWidget* field = nullptr;
  std::vector<TypeaheadChoice> choices;
};

TEST_F(TypeaheadField, TwoCharactersSendNothingAPauseSendsOneRequest) {
  type("ca");
  EXPECT_FALSE(firePause(*timer));  // no pause is even waited for
  QTest::qWait(50);
  EXPECT_TRUE(server.typeaheads().isEmpty());
  EXPECT_EQ(field->boxState(), SearchTypeaheadWidget::BoxState::hidden);

  type("r");
  EXPECT_EQ(timer->lastMs, SearchTypeaheadWidget::restMs);
  ASSERT_TRUE(firePause(*timer));
  EXPECT_EQ(field->boxState(), SearchTypeaheadWidget::BoxState::loading);
  ASSERT_TRUE(settled(SearchTypeaheadWidget::BoxState::suggestions));
  ASSERT_EQ(server.typeaheads().size(), 1);
  EXPECT_EQ(queryValue(server.typeaheads().first(), "keyword"), "car");
  EXPECT_EQ(queryValue(server.typeaheads().first(), "include_doctors"), "true");
  EXPECT_EQ(queryValue(server.typeaheads().first(), "include_locations"), "false");
  EXPECT_EQ(field->shownSuggestions().first().matchString, "car");

  // Every key restarts the wait; only the pause after the last one asks.
  type("dio");
  EXPECT_EQ(timer->restarts, 4);
  ASSERT_TRUE(firePause(*timer));
  ASSERT_TRUE(waitUntil([&] { return server.typeaheads().size() == 2; }));
  EXPECT_EQ(queryValue(server.typeaheads().last(), "keyword"), "cardio");

  // Back below three characters: the box closes, nothing is asked.
  field->field()->setText("ca");
  emit field->field()->textEdited("ca");
  EXPECT_EQ(field->boxState(), SearchTypeaheadWidget::BoxState::hidden);
  EXPECT_FALSE(firePause(*timer));
}

TEST_F(TypeaheadField, AStaleReplyIsDropped) {
  // The reply for "car" comes late, after the one for "card".
  server.adjust = [](const sample::Request& request, sample::Reply& reply) {
    if (queryValue(request, "keyword") == "car") reply.delayMs = 500;
  };
  type("car");
  ASSERT_TRUE(firePause(*timer));
  type("d");
  ASSERT_TRUE(firePause(*timer));
  ASSERT_TRUE(settled(SearchTypeaheadWidget::BoxState::suggestions));
  EXPECT_EQ(field->shownSuggestions().first().matchString, "card");
  ASSERT_TRUE(waitUntil([&] { return server.typeaheads().size() == 2; }));
  QTest::qWait(800);  // the late reply has arrived by now
  EXPECT_EQ(field->boxState(), SearchTypeaheadWidget::BoxState::suggestions);
  EXPECT_EQ(field->shownSuggestions().first().matchString, "card");
}

TEST_F(TypeaheadField, AReplyAfterAChoiceIsDropped) {
  server.adjust = [](const sample::Request&, sample::Reply& reply) { reply.delayMs = 300; };
  type("car");
  ASSERT_TRUE(firePause(*timer));
  QTest::keyClick(field->field(), Qt::Key_Return);  // the typed text, while suggestions are on their way
  ASSERT_TRUE(waitUntil([&] { return choices.size() == 1; }));
  QTest::qWait(500);
  EXPECT_EQ(field->boxState(), SearchTypeaheadWidget::BoxState::hidden);
  EXPECT_EQ(std::get<QString>(choices.front()), "car");
  EXPECT_EQ(field->text(), "car");
}

// A box closed while its suggestions are on their way (Escape, or the focus leaving
// the field) stays closed when they arrive.
TEST_F(TypeaheadField, AReplyAfterTheBoxClosedIsDropped) {
  server.adjust = [](const sample::Request&, sample::Reply& reply) { reply.delayMs = 300; };
  type("car");
  ASSERT_TRUE(firePause(*timer));
  ASSERT_EQ(field->boxState(), SearchTypeaheadWidget::BoxState::loading);
  QTest::keyClick(field->field(), Qt::Key_Escape);
  EXPECT_EQ(field->boxState(), SearchTypeaheadWidget::BoxState::hidden);
  ASSERT_TRUE(waitUntil([&] { return server.typeaheads().size() == 1; }));
  QTest::qWait(500);  // the reply has arrived by now
  EXPECT_EQ(field->boxState(), SearchTypeaheadWidget::BoxState::hidden);
  EXPECT_TRUE(choices.empty());
  // Typing on asks again.
  type("d");
  ASSERT_TRUE(firePause(*timer));
  ASSERT_TRUE(settled(SearchTypeaheadWidget::BoxState::suggestions));
}

TEST_F(TypeaheadField, ChoosingASuggestion) {
  type("cardio");
  ASSERT_TRUE(firePause(*timer));
  ASSERT_TRUE(settled(SearchTypeaheadWidget::BoxState::suggestions));
  const QList<TypeaheadSuggestion> shown = field->shownSuggestions();
  ASSERT_GE(shown.size(), 2);
  // Each row is spoken as one label.
  const auto rows = field->suggestionBox()->findChildren<QWidget*>("SuggestionRow");
  ASSERT_EQ(rows.size(), shown.size());
  EXPECT_EQ(rows[1]->accessibleName(), field->getSemanticsLabelForSuggestion(shown[1]));

  // Down twice and Return: the second suggestion.
  QTest::keyClick(field->field(), Qt::Key_Down);
  QTest::keyClick(field->field(), Qt::Key_Down);
  EXPECT_EQ(field->highlightedRow(), 1);
  QTest::keyClick(field->field(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return choices.size() == 1; }));
  const auto& chosen = std::get<std::shared_ptr<const TypeaheadSuggestion>>(choices.front());
  EXPECT_EQ(*chosen, shown[1]);
  EXPECT_EQ(field->text(), shown[1].matchString);
  EXPECT_FALSE(firePause(*timer));  // setting the text asks for nothing

  // A tap on a row.
  field->field()->clear();
  type("card");
  ASSERT_TRUE(firePause(*timer));
  ASSERT_TRUE(settled(SearchTypeaheadWidget::BoxState::suggestions));
  QTest::qWait(SearchTypeaheadWidget::boxAnimationMs + 50);  // the box has opened
  QWidget* row = field->suggestionBox()->findChildren<QWidget*>("SuggestionRow").first();
  ASSERT_TRUE(row->isVisible());
  QTest::mouseClick(row, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return choices.size() == 2; }));
  EXPECT_TRUE(std::holds_alternative<std::shared_ptr<const TypeaheadSuggestion>>(choices.back()));
}

// The box is drawn over the window: a page pushed over the search (which hides the
// field) takes it away at once, and suggestions still on their way do not bring it back.
TEST_F(TypeaheadField, HidingTheFieldTakesTheBoxAway) {
  type("cardio");
  ASSERT_TRUE(firePause(*timer));
  ASSERT_TRUE(settled(SearchTypeaheadWidget::BoxState::suggestions));
  ASSERT_TRUE(field->suggestionBox()->isVisible());
  field->hide();
  EXPECT_FALSE(field->suggestionBox()->isVisible());
  EXPECT_EQ(field->boxState(), SearchTypeaheadWidget::BoxState::hidden);

  server.adjust = [](const sample::Request&, sample::Reply& reply) { reply.delayMs = 200; };
  field->show();
  type("l");
  ASSERT_TRUE(firePause(*timer));
  field->hide();
  QTest::qWait(400);  // the reply has arrived by now
  EXPECT_FALSE(field->suggestionBox()->isVisible());
  EXPECT_EQ(field->boxState(), SearchTypeaheadWidget::BoxState::hidden);
}

TEST_F(TypeaheadField, ReturnAndClear) {
  QTest::keyClick(field->field(), Qt::Key_Return);  // empty: nothing
  QCoreApplication::processEvents();
  EXPECT_TRUE(choices.empty());

  QTest::mouseClick(field->clearButton(), Qt::LeftButton);  // already empty: still cleared
  ASSERT_TRUE(waitUntil([&] { return choices.size() == 1; }));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(choices.back()));

  type("heart & lung");
  QTest::keyClick(field->field(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return choices.size() == 2; }));
  EXPECT_EQ(std::get<QString>(choices.back()), "heart & lung");

  QTest::mouseClick(field->clearButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return choices.size() == 3; }));
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(choices.back()));
  EXPECT_EQ(field->field()->accessibleName(), "Enter a keyword to search for doctors.");
  EXPECT_EQ(field->clearButton()->accessibleName(), "Clear search");
}

TEST_F(TypeaheadField, NoMatchesAndErrors) {
  server.server.script("GET", "/api/v1/provider-search/typeahead",
                       sample::Reply::json(200, Json{{"typeahead_results", Json::array()}}), 1);
  type("zzq");
  ASSERT_TRUE(firePause(*timer));
  ASSERT_TRUE(settled(SearchTypeaheadWidget::BoxState::noMatches));
  auto* none = field->suggestionBox()->findChild<QLabel*>("SuggestionBox.noMatches");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->text(), "No matches found");
  EXPECT_EQ(none->accessibleName(), "No matches found for search term zzq");

  // A failed request: no suggestions (logged).
  server.server.script("GET", "/api/v1/provider-search/typeahead", sample::Reply::json(404, Json::object()), 1);
  type("z");
  ASSERT_TRUE(firePause(*timer));
  ASSERT_TRUE(waitUntil([&] {
    return server.typeaheads().size() == 2 && field->boxState() != SearchTypeaheadWidget::BoxState::loading;
  }));
  EXPECT_EQ(field->boxState(), SearchTypeaheadWidget::BoxState::noMatches);

  // A reply without "typeahead_results": no matches, as a failed request.
  server.server.script("GET", "/api/v1/provider-search/typeahead",
                       sample::Reply::json(200, Json{{"results", Json::array()}}), 1);
  type("w");
  ASSERT_TRUE(firePause(*timer));
  ASSERT_TRUE(waitUntil([&] {
    return server.typeaheads().size() == 3 && field->boxState() != SearchTypeaheadWidget::BoxState::loading;
  }));
  EXPECT_EQ(field->boxState(), SearchTypeaheadWidget::BoxState::noMatches);

  // A reply that does not read: the box shows the error and the field stays usable.
  LogCapture log;
  server.server.script("GET", "/api/v1/provider-search/typeahead", sample::Reply::text(200, "not json"), 1);
  type("q");
  ASSERT_TRUE(firePause(*timer));
  ASSERT_TRUE(settled(SearchTypeaheadWidget::BoxState::error));
  EXPECT_TRUE(log.logged("parse error"));
  type("x");
  ASSERT_TRUE(firePause(*timer));
  ASSERT_TRUE(settled(SearchTypeaheadWidget::BoxState::suggestions));
  EXPECT_EQ(field->shownSuggestions().first().matchString, "zzqzwqx");
}

}  // namespace
}  // namespace corvane::testing
