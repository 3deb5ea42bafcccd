#include "card-dropdown.h"

#include "utilities/app-config.h"
#include "widgets/common-widgets.h"
#include "widgets/icons.h"
#include "widgets/page-parts.h"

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
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(card->accessibleName());
  }
  QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QSize(0, minimumHeight())); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QColor fill = color_;
    if (underMouse()) fill = fill.lightness() > 128 ? fill.darker(108) : fill.lighter(125);
    painter.fillRect(rect(), fill);
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) update();
    return QAbstractButton::event(e);
  }

 private:
  QColor color_;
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
  QHBoxLayout* row = rowLayoutOf(this, QMargins(0, 0, 4, 0), 4);
  if (current_ >= 0) {
    QWidget* card = buildCard_(current_, options_.closedColor);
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
  if (menu_ || count_ <= 0) return;
  auto* menu = new QFrame(this, Qt::Popup);
  menu->setObjectName(debugLabel + ".menu");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setFrameShape(QFrame::NoFrame);
  fillWith(menu, options_.menuItemColor);
  auto* outer = new QVBoxLayout(menu);
  outer->setContentsMargins(0, 0, 0, 0);
  QScrollArea* scroll = pageScrollArea();
  auto* list = new QWidget;
  list->setAutoFillBackground(false);
  QVBoxLayout* column = columnLayoutOf(list);
  int height = 0;
  for (int i = 0; i < count_; ++i) {
    auto* entry = new MenuEntry(buildCard_(i, options_.menuItemColor), options_.menuItemColor, options_.itemHeight);
    entry->setObjectName(debugLabel + ".item." + QString::number(i));
    connect(entry, &QAbstractButton::clicked, this, [this, i] { choose(i); });
    column->addWidget(entry);
    height += std::max(options_.itemHeight, entry->sizeHint().height());
  }
  column->addStretch(1);
  scroll->setWidget(list);
  outer->addWidget(scroll);
  menu_ = menu;

  int shownHeight = std::min(height, menuMaxHeight);
  QPoint at = mapToGlobal(QPoint(0, this->height()));
  if (const QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
    shownHeight = std::min(shownHeight, std::max(options_.itemHeight, available.height() - 20));
    if (at.y() + shownHeight > available.bottom()) at.setY(std::max(available.top(), available.bottom() - shownHeight));
  }
  menu->resize(width(), shownHeight);
  menu->move(at);
  menu->show();
}

void CardDropdown::choose(int index) {
  if (menu_) menu_->close();
  if (index >= 0 && index < count_) emit chosen(index);
}

void CardDropdown::mouseReleaseEvent(QMouseEvent* event) {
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
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

}  // namespace corvane
