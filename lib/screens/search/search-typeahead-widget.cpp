/*
 * Carries typed text from keystroke to choice: an edit restarts the rest timer, its end shows the
 * loading ring and starts a fetch, and the reply fills the box with rows or a message. A chosen
 * row, Return and the clear button end in select, which closes the box and starts the handler. The
 * request number ties the steps together: edits, closing and hiding raise it, so a reply carrying
 * an older number is dropped. The keyboard stays in the line edit, and eventFilter steers the box
 * from there. The box is a child of the window, so the field must place, dismiss and delete it
 * itself.
 */
#include "search-typeahead-widget.h"

#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "widgets/icons.h"
#include "widgets/keyboard-access.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"
#include "widgets/progress-ring.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace corvane {

// ---------------------------------------------------------------- the pause detector

QtRestTimer::QtRestTimer() : timer_(std::make_unique<QTimer>()) {
  timer_->setSingleShot(true);
  // The timer is a member and goes with this object, so the captured `this` outlives the
  // connection.
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    if (elapsed_) elapsed_();
  });
}

QtRestTimer::~QtRestTimer() = default;

void QtRestTimer::restart(int ms, std::function<void()> elapsed) {
  elapsed_ = std::move(elapsed);
  // Starting a running timer begins the wait anew, and the callback stored last is the one called.
  // With a wait of 300 ms, edits at 0, 200 and 400 ms lead to one call at 700 ms.
  timer_->start(ms);
}

void QtRestTimer::stop() { timer_->stop(); }

// ---------------------------------------------------------------- the suggestion box

namespace {

// One suggestion: the match string over its group's name; spoken as one label.
class SuggestionRow : public QWidget {
 public:
  SuggestionRow(const TypeaheadSuggestion& suggestion, const QString& spoken, const QColor& textColor,
                std::function<void()> chosen)
      : chosen_(std::move(chosen)), textColor_(textColor) {
    setObjectName("SuggestionRow");
    setAccessibleName(spoken);
    // An item of the box's list; the keyboard highlight is its selected one.
    setAccessibleRole(this, QAccessible::ListItem);
    setProperty("selected", false);
    setCursor(Qt::PointingHandCursor);
    // Taking focus on a click would give the field a FocusOut, which closes the box.
    setFocusPolicy(Qt::NoFocus);
    QVBoxLayout* column = columnLayoutOf(this, QMargins(16, 6, 16, 6), 1);
    TextStyle title{.color = textColor, .fontSize = 14, .fontWeight = 500};
    title.ellipsis = true;
    TextStyle subtitle{.color = textColor, .fontSize = 12};
    subtitle.ellipsis = true;
    QLabel* match = plainText(suggestion.matchString, title, "SuggestionRow.title");
    QLabel* group = plainText(suggestion.groupDisplayName, subtitle, "SuggestionRow.subtitle");
    for (QLabel* label : {match, group}) {
      markDecorative(label);  // the row is read by its own name
      // Presses and releases pass through the labels to the row, so the whole row is one target.
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
      column->addWidget(label);
    }
  }

  void setHighlighted(bool on) {
    const bool changed = highlighted_ != on;
    highlighted_ = on;
    setProperty("selected", on);
    update();
    // The box calls this for its rows on each move of the highlight. Events go out just for a row
    // whose state changed: the one left and the one reached.
    if (!changed || !QAccessible::isActive()) return;
    // The field keeps the keyboard: assistive technology hears of the current
    // suggestion through the list's selection.
    QAccessible::State state;
    // In a state change event the flags name what changed, not the new value, so `selected` is set
    // when the highlight leaves as well.
    state.selected = true;
    QAccessibleStateChangeEvent stateChange(this, state);
    QAccessible::updateAccessibility(&stateChange);
    if (on) {
      QAccessibleEvent selection(this, QAccessible::Selection);
      QAccessible::updateAccessibility(&selection);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!highlighted_ && !underMouse()) return;
    QPainter painter(this);
    QColor shade = textColor_;
    shade.setAlphaF(0.12);
    painter.fillRect(rect(), shade);
  }
  // paintEvent asks underMouse(), so entering and leaving need a repaint.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  // Accepting the press keeps it from passing on to the box behind the row.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release outside the row chooses nothing, so a press can be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && chosen_) chosen_();
  }

