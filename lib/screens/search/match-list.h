#pragma once

// A scrolling list of result cards that builds its cards lazily: only the cards in or
// near the visible part exist, so a reply of thousands of matches costs a screenful
// of cards. A card scrolled out of view is kept for a while (up to `keptCards`), so
// scrolling back shows it without building it again. What a card shows beyond its
// record (a rating tapped on its stars) is kept with the row, so a card built again
// after a long scroll shows exactly what it showed.

#include "widgets/result-card-parts.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <vector>

namespace corvane {

class MatchList : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // Builds the card of one row.
  using CardBuilder = std::function<QWidget*(int row)>;

  static constexpr int spacing = 8;            // between cards and around them
  static constexpr int keptCards = 40;         // cards kept out of view, the most recently shown
  static constexpr int estimatedHeight = 150;  // of a card not built yet

  explicit MatchList(QWidget* parent = nullptr);
  ~MatchList() override;

  // Shows `count` rows, built by `builder` as they come near the visible part; the
  // list starts at its top.
  void setRows(int count, CardBuilder builder);
  // Grows the list to `count` rows (the first ones unchanged: their cards and the
  // scroll position stay); later rows are built by `builder`.
  void extendRows(int count, CardBuilder builder);
  int rowCount() const { return count_; }

  // The cards that exist now (shown or kept), by row.
  QList<int> builtRows() const;
  int builtCount() const { return static_cast<int>(built_.size()); }
  // The card of a row, when it exists.
  QWidget* cardAt(int row) const;
  // The rows whose cards are placed in the visible part.
  QList<int> visibleRows() const;
  // Scrolls so that the row's card is at the top.
  void scrollToRow(int row);
  // Total height of all rows (measured or estimated).
  int contentHeight() const;
  // What the row's card shows beyond its record (nothing changed: the default state).
  ResultCardState cardState(int row) const { return states_.value(row); }

 protected:
  // Tab and Shift+Tab walk the cards in row order (building and scrolling to the next
  // card as needed), then leave the list to the controls before or after it.
  bool focusNextPrevChild(bool next) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void relayout();
  int heightOf(int row) const;
  int measure(QWidget* card, int width) const;
  QWidget* ensureCard(int row);
  void evict(const QList<int>& keep);
  int rowOf(const QWidget* widget) const;
  void ensureRowVisible(int row);
  bool focusRow(int row, bool first);
  bool leave(bool next);

  int count_ = 0;
  CardBuilder builder_;
  std::vector<int> heights_;  // measured height per row; -1 until built
  int measuredWidth_ = -1;
  QHash<int, QPointer<QWidget>> built_;
  QList<int> recent_;                   // rows by last use, the most recent last
  QHash<int, ResultCardState> states_;  // rows whose card was changed by a tap
  int generation_ = 0;                  // counts setRows: a card of older rows changes nothing
  bool relayingOut_ = false;
};

}  // namespace corvane
