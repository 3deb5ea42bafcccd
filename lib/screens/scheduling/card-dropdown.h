#pragma once

// The drop-down of the scheduling page's choice steps: closed, it shows the chosen
// choice's card (or a hint) with a drop-down arrow; open, a menu of every choice's
// card below it. Choosing an entry reports its position.

#include "utilities/text-styles.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace corvane {

class CardDropdown : public QWidget {
  Q_OBJECT
 public:
  // Makes the card of the choice at `index` on the given background.
  using CardBuilder = std::function<QWidget*(int index, const QColor& background)>;

  struct Options {
    QString hint;  // shown while nothing is chosen
    TextStyle hintStyle;
    QColor closedColor;    // behind the closed drop-down and its chosen card
    QColor menuItemColor;  // behind the cards in the open menu
    int itemHeight = 48;   // the height of a menu entry
    int iconSize = 24;     // the drop-down arrow
  };

  // `current` is the chosen position, -1 for none.
  CardDropdown(QString debugLabel, int count, int current, CardBuilder buildCard, Options options,
               QWidget* parent = nullptr);

  const QString debugLabel;
  int count() const { return count_; }
  int currentIndex() const { return current_; }

  // Opens the menu below the drop-down.
  void showMenu();
  // The open menu (none while closed).
  QFrame* menu() const { return menu_; }
  // The menu's entry at a position (none while closed).
  QWidget* menuItem(int index) const;

 signals:
  // An entry of the menu was chosen (also the one already chosen).
  void chosen(int index);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void choose(int index);

  int count_;
  int current_;
  CardBuilder buildCard_;
  Options options_;
  QPointer<QFrame> menu_;
};

}  // namespace corvane