 private:
  std::function<void()> chosen_;
  QColor textColor_;
  bool highlighted_ = false;
};

}  // namespace

// A raised card below the field, drawn over the page (a child of the window, so it
// never takes the keyboard from the field). It opens and closes in 200 ms.
class SuggestionBox : public QWidget {
 public:
  explicit SuggestionBox(QWidget* window) : QWidget(window) {
    setObjectName("SuggestionBox");
    // Read as the list of suggestions, its highlighted row the selected item.
    setAccessibleRole(this, QAccessible::List);
    setAccessibleName("Suggestions");
    const auto colors = AppConfig::colors();
    decoration_.color = colors->backgroundColor;
    decoration_.borderRadius = SearchTypeaheadWidget::suggestionBoxRadius;
    decoration_.shadows << BoxShadow{QColor(0, 0, 0, 90), QPointF(0, 2), 4, 1};
    decoration_.setBorder(BorderSide{colors->outlineColor, 0.5});
    column_ = columnLayoutOf(this, QMargins(0, 6, 0, 6));
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(SearchTypeaheadWidget::boxAnimationMs);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { resize(width(), value.toInt()); });
    // The animation finishes after opening as well as after closing; `closing_` tells the two
    // apart, so an opened box stays visible.
    connect(animation_, &QVariantAnimation::finished, this, [this] {
      if (closing_) hide();
    });
    hide();
  }

  // Replaces the content; `rows` are placed as they come.
  void setContent(const QList<QWidget*>& widgets) {
    // Deleting a layout item leaves its widget alive, so the widget is dealt with first. It is
    // hidden at once but deleted later, because it may be a row whose own mouse handler is still
    // running.
    while (QLayoutItem* item = column_->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        w->hide();
        w->deleteLater();
      }
      delete item;
    }
    rows_.clear();
    for (QWidget* w : widgets) {
      column_->addWidget(w);
      w->show();  // measured at once, also while the box is open
      // The ring and the messages are no rows: with them `rows_` stays empty and highlight() has
      // nothing to do.
      if (auto* row = dynamic_cast<SuggestionRow*>(w)) rows_ << row;
    }
  }

  void highlight(int index) {
    for (int i = 0; i < rows_.size(); ++i) rows_[i]->setHighlighted(i == index);
  }

  // Opens (or follows the content's new height) at `topLeft`, `width` wide.
  void open(const QPoint& topLeft, int width, int maxHeight) {
    // The layout must take in the new content before it is measured.
    column_->activate();
    const int natural =
        column_->hasHeightForWidth() ? column_->totalHeightForWidth(width) : column_->totalSizeHint().height();
    const int target = std::min(natural, maxHeight);
    move(topLeft);
    // This must be read before show() and the reset of `closing_` change the answer. A box still
    // closing counts as not open and unfolds again from height 0.
    const bool wasOpen = isVisible() && !closing_;
    closing_ = false;
    show();
    raise();
    // An opening still under way would go on resizing towards the old content's height, for
    // instance when the reply comes while the box is unfolding for the ring.
    animation_->stop();
    // When the ring gives way to suggestions, the open box jumps to its new height instead of
    // unfolding again.
    if (wasOpen) {
      resize(width, target);
      return;
    }
    resize(width, 0);
    animation_->setStartValue(0);
    animation_->setEndValue(target);
    animation_->start();
  }

  // Goes at once, without closing slowly.
  void dismiss() {
    animation_->stop();
    closing_ = false;
    hide();
  }

  void close() {
    if (!isVisible() || closing_) return;
    closing_ = true;
    animation_->stop();
    // Starts from the present height, so a box closed halfway through opening shrinks from where
    // it is.
    animation_->setStartValue(height());
    animation_->setEndValue(0);
    animation_->start();
  }

  bool isOpen() const { return isVisible() && !closing_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card is drawn smaller than the widget, 1 pixel at the sides and 3 below, which leaves
    // room for the shadow inside the widget's own area.
    decoration_.paint(painter, QRectF(rect()).adjusted(1, 0, -1, -3));
  }

 private:
  BoxDecoration decoration_;
  QVBoxLayout* column_;
  QList<SuggestionRow*> rows_;
  QVariantAnimation* animation_;
  bool closing_ = false;
};

// ---------------------------------------------------------------- the field

