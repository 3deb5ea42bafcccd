/*
 * Shows a find and replace bar for a CodeFindController, which holds the search state. Typing,
 * clicks on buttons and toggles, and the Enter and Escape keys call the controller, and its
 * `changed` signal brings the state back through refresh. refresh also sets the height and
 * visibility, so a closed search or a missing controller leaves the panel hidden at height 0. The
 * constructor creates the fields, toggles and buttons before it connects the controller's signals
 * and calls refresh, which relies on them.
 */
#include "json-editor-find-replace.h"

#include "utilities/text-styles.h"
#include "widgets/inspector/code-editor.h"
#include "widgets/icons.h"
#include "widgets/page-parts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {

QFont sizedFont(const QFont& base, double pixels) {
  TextStyle style;
  style.fontSize = pixels;
  return style.font(base);
}

QString rgba(const QColor& c) {
  // Style sheets take the colour channels as 0 to 255 and the alpha as a fraction, hence alphaF():
  // opaque black becomes rgba(0,0,0,1).
  return QString("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

}  // namespace

CodeFindPanelView::CodeFindPanelView(CodeFindController* findController, Settings settings, QWidget* parent)
    : QWidget(parent), findController_(findController), settings_(std::move(settings)) {
  setObjectName("CodeFindPanelView");
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TranslucentBackground);

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(settings_.margin);
  outer->setSpacing(0);
  outer->addStretch(1);

  // The rows sit on a strip of fixed width that scrolls sideways when the editor is narrower.
  auto* scroller = new QScrollArea(this);
  scroller->setObjectName("CodeFindPanelView.scroller");
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setFocusPolicy(Qt::NoFocus);  // its fields and buttons take the keyboard
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setMaximumWidth(stripWidth);
  scroller->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // The selectors reach the scroll area, its viewport and the strip, so that none of the three
  // paints a background of its own behind the rows.
  scroller->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
  strip_ = new QWidget;
  strip_->setObjectName("CodeFindPanelView.strip");
  strip_->setFixedWidth(stripWidth);
  auto* rows = columnLayoutOf(strip_);
  // setWidget takes ownership of strip_. A scroll area leaves its widget's size alone by default,
  // which is why refresh has to give the strip its height.
  scroller->setWidget(strip_);
  outer->addWidget(scroller);

  // Find row: the field with its option toggles, the counter, then the buttons at the right.
  auto* findRow = new QWidget(strip_);
  findRow->setObjectName("CodeFindPanelView.findRow");
  findRow->setFixedHeight(rowHeight);
  auto* findLayout = rowLayoutOf(findRow);
  findInput_ = new QLineEdit;
  findInput_->setObjectName("CodeFindPanelView.findInput");
  findInput_->setAccessibleName("Find");
  // optionsInset widens the right padding so that typed text does not run under the two toggles,
  // which are laid out inside the field itself.
  findLayout->addWidget(fieldBox(findInput_, optionsInset));
  auto* toggles = rowLayoutOf(findInput_, QMargins(0, 0, 1, 0));
  toggles->addStretch(1);
  caseToggle_ =
      optionToggle("Aa", "CodeFindPanelView.caseSensitive", "Match case", &CodeFindController::toggleCaseSensitive);
  regexToggle_ = optionToggle(".*", "CodeFindPanelView.regex", "Regular expression", &CodeFindController::toggleRegex);
  toggles->addWidget(caseToggle_);
  toggles->addWidget(regexToggle_);
  counter_ = new QLabel(findRow);
  counter_->setObjectName("CodeFindPanelView.counter");
  counter_->setTextFormat(Qt::PlainText);
  counter_->setFont(sizedFont(counter_->font(), settings_.resultFontSize));
  counter_->setStyleSheet("color: " + rgba(settings_.resultColor) + "; padding-left: 6px;");
  findLayout->addWidget(counter_);
  findLayout->addStretch(1);
  previous_ = button("arrow_upward", "Previous", "CodeFindPanelView.previous", &CodeFindController::previousMatch);
  next_ = button("arrow_downward", "Next", "CodeFindPanelView.next", &CodeFindController::nextMatch);
  close_ = button("close", "Close", "CodeFindPanelView.close", &CodeFindController::close);
  for (QToolButton* b : {previous_, next_, close_}) findLayout->addWidget(b);
  rows->addWidget(findRow);

  // Replace row: the field, then Replace and Replace All.
  replaceRow_ = new QWidget(strip_);
  replaceRow_->setObjectName("CodeFindPanelView.replaceRow");
  replaceRow_->setFixedHeight(rowHeight);
  auto* replaceLayout = rowLayoutOf(replaceRow_);
  replaceInput_ = new QLineEdit;
  replaceInput_->setObjectName("CodeFindPanelView.replaceInput");
  replaceInput_->setAccessibleName("Replace");
  replaceLayout->addWidget(fieldBox(replaceInput_, 0));
  replace_ = button("done", "Replace", "CodeFindPanelView.replace", &CodeFindController::replaceMatch);
  replaceAll_ =
      button("done_all", "Replace All", "CodeFindPanelView.replaceAll", &CodeFindController::replaceAllMatches);
  replaceLayout->addWidget(replace_);
  replaceLayout->addWidget(replaceAll_);
  replaceLayout->addStretch(1);
  rows->addWidget(replaceRow_);
  rows->addStretch(1);

  if (findController_) {
    // textEdited fires for typing but not for setText, so refresh can write the controller's text
    // into the fields without sending it back.
    connect(findInput_, &QLineEdit::textEdited, findController_, &CodeFindController::setFindText);
    connect(replaceInput_, &QLineEdit::textEdited, findController_, &CodeFindController::setReplaceText);
    connect(findController_, &CodeFindController::changed, this, &CodeFindPanelView::refresh);
    connect(findController_, &CodeFindController::focusFindInput, this, [this] {
      // refresh comes first so that the field is up to date and shown before it gets the focus.
      // Selecting its text lets the next key typed replace it.
      refresh();
      findInput_->setFocus(Qt::ShortcutFocusReason);
      findInput_->selectAll();
    });
    connect(findController_, &CodeFindController::focusReplaceInput, this, [this] {
      refresh();
      replaceInput_->setFocus(Qt::ShortcutFocusReason);
      replaceInput_->selectAll();
    });
  }
  findInput_->installEventFilter(this);
  replaceInput_->installEventFilter(this);
  refresh();
}

