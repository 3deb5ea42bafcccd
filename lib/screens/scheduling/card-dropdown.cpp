/*
 * Shows one card, or a hint, as a closed control and opens a popup list with a card for each
 * choice. A left click or an opening key calls showMenu, which builds the entries, sizes and
 * places the list and gives the keyboard to the current entry. The list filters its entries' key
 * presses into focus moves or a click; the click runs choose, which closes the list and then emits
 * the position. The control does not change its own current position: the scheduling page answers
 * the signal by building a new control with the new choice.
 */
#include "card-dropdown.h"

#include "utilities/app-config.h"
#include "widgets/accessible-popups.h"
#include "widgets/icons.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// The most a menu shows before it scrolls.
constexpr int menuMaxHeight = 480;

// One entry of the open menu: the card on the menu colour, lighter under the pointer.
class MenuEntry : public QAbstractButton {
 public:
  MenuEntry(QWidget* card, QColor color, int height, QWidget* parent = nullptr)
      : QAbstractButton(parent), color_(std::move(color)) {
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(height);
    setAttribute(Qt::WA_Hover);
    // The card's texts keep their own colours.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card, 0, Qt::AlignVCenter);
    // The card lets the mouse through, so a press anywhere on it lands on the entry and counts as
    // one button click.
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(card->accessibleName());
  }
  // A card 30 high with a minimum of 48 hints 48, and one 110 high hints 110; showMenu adds these
  // hints up before anything is laid out.
  QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QSize(0, minimumHeight())); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QColor fill = color_;
    // A light fill gets darker and a dark one lighter, so the entry stands out in either kind of
    // palette.
    if (underMouse() || hasFocus()) fill = fill.lightness() > 128 ? fill.darker(108) : fill.lighter(125);
    painter.fillRect(rect(), fill);  // the focus ring goes round the entry in focus
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) update();
    return QAbstractButton::event(e);
  }

 private:
  QColor color_;
};

// The open list: the entries take the keyboard. Down and Up (Tab and Shift+Tab too,
// Home and End) move between them, Return, Enter or Space chooses the entry in focus,
// Escape closes the list without a choice.
class DropdownMenu : public QFrame {
 public:
  DropdownMenu(QWidget* owner, QScrollArea* scroll) : QFrame(owner, Qt::Popup), scroll_(scroll) {}

  // The order of adding is the order of the choices: focusEntry takes a choice's position and uses
  // it as an index into this list.
  void add(QAbstractButton* entry) {
    entries_ << entry;
    entry->installEventFilter(this);
  }
  // Puts the focus on an entry (the first when `index` is outside the list).
  void focusEntry(int index) {
    if (entries_.isEmpty()) return;
    if (index < 0 || index >= entries_.size()) index = 0;
    entries_[index]->setFocus(Qt::OtherFocusReason);
    scroll_->ensureWidgetVisible(entries_[index], 0, 0);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int at = static_cast<int>(entries_.indexOf(static_cast<QAbstractButton*>(watched)));
    if (at < 0) return false;
    const int last = static_cast<int>(entries_.size()) - 1;
    // Shift+Tab may arrive as Backtab or as Tab with the Shift modifier, so both count as
    // backwards.
    const bool backwards = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    switch (key->key()) {
      // The arrows stop at the ends while Tab goes round: of three entries, Down on the last stays
      // at 2, Tab goes to 0.
      case Qt::Key_Down:
        focusEntry(std::min(at + 1, last));
        return true;
      case Qt::Key_Up:
        focusEntry(std::max(at - 1, 0));
        return true;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        if (backwards)
          focusEntry(at == 0 ? last : at - 1);
        else
          focusEntry(at == last ? 0 : at + 1);
        return true;
      case Qt::Key_Home:
        focusEntry(0);
        return true;
      case Qt::Key_End:
        focusEntry(last);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
        // A key still held from opening the list repeats into the focused entry; without this the
        // repeat would choose it at once.
        if (key->isAutoRepeat()) return true;
        entries_[at]->click();
        return true;
      // Escape is let through here and reaches the popup, which Qt closes on that key.
      default:
        return false;
    }
  }

 private:
  QScrollArea* scroll_;
  QList<QAbstractButton*> entries_;
};

}  // namespace