SearchTypeaheadWidget::SearchTypeaheadWidget(SearchTypeaheadOptions options, QWidget* parent)
    : QWidget(parent),
      includeDoctors(options.includeDoctors),
      includeLocations(options.includeLocations),
      searchLabel(options.searchLabel),
      options_(std::move(options)) {
  setObjectName("SearchTypeaheadWidget");
  setAccessibleName(searchLabel);
  // `options` was moved from in the initialiser list, so the body reads `options_`. The public
  // constants are declared ahead of it and were therefore copied before the move.
  restTimer_ = options_.makeRestTimer ? options_.makeRestTimer() : std::make_unique<QtRestTimer>();

  const auto colors = AppConfig::colors();
  auto* row = new QVBoxLayout(this);
  row->setContentsMargins(10, 4, 10, 4);
  field_ = new QLineEdit;
  field_->setObjectName("SearchTypeaheadWidget.field");
  clearButton_ = new QToolButton;
  clearButton_->setObjectName("ClearSearch");
  clearButton_->setAccessibleName("Clear search");
  clearButton_->setToolTip("Clear search");
  clearButton_->setIcon(Icons::icon(QStringLiteral("backspace"), 20, colors->textColor));
  clearButton_->setIconSize(QSize(20, 20));
  clearButton_->setAutoRaise(true);
  clearButton_->setCursor(Qt::PointingHandCursor);
  clearButton_->setFocusPolicy(Qt::TabFocus);
  clearButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  colors->textFieldUnderlineDecoration(clearButton_).applyTo(field_);
  // Appended rather than set, to keep the style sheet that the field has after the decoration was
  // applied.
  field_->setStyleSheet(field_->styleSheet() +
                        QString("QLineEdit { color: %1; background: transparent; font-size: 14px; font-weight: 500;"
                                " padding: 6px 4px; }")
                            .arg(colors->textFieldTextColor.name(QColor::HexArgb)));
  field_->setAccessibleName(searchLabel);
  field_->setMinimumHeight(40);
  row->addWidget(field_);
  clog.info("SearchTypeaheadWidget: " + searchLabel);

  // QLineEdit emits textEdited for the user's edits but not for setText or clear. So filling in a
  // chosen match string does not start a new search.
  connect(field_, &QLineEdit::textEdited, this, &SearchTypeaheadWidget::textEdited);
  connect(clearButton_, &QToolButton::clicked, this, &SearchTypeaheadWidget::clear);
  field_->installEventFilter(this);
}

SearchTypeaheadWidget::~SearchTypeaheadWidget() {
  // The box lives on the window, which may outlive the field.
  if (box_) delete box_.data();
}

QString SearchTypeaheadWidget::text() const { return field_->text(); }

QWidget* SearchTypeaheadWidget::suggestionBox() const { return box_; }

// A coroutine may outlive its caller's variables, so the text is taken by value. Members are read
// before the co_await and not after it.
QCoro::Task<QList<TypeaheadSuggestion>> SearchTypeaheadWidget::getSuggestions(QString text) {
  if (text.length() < minimumCharacters) co_return QList<TypeaheadSuggestion>{};
  TypeaheadParameters parameters(text, includeDoctors, includeLocations);
  auto source = options_.suggestionSource;  // the field may be gone when the reply comes
  // Without a source the list is empty, which fetch shows as no matches.
  if (!source) co_return QList<TypeaheadSuggestion>{};
  auto task = source(parameters);
  co_return co_await std::move(task);
}

void SearchTypeaheadWidget::textEdited(const QString& text) {
  ++request_;  // a reply for an older text no longer applies
  // Return now submits the typed text instead of a suggestion highlighted for the older one.
  highlighted_ = -1;
  if (text.length() < minimumCharacters) {
    restTimer_->stop();
    closeBox();
    return;
  }
  // Typing "car" and then "card" within 300 ms asks for "card" alone.
  restTimer_->restart(restMs, [this] { rested(); });
}

void SearchTypeaheadWidget::rested() {
  // The text is read afresh: setText does not restart the timer, so the field may hold something
  // else than at the last edit.
  const QString text = field_->text();
  if (text.length() < minimumCharacters) {
    closeBox();
    return;
  }
  // This number stays with the request. If it is 5 and an edit raises the counter to 6, the reply
  // for 5 no longer matches and is dropped.
  const int request = ++request_;
  setBox(BoxState::loading);
  fetch(text, request);  // runs on; a late reply finds the request outdated and is dropped
}