QWidget* CodeFindPanelView::fieldBox(QLineEdit* field, int extraRightInset) {
  auto* box = new QWidget;
  // The name is derived from the field's, so callers must set that first:
  // CodeFindPanelView.findInput gives CodeFindPanelView.findInput.box.
  box->setObjectName(field->objectName() + ".box");
  box->setFixedSize(static_cast<int>(std::lround(fieldBoxWidth)), rowHeight);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(settings_.fieldPadding);
  layout->addWidget(field);
  field->setFont(sizedFont(field->font(), settings_.inputFontSize));
  field->setFrame(false);
  field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // The first arg() call fills %1 to %3 at once, the next two the right and left padding. With an
  // inset of 5 and an extra 50, the text keeps 55 pixels free on the right and 5 on the left.
  field->setStyleSheet(
      QString("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 0px;"
              " padding: 0px %4px 0px %5px; }")
          .arg(rgba(settings_.fieldFillColor), rgba(settings_.fieldTextColor), rgba(settings_.fieldBorderColor))
          .arg(settings_.fieldContentInset + extraRightInset)
          .arg(settings_.fieldContentInset));
  return box;
}

QLabel* CodeFindPanelView::optionToggle(const QString& label, const QString& objectName, const QString& spokenName,
                                        void (CodeFindController::*toggle)()) {
  auto* toggleLabel = new QLabel(label);
  toggleLabel->setObjectName(objectName);
  toggleLabel->setAccessibleName(spokenName);
  toggleLabel->setTextFormat(Qt::PlainText);
  toggleLabel->setAlignment(Qt::AlignCenter);
  toggleLabel->setFixedWidth(static_cast<int>(std::lround(optionWidth)));
  toggleLabel->setFont(sizedFont(toggleLabel->font(), settings_.inputFontSize));
  toggleLabel->setCursor(Qt::PointingHandCursor);
  // A click calls the toggle's operation (see eventFilter).
  toggleLabel->installEventFilter(this);
  // A QLabel has no clicked signal, so the operation is stored under the label, where eventFilter
  // finds it by the watched object. The label's colour comes later from refresh, which paints it
  // as on or off.
  toggleActions_.insert(toggleLabel, toggle);
  return toggleLabel;
}