CardDropdown::CardDropdown(QString label, int count, int current, CardBuilder buildCard, Options options,
                           QWidget* parent)
    : QWidget(parent),
      debugLabel(std::move(label)),
      count_(count),
      current_(current >= 0 && current < count ? current : -1),
      buildCard_(std::move(buildCard)),
      options_(std::move(options)) {
  setObjectName(debugLabel);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(options_.hint);
  ownPopups(this, QAccessible::ComboBox);
  QHBoxLayout* row = rowLayoutOf(this, QMargins(0, 0, 4, 0), 4);
  if (current_ >= 0) {
    QWidget* card = buildCard_(current_, options_.closedColor);
    // Without this the card could take the mouse release that mouseReleaseEvent waits for.
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(card->accessibleName());
    row->addWidget(card, 1);
  } else {
    QLabel* hint = plainText(options_.hint, options_.hintStyle, debugLabel + ".hint");
    hint->setContentsMargins(8, 12, 8, 12);
    row->addWidget(hint, 1);
  }
  const QColor arrowColor = options_.hintStyle.color.value_or(AppConfig::colors()->textColor);
  QLabel* arrow = Icons::label(QStringLiteral("arrow_drop_down"), options_.iconSize, arrowColor);
  arrow->setObjectName(debugLabel + ".arrow");
  row->addWidget(arrow, 0, Qt::AlignVCenter);
}

QWidget* CardDropdown::menuItem(int index) const {
  if (!menu_) return nullptr;
  return menu_->findChild<QWidget*>(debugLabel + ".item." + QString::number(index));
}

void CardDropdown::showMenu() {
  // A list that still exists blocks a second one; menu_ is a QPointer and turns null by itself
  // when the closed list is deleted.
  if (menu_ || count_ <= 0) return;
  QScrollArea* scroll = pageScrollArea();
  scroll->setFocusPolicy(Qt::NoFocus);  // the entries take the keyboard
  auto* menu = new DropdownMenu(this, scroll);
  menu->setObjectName(debugLabel + ".menu");
  menu->setAccessibleName(options_.hint);
  setPopupOwner(menu, this, QAccessible::List);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setFrameShape(QFrame::NoFrame);
  fillWith(menu, options_.menuItemColor);
  auto* outer = new QVBoxLayout(menu);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* list = new QWidget;
  list->setAutoFillBackground(false);
  QVBoxLayout* column = columnLayoutOf(list);
  int height = 0;
  for (int i = 0; i < count_; ++i) {
    auto* entry = new MenuEntry(buildCard_(i, options_.menuItemColor), options_.menuItemColor, options_.itemHeight);
    entry->setObjectName(debugLabel + ".item." + QString::number(i));
    entry->setFocusPolicy(Qt::StrongFocus);
    connect(entry, &QAbstractButton::clicked, this, [this, i] { choose(i); });
    column->addWidget(entry);
    menu->add(entry);
    height += std::max(options_.itemHeight, entry->sizeHint().height());
  }
  column->addStretch(1);
  scroll->setWidget(list);
  outer->addWidget(scroll);
  menu_ = menu;

  // Twelve entries of 48 make 576 and are cut to 480, with the rest scrolled.
  int shownHeight = std::min(height, menuMaxHeight);
  QPoint at = mapToGlobal(QPoint(0, this->height()));
  if (const QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
    shownHeight = std::min(shownHeight, std::max(options_.itemHeight, available.height() - 20));
    // With a screen bottom at 1039, a list 480 high starting at 700 would end at 1180, so it moves
    // up to 559. The top of the available area is the limit, so the first entries stay reachable.
    if (at.y() + shownHeight > available.bottom()) at.setY(std::max(available.top(), available.bottom() - shownHeight));
  }
  menu->resize(width(), shownHeight);
  menu->move(at);
  menu->show();
  // The keyboard starts on the chosen entry, or on the first.
  menu->focusEntry(current_);
}

void CardDropdown::choose(int index) {
  // The list closes before the signal goes out, because the listener may rebuild the page that
  // holds this control; nothing here is touched after the emit.
  if (menu_) menu_->close();
  if (index >= 0 && index < count_) emit chosen(index);
}

void CardDropdown::mouseReleaseEvent(QMouseEvent* event) {
  // Opening on release inside the control lets the user press, drag away and let go without
  // opening it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    showMenu();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void CardDropdown::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
      showMenu();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void CardDropdown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), options_.closedColor);
  if (hasFocus()) {
    painter.setPen(QPen(AppConfig::colors()->primaryColor, 1));
    // A one-pixel outline reaches one pixel past its rectangle's width and height, so the
    // rectangle is made one smaller to keep the right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

}  // namespace corvane