QCoro::Task<void> SearchTypeaheadWidget::fetch(QString text, int request) {
  // The field may be destroyed while the reply is awaited, so after the co_await its members are
  // reached through `self`, once that has been checked.
  QPointer<SearchTypeaheadWidget> self(this);
  QList<TypeaheadSuggestion> found;
  bool failed = false;
  try {
    auto task = getSuggestions(text);
    found = co_await std::move(task);
  } catch (const std::exception& e) {
    failed = true;
    // Logged before the check below, so the failure of an outdated request is logged too.
    clog.exceptionError("Typeahead suggestions for \"" + text + "\" failed: ", e, StackTrace::current());
  }
  if (!self || request != self->request_) co_return;  // the field is gone or the text moved on
  // The list is replaced right before setBox rebuilds the rows, which refer to it by index.
  self->suggestions_ = failed ? QList<TypeaheadSuggestion>{} : found;
  self->highlighted_ = -1;
  self->setBox(failed ? BoxState::error : found.isEmpty() ? BoxState::noMatches : BoxState::suggestions);
}

void SearchTypeaheadWidget::setBox(BoxState state) {
  boxState_ = state;
  QWidget* window = this->window();
  // A field that is its own window has no page to draw over: the state is kept, but no box is
  // made.
  if (!window || window == this) return;
  // Made on first use and then reused; the QPointer turns null if the window deletes it.
  if (!box_) box_ = new SuggestionBox(window);
  const auto colors = AppConfig::colors();
  QList<QWidget*> content;
  switch (state) {
    case BoxState::hidden:
      closeBox();
      return;
    case BoxState::loading: {
      auto* holder = new QWidget;
      auto* layout = new QHBoxLayout(holder);
      layout->setContentsMargins(0, 10, 0, 10);
      auto* ring = new ProgressRing(colors->textColor, 24);
      ring->setObjectName("SuggestionBox.progress");
      ring->setAccessibleName("Loading suggestions");
      layout->addWidget(ring, 0, Qt::AlignCenter);
      content << holder;
      break;
    }
    case BoxState::suggestions:
      for (int i = 0; i < suggestions_.size(); ++i) {
        const TypeaheadSuggestion& s = suggestions_[i];
        // The row passes its index, not the suggestion; chooseSuggestion looks it up and checks
        // the range.
        content << new SuggestionRow(s, getSemanticsLabelForSuggestion(s), colors->textColor,
                                     [this, i] { chooseSuggestion(i); });
      }
      break;
    case BoxState::noMatches: {
      QLabel* none = plainText(QStringLiteral("No matches found"),
                               TextStyle{.color = colors->textColor,
                                         .fontSize = TextTheme::standard().titleMedium,
                                         .fontWeight = TextTheme::standard().titleWeight},
                               "SuggestionBox.noMatches");
      none->setAlignment(Qt::AlignCenter);
      none->setContentsMargins(8, 10, 8, 10);
      none->setAccessibleName("No matches found for search term " + field_->text());
      content << none;
      break;
    }
    case BoxState::error: {
      QLabel* error = plainText(QStringLiteral("Suggestions could not be loaded."),
                                TextStyle{.color = QColor(0xE5, 0x39, 0x35), .fontSize = 14}, "SuggestionBox.error");
      error->setAlignment(Qt::AlignCenter);
      error->setWordWrap(true);
      error->setContentsMargins(8, 10, 8, 10);
      content << error;
      break;
    }
  }
  box_->setContent(content);
  box_->highlight(highlighted_);
  // Installing the same filter again moves it instead of adding a second one, so doing this on
  // each call is harmless.
  window->installEventFilter(this);
  // Comes last, because the box takes its height from the content just set.
  placeBox();
}

void SearchTypeaheadWidget::placeBox() {
  if (!box_ || boxState_ == BoxState::hidden) return;
  QWidget* window = this->window();
  // The box is a child of the window, so its position is in the window's coordinates.
  const QPoint topLeft = field_->mapTo(window, QPoint(0, field_->height()));
  // Leaves 8 pixels below the box but grants at least 60. In a window 700 high, a field ending at
  // 600 allows 92; one ending at 660 would leave 32 and gets 60.
  const int maxHeight = std::max(60, window->height() - topLeft.y() - 8);
  box_->open(topLeft, field_->width(), maxHeight);
}

