#pragma once

// The search tabs' text field with type-ahead suggestions: once at least three
// characters have rested for 300 ms it asks for suggestions and shows them in a box
// below the field; a chosen suggestion, the typed text (Return) or nothing (the clear
// button) goes to the tab's selection handler.

#include "models/search-typeahead-model.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <variant>

class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

namespace corvane {

// What the field hands to the tab: a chosen suggestion, a typed text, or nothing (the
// field was cleared). A suggestion is shared so that the tab can tell one choice from
// another by identity.
using TypeaheadChoice = std::variant<std::monostate, QString, std::shared_ptr<const TypeaheadSuggestion>>;

// The field's pause detector: restarted on every edit, it calls back once the text has
// rested. Tests hand in one they fire by hand.
class RestTimer {
 public:
  virtual ~RestTimer() = default;
  virtual void restart(int ms, std::function<void()> elapsed) = 0;
  virtual void stop() = 0;
};

// The pause detector over a single-shot QTimer.
class QtRestTimer : public RestTimer {
 public:
  QtRestTimer();
  ~QtRestTimer() override;
  void restart(int ms, std::function<void()> elapsed) override;
  void stop() override;

 private:
  std::unique_ptr<QTimer> timer_;
  std::function<void()> elapsed_;
};

struct SearchTypeaheadOptions {
  bool includeDoctors = false;
  bool includeLocations = false;
  // The tab's handler of a choice; its failures are the tab's (the field logs them).
  std::function<QCoro::Task<void>(TypeaheadChoice)> selectionCallback;
  // The field's spoken label.
  QString searchLabel;
  // The suggestions for a request (the type-ahead service).
  std::function<QCoro::Task<QList<TypeaheadSuggestion>>(TypeaheadParameters)> suggestionSource;
  // The pause detector (a QtRestTimer when none is given).
  std::function<std::unique_ptr<RestTimer>()> makeRestTimer;
};

class SuggestionBox;

class SearchTypeaheadWidget : public QWidget {
  Q_OBJECT
 public:
  static constexpr int restMs = 300;
  static constexpr int minimumCharacters = 3;
  static constexpr int suggestionBoxRadius = 10;
  static constexpr int boxAnimationMs = 200;

  // What the suggestion box shows.
  enum class BoxState { hidden, loading, suggestions, noMatches, error };

  explicit SearchTypeaheadWidget(SearchTypeaheadOptions options, QWidget* parent = nullptr);
  ~SearchTypeaheadWidget() override;

  const bool includeDoctors;
  const bool includeLocations;
  const QString searchLabel;

  QLineEdit* field() const { return field_; }
  QToolButton* clearButton() const { return clearButton_; }
  QString text() const;

  TypeaheadShowing showing() const { return typeaheadShowing(includeDoctors, includeLocations); }
  QString getSemanticsLabelForSuggestion(const TypeaheadSuggestion& suggestion) const {
    return typeaheadSemanticsLabel(showing(), suggestion);
  }
  // The suggestions for a text: none below three characters (nothing is asked),
  // else what the suggestion source gives.
  QCoro::Task<QList<TypeaheadSuggestion>> getSuggestions(QString text);

  // ---- the suggestion box
  BoxState boxState() const { return boxState_; }
  const QList<TypeaheadSuggestion>& shownSuggestions() const { return suggestions_; }
  // The box (none until first shown).
  QWidget* suggestionBox() const;
  // The row under the keyboard highlight (-1: none).
  int highlightedRow() const { return highlighted_; }

  // ---- what the user does (also the tests' handles)
  // Chooses the shown suggestion at `row`: the text becomes its match string, the box
  // closes and the selection handler gets the suggestion.
  void chooseSuggestion(int row);
  // Return: a non-empty text goes to the selection handler (the box closes first).
  void submit();
  // The clear button: empties the text, closes the box, and the handler gets nothing.
  void clear();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The box is drawn over the window, not inside the page: it goes at once when the
  // field is hidden (a page pushed over the search), with the suggestions on their way.
  void hideEvent(QHideEvent* event) override;

 private:
  void textEdited(const QString& text);
  void rested();
  QCoro::Task<void> fetch(QString text, int request);
  void setBox(BoxState state);
  void closeBox();
  void placeBox();
  void moveHighlight(int step);
  void select(TypeaheadChoice choice);

  SearchTypeaheadOptions options_;
  QLineEdit* field_ = nullptr;
  QToolButton* clearButton_ = nullptr;
  std::unique_ptr<RestTimer> restTimer_;
  QPointer<SuggestionBox> box_;
  BoxState boxState_ = BoxState::hidden;
  QList<TypeaheadSuggestion> suggestions_;
  int request_ = 0;  // the newest request; replies to older ones are dropped
  int highlighted_ = -1;
};

}  // namespace corvane