QToolButton* CodeFindPanelView::button(const QString& icon, const QString& tooltip, const QString& objectName,
                                       void (CodeFindController::*action)()) {
  auto* b = new QToolButton;
  b->setObjectName(objectName);
  b->setToolTip(tooltip);
  b->setAccessibleName(tooltip);
  QIcon glyph = Icons::icon(icon, settings_.iconSize, settings_.iconColor);
  // The disabled state gets its own pixmap at 40% of the icon's alpha, so 0.5 becomes 0.2, in
  // place of the one Qt would derive by itself.
  QColor dimmed = settings_.iconColor;
  dimmed.setAlphaF(dimmed.alphaF() * 0.4);
  glyph.addPixmap(Icons::icon(icon, settings_.iconSize, dimmed).pixmap(settings_.iconSize), QIcon::Disabled);
  b->setIcon(glyph);
  b->setIconSize(QSize(settings_.iconSize, settings_.iconSize));
  b->setFixedSize(buttonSize, buttonSize);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QString("QToolButton { border: none; background: transparent; border-radius: %1px; }"
                           "QToolButton:hover { background: rgba(255,255,255,0.12); }"
                           "QToolButton:pressed { background: rgba(255,255,255,0.24); }")
                       .arg(buttonSize / 2));
  if (findController_) connect(b, &QToolButton::clicked, findController_, action);
  return b;
}

int CodeFindPanelView::preferredHeight() const {
  // A closed search takes no height at all. With rows 30 high and margins of 5 above and below, an
  // open one takes 40, or 70 in replace mode.
  if (!findController_ || !findController_->value()) return 0;
  const int rowsHeight = findController_->value()->replaceMode ? 2 * rowHeight : rowHeight;
  return rowsHeight + settings_.margin.top() + settings_.margin.bottom();
}

QSize CodeFindPanelView::sizeHint() const {
  return QSize(stripWidth + settings_.margin.left() + settings_.margin.right(), preferredHeight());
}

// A minimum width of 0 lets a layout squeeze the panel below stripWidth, which is when the strip
// needs to scroll.
QSize CodeFindPanelView::minimumSizeHint() const { return QSize(0, preferredHeight()); }

QString CodeFindPanelView::resultText() const {
  if (!findController_ || !findController_->value() || !findController_->value()->result) return "none";
  const auto& result = *findController_->value()->result;
  // The stored index starts at 0 and the label at 1: index 2 among 10 matches shows 3/10.
  return QString("%1/%2").arg(result.index + 1).arg(result.matches.size());
}

void CodeFindPanelView::refresh() {
  const bool open = findController_ && findController_->value();
  setFixedHeight(preferredHeight());
  setVisible(open);
  if (!open) return;
  const auto& value = *findController_->value();
  replaceRow_->setVisible(value.replaceMode);
  // This is preferredHeight without the margins; the two must change together, or the rows no
  // longer fit the panel.
  strip_->setFixedHeight(value.replaceMode ? 2 * rowHeight : rowHeight);
  // setText moves the cursor to the end, so a field is written only when its text differs.
  // Otherwise a refresh while the user types in the middle of the text would throw the cursor to
  // the end.
  if (findInput_->text() != findController_->findText()) findInput_->setText(findController_->findText());
  if (replaceInput_->text() != findController_->replaceText()) replaceInput_->setText(findController_->replaceText());
  findInput_->setToolTip(findController_->patternError());
  auto paintToggle = [this](QLabel* toggle, bool on) {
    toggle->setStyleSheet("color: " + rgba(on ? settings_.optionSelectedColor : settings_.optionColor) +
                          "; background: transparent;");
  };
  paintToggle(caseToggle_, value.caseSensitive);
  paintToggle(regexToggle_, value.regex);
  counter_->setText(resultText());
  const bool hasResult = value.result.has_value();
  // These four act on matches, so they stay dimmed until there is a result; Close remains usable
  // without one.
  for (QToolButton* b : {previous_, next_, replace_, replaceAll_}) b->setEnabled(hasResult);
  close_->setEnabled(true);
}

bool CodeFindPanelView::eventFilter(QObject* watched, QEvent* event) {
  // Without a controller there is nothing to call below, so events pass on untouched.
  if (!findController_) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonRelease) {
    // Only the toggles are in this map, so a mouse release on one of the text fields falls through
    // to the default handling.
    auto found = toggleActions_.find(watched);
    if (found != toggleActions_.end() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      (findController_->*found.value())();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress && (watched == findInput_ || watched == replaceInput_)) {
    // A handled key returns true, so the field does not see it as well. Enter in the replace field
    // replaces; in the find field it steps forward, or back with Shift.
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (watched == replaceInput_)
        findController_->replaceMatch();
      else if (key->modifiers() & Qt::ShiftModifier)
        findController_->previousMatch();
      else
        findController_->nextMatch();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      findController_->close();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