void SearchTypeaheadWidget::closeBox() {
  // Suggestions still on their way would open the box again: they are no longer wanted.
  ++request_;
  restTimer_->stop();
  // `suggestions_` keeps its old content; the state is what tells that it is no longer shown.
  boxState_ = BoxState::hidden;
  highlighted_ = -1;
  if (box_) box_->close();
}

void SearchTypeaheadWidget::moveHighlight(int step) {
  if (boxState_ != BoxState::suggestions || suggestions_.isEmpty()) return;
  // -1 stands for the typed text. With three suggestions, Down goes from -1 to 0, 1, 2 and stays
  // there; Up from 0 returns to -1, where Return submits the text again.
  highlighted_ = std::clamp(highlighted_ + step, -1, static_cast<int>(suggestions_.size()) - 1);
  if (box_) box_->highlight(highlighted_);
}

void SearchTypeaheadWidget::chooseSuggestion(int row) {
  if (row < 0 || row >= suggestions_.size()) return;
  // A copy of its own, so the choice survives a later change of the list. Choosing the same row
  // twice gives two distinct objects.
  auto suggestion = std::make_shared<const TypeaheadSuggestion>(suggestions_[row]);
  field_->setText(suggestion->matchString);
  select(std::move(suggestion));
}

// The minimum of three characters applies to suggestions, not here: a single character is
// submitted too.
void SearchTypeaheadWidget::submit() {
  const QString text = field_->text();
  if (text.isEmpty()) return;
  select(text);
  // The handler has the text; the field shows it as handed over.
  field_->setText(text);
}

void SearchTypeaheadWidget::clear() {
  field_->clear();
  select(std::monostate{});
}

void SearchTypeaheadWidget::select(TypeaheadChoice choice) {
  // The box closes before the handler starts, and also when there is no handler.
  closeBox();
  if (!options_.selectionCallback) return;
  // The handler runs on by itself; its failures are logged here.
  [](std::function<QCoro::Task<void>(TypeaheadChoice)> callback, TypeaheadChoice choice) -> QCoro::Task<void> {
    // Callback and choice are parameters, not captures: parameters live in the coroutine's frame,
    // while captures would go with the temporary lambda at the first suspension. The callback is a
    // copy, so it does not depend on the field either.
    try {
      auto task = callback(std::move(choice));
      co_await std::move(task);
    } catch (const std::exception& e) {
      clog.exceptionError("Typeahead selection failed: ", e, StackTrace::current());
    }
  }(options_.selectionCallback, std::move(choice));
}

void SearchTypeaheadWidget::hideEvent(QHideEvent* event) {
  ++request_;
  restTimer_->stop();
  boxState_ = BoxState::hidden;
  highlighted_ = -1;
  // The state is reset as in closeBox, but the box goes without its closing animation.
  if (box_) box_->dismiss();
  QWidget::hideEvent(event);
}

bool SearchTypeaheadWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      switch (key->key()) {
        case Qt::Key_Down:
          moveHighlight(1);
          // Returning true keeps the key from the line edit, here and below.
          return true;
        case Qt::Key_Up:
          moveHighlight(-1);
          return true;
        case Qt::Key_Escape:
          // Escape is used up just while the box is shown; otherwise it goes on to the field.
          if (boxState_ != BoxState::hidden) {
            closeBox();
            return true;
          }
          break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
          if (highlighted_ >= 0) {
            chooseSuggestion(highlighted_);
          } else {
            submit();
          }
          return true;
        default:
          break;
      }
    } else if (event->type() == QEvent::FocusOut) {
      // A tap elsewhere closes the box (rows take no focus, so choosing one does not).
      QPointer<SearchTypeaheadWidget> self(this);
      // The check waits for the next turn of the event loop, when the focus change is complete. If
      // the field has the focus again by then, the box stays.
      QTimer::singleShot(0, this, [self] {
        if (self && !self->field_->hasFocus()) self->closeBox();
      });
    } else if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
      placeBox();
    }
  } else if (box_ && watched == box_->parentWidget() && event->type() == QEvent::Resize) {
    // A new window height changes the room below the field, and with it the height the box may
    // take.
    placeBox();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
