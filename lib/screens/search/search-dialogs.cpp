/*
 * Turns a search tab's options and response facets into radio and check box tiles whose callbacks
 * write into the tab's parameter bag. The sort and range popups share one frame builder and one
 * routine that places, opens and focuses them, while the filter dialog stacks a heading and a
 * block of controls for each displayed facet. Each set of options has its own key handler, hung on
 * the popup or on the facet's block. The callbacks run after the building functions have returned,
 * so they hold the tab through a QPointer and copy the names and codes they need.
 */
#include "search-dialogs.h"

#include "screens/search/provider-search.h"
#include "screens/search/search-parts.h"
#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "widgets/accessible-popups.h"
#include "widgets/border-container.h"
#include "widgets/box-no-op.h"
#include "widgets/filter-tiles.h"
#include "widgets/guarded-build.h"
#include "widgets/icons.h"
#include "widgets/layout-measuring.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"
#include "widgets/section-headings.h"
#include "widgets/svg-picture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane::SearchDialogs {

namespace {

// The keyboard in a dialog of options: Up and Down (Left and Right too) move between
// the options, Home and End to the first and the last; Return or Enter chooses the
// option in focus as Space does.
class OptionKeys : public QObject {
 public:
  // The class has no Q_OBJECT macro, so findChild cannot look it up by type. This object name is
  // the key instead, and the static_casts below rely on no other object using it.
  static constexpr const char* name = "OptionKeys";
  explicit OptionKeys(QWidget* dialog) : QObject(dialog) { setObjectName(name); }

  // Returns the handler that sits directly on this widget, making it on the first call. Without
  // the limit to direct children, a call for an outer widget could pick up the handler of a nested
  // block and mix two sets of options.
  static OptionKeys* of(QWidget* dialog) {
    auto* keys = static_cast<OptionKeys*>(dialog->findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
    return keys ? keys : new OptionKeys(dialog);
  }
  // The first set of options under `root` (a dialog's facets each have their own).
  static OptionKeys* first(QWidget* root) { return static_cast<OptionKeys*>(root->findChild<QObject*>(name)); }
  void add(QAbstractButton* option) {
    options_ << option;
    option->installEventFilter(this);
  }
  // The keyboard starts on the chosen option, else on the first one.
  void focusFirst() {
    // A chosen option that is disabled is passed over, since it cannot take the keyboard. With no
    // enabled option at all the focus stays where it was.
    for (QAbstractButton* option : options_)
      if (option->isChecked() && option->isEnabled()) return focus(option);
    for (QAbstractButton* option : options_)
      if (option->isEnabled()) return focus(option);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Arrow keys on the numeric pad carry KeypadModifier, so that one is accepted. With Shift,
    // Ctrl or Alt held, the key goes on to the button unhandled.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    const int at = static_cast<int>(options_.indexOf(static_cast<QAbstractButton*>(watched)));
    if (at < 0) return false;
    switch (key->key()) {
      case Qt::Key_Down:
      case Qt::Key_Right:
        return step(at, 1);
      case Qt::Key_Up:
      case Qt::Key_Left:
        return step(at, -1);
      case Qt::Key_Home:
        // Home starts one place before the first option and End one place after the last, so that
        // step tests the end options too. With 4 options, End starts at 4 and looks at index 3
        // first.
        return step(-1, 1);
      case Qt::Key_End:
        return step(static_cast<int>(options_.size()), -1);
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // A held key is swallowed without another click; otherwise it would tick and untick a
        // check box over and over. Returning true also keeps the key from QDialog, which could
        // press a default button with it.
        if (!key->isAutoRepeat()) options_[at]->click();
        return true;
      default:
        return false;
    }
  }

 private:
  // Moves to the next enabled option in the direction; stays at the ends.
  bool step(int from, int direction) {
    // With options 0, 1 and 2 and option 1 disabled, Down on 0 goes to 2, and Down on 2 finds
    // nothing and leaves the focus there.
    for (int i = from + direction; i >= 0 && i < options_.size(); i += direction)
      if (options_[i]->isEnabled()) {
        focus(options_[i]);
        break;
      }
    // The key counts as handled even when the focus did not move, so the button's own arrow
    // handling does not run at the ends.
    return true;
  }
  static void focus(QAbstractButton* option) {
    option->setFocus(Qt::OtherFocusReason);
    // Only the nearest enclosing scroll area is moved. The vertical margin of 40 pixels keeps a
    // little of the neighbouring content in view.
    for (QWidget* w = option->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
      if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
        scroll->ensureWidgetVisible(option, 0, 40);
        break;
      }
  }

  QList<QAbstractButton*> options_;  // children of the dialog, as this is
};

// Names a tile's control as the tile is named (the control is what takes the keyboard)
// and lets the dialog's keys move to it.
void addRadio(QWidget* dialog, RadioButtonTile* tile) {
  tile->button()->setAccessibleName(tile->accessibleName());
  OptionKeys::of(dialog)->add(tile->button());
}
void addCheckBox(QWidget* dialog, CheckBoxTile* tile, const QString& name) {
  tile->checkBox()->setAccessibleName(name);
  OptionKeys::of(dialog)->add(tile->checkBox());
}

// A small dialog over the tab's window, sized to its content; a tap outside closes it.
QDialog* smallDialog(ProviderSearchWidget& tab, const QString& objectName, const QString& heading, double headingSize) {
  const auto colors = AppConfig::colors();
  auto* dialog = new QDialog(tab.window(), Qt::Popup | Qt::FramelessWindowHint);
  dialog->setObjectName(objectName);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAccessibleName(heading);
  // Read as a child of the status line whose link opened it.
  if (QWidget* line = tab.statusLine()) setPopupOwner(dialog, line, QAccessible::Dialog);
  fillWith(dialog, colors->backgroundColor);
  QVBoxLayout* column = columnLayoutOf(dialog, QMargins(8, 8, 8, 8), 4);
  QLabel* title = plainText(heading, TextStyle{.color = colors->textColor, .fontSize = headingSize, .fontWeight = 700},
                            objectName + ".heading");
  column->addWidget(title);
  return dialog;
}

// Centres the dialog on the window that holds `over`. The size must be settled first because the
// position comes from it: a 200 by 300 dialog starts 100 left of and 150 above the window's
// centre. open() does not wait for an answer; the choice comes later through a tile's callback.
void present(QDialog* dialog, QWidget* over) {
  dialog->adjustSize();
  const QWidget* window = over->window();
  const QPoint centre = window->mapToGlobal(window->rect().center());
  dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
  dialog->open();
  OptionKeys::of(dialog)->focusFirst();
}

}  // namespace

QDialog* sortDialog(ProviderSearchWidget& tab, std::function<void()> refresh) {
  const auto colors = AppConfig::colors();
  QDialog* dialog = smallDialog(tab, QStringLiteral("SortDialog"), "Order " + tab.searchType() + " by", 14);
  const QList<SearchOption> options = tab.searchOptions().sortOptions;
  const std::optional<QString> current = tab.sortOrderCode();
  // The dialog belongs to the window and not to the tab, so the tab may be destroyed first. The
  // pointer is then null and the callback stops before using it.
  QPointer<ProviderSearchWidget> self(&tab);
  for (const SearchOption& option : options) {
    // Options and current order are compared as text, while the callback stores the option's code
    // in its own form.
    const QString value = jsonTextForm(option.code);
    auto* row = new RadioButtonTile(
        option.shortDescription, value, current,
        [dialog, self, code = option.code, refresh](std::optional<QString> chosen) {
          // With WA_DeleteOnClose, close() only schedules the deletion, so this callback and its
          // captures stay alive for the lines below. Without a chosen value the dialog just closes
          // and no search runs.
          dialog->close();
          if (!chosen || !self) return;
          self->searchParameters().set(QStringLiteral("sortByCode"), code);
          if (refresh) refresh();
        },
        colors->textColor);
    dialog->layout()->addWidget(row);
    addRadio(dialog, row);
  }
  present(dialog, &tab);
  return dialog;
}

QDialog* rangeDialog(ProviderSearchWidget& tab, std::function<void()> refresh) {
  const auto colors = AppConfig::colors();
  QDialog* dialog = smallDialog(tab, QStringLiteral("RangeDialog"), "Search for " + tab.searchType() + " within", 12);
  const QList<SearchOption> options = tab.searchOptions().distanceOptions;
  const std::optional<int> miles = tab.searchRangeMiles();
  // The range is a number in the tab but text in the tiles: 25 becomes "25" and matches the option
  // whose code reads "25". Without a range no option matches.
  const std::optional<QString> current = miles ? std::optional<QString>(QString::number(*miles)) : std::nullopt;
  QPointer<ProviderSearchWidget> self(&tab);
  for (const SearchOption& option : options) {
    const QString value = jsonTextForm(option.code);
    auto* row = new RadioButtonTile(
        value + " miles", value, current,
        [dialog, self, code = option.code, refresh](std::optional<QString> chosen) {
          dialog->close();
          if (!chosen || !self) return;
          self->searchParameters().set(QStringLiteral("maxRadiusMiles"), code);
          if (refresh) refresh();
        },
        colors->textColor);
    dialog->layout()->addWidget(row);
    addRadio(dialog, row);
  }
  present(dialog, &tab);
  return dialog;
}

QWidget* filterHeader(const SearchResponseFilters& facet) {
  if (!facet.shouldDisplay()) return nullptr;
  return new SectionHeader(QStringLiteral("FilterHeader"), true, true, 20, {.labelText = facet.description});
}

// The facet is not const because its options are sorted in place. The caller's list may be gone
// when a choice is made, so the callbacks keep no reference to the facet.
QWidget* filterUI(ProviderSearchWidget& tab, SearchResponseFilters& facet, std::function<void(bool)> done) {
  if (!facet.shouldDisplay()) return nullptr;
  const auto colors = AppConfig::colors();
  const QColor color = colors->textColor;
  SearchParameters& bag = tab.searchParameters();
  QPointer<ProviderSearchWidget> self(&tab);

  auto* block = new QWidget;
  block->setObjectName("FilterUI - " + facet.description);
  fillWith(block, colors->backgroundColor);
  QVBoxLayout* column = columnLayoutOf(block, QMargins(10, 4, 10, 10), 2);

  try {
    switch (facet.filterType) {
      case SearchResultFilterType::pickOne: {
        // A criteria property that is set and not empty wins over the client property. The
        // callback writes to the same name that is read here; otherwise the dialog would not show
        // the last choice when it opens again.
        const QString property = facet.criteriaProperty && !facet.criteriaProperty->isEmpty() ? *facet.criteriaProperty
                                                                                              : facet.clientProperty;
        const Json& value = bag[property];
        const std::optional<QString> currentValue =
            value.is_null() ? std::nullopt : std::optional<QString>(jsonTextForm(value));
        // A null parameter stands for "All", and choosing "All" writes null back, so the text
        // itself is not stored.
        const QString groupValue = currentValue.value_or(QStringLiteral("All"));
        for (const SearchFilterOption& option : facet.options) {
          const bool isAll = option.value == QLatin1String("All");
          // "All" shows its count only while no single value is chosen. With "X" chosen, the tiles
          // read "All" and "X - (12)"; with nothing chosen, "All" has a number too.
          const bool counted = !isAll || !currentValue || *currentValue == QLatin1String("All");
          const QString label = counted ? option.value + " - (" + QString::number(option.count) + ")" : option.value;
          auto* tile = new RadioButtonTile(
              label, option.value, groupValue,
              [self, property, done](std::optional<QString> chosen) {
                if (!chosen || !self) {
                  if (done) done(false);  // only closes: nothing was written
                  return;
                }
                self->searchParameters().set(
                    property, *chosen == QLatin1String("All") ? Json(nullptr) : Json(chosen->toStdString()));
                if (done) done(true);
              },
              color);
          column->addWidget(tile);
          addRadio(block, tile);
        }
        break;
      }
      case SearchResultFilterType::pickMultiple: {
        QStringList selected;
        const Json& list = bag[facet.clientProperty];
        if (list.is_array())
          for (const Json& element : list)
            if (element.is_string()) selected << jsonText(element);
        // Sorting must come before the tiles are made, because their order on screen and for the
        // arrow keys follows this list.
        facet.sortOptions(selected);
        for (const SearchFilterOption& option : facet.options) {
          const bool ticked = tab.multiOptionSelected(facet, option.value);
          std::function<void(bool)> onChanged;
          // A value chosen in the type-ahead field gets no handler, so its tile writes nothing to
          // the bag and starts no search.
          if (!tab.isTypeaheadSelection(facet.clientProperty, option.value)) {
            onChanged = [self, property = facet.clientProperty, value = option.value, done](bool tick) {
              if (!self) return;
              SearchParameters& parameters = self->searchParameters();
              // The list is read when the box is changed, not when the dialog was built, and is
              // edited as a copy that set() then stores.
              Json current = parameters[property];
              if (!current.is_array()) current = Json::array();
              const std::string text = value.toStdString();
              if (tick) {
                if (std::find(current.begin(), current.end(), Json(text)) == current.end()) current.push_back(text);
              } else {
                current.erase(std::remove(current.begin(), current.end(), Json(text)), current.end());
              }
              // Taking out the last value leaves null instead of an empty list: ["A","B"] without
              // "A" becomes ["B"], and without "B" as well it becomes null.
              parameters.set(property, current.empty() ? Json(nullptr) : current);
              if (done) done(true);
            };
          }
          auto* tile = new CheckBoxTile(color, option.count, option.value, onChanged, !ticked, ticked);
          column->addWidget(tile);
          addCheckBox(block, tile, tile->accessibleName());
        }
        break;
      }
      case SearchResultFilterType::group: {
        // Each member is a parameter of its own, so ticking one leaves the others as they were. A
        // group without children gives a block with no controls.
        for (const SearchResponseFilters& member : facet.groupChildren.value_or(QList<SearchResponseFilters>{})) {
          if (!member.shouldDisplay()) {
            column->addWidget(new BoxNoOp);
            continue;
          }
          const bool ticked = tab.boolOptionSelected(member);
          QWidget* logo = nullptr;
          std::optional<QString> label = member.description;
          if (member.isEmrProperty()) {
            label.reset();
            if (const auto image = tab.inNetworkLogo()) {
              auto* picture = new SvgPicture(image->path);
              picture->setHeightOnly(20);
              picture->setObjectName("FilterUI.inNetworkLogo");
              picture->setAccessibleName(member.description);
              logo = picture;
            }
          }
          // An unticked box stores null and not false, so the parameter goes back to having no
          // value. The property is copied because the list being looped over may be a temporary.
          auto onChanged = [self, property = member.clientProperty, done](bool tick) {
            if (!self) return;
            self->searchParameters().set(property, tick ? Json(true) : Json(nullptr));
            if (done) done(true);
          };
          auto* tile = new CheckBoxTile(color, member.trueCount(), label, onChanged, !ticked, ticked, logo);
          column->addWidget(tile);
          // The records row shows the health system's logo in place of its label.
          addCheckBox(block, tile, label ? tile->accessibleName() : member.description);
        }
        break;
      }
      case SearchResultFilterType::boolean:
      case SearchResultFilterType::hidden:
      case SearchResultFilterType::alias:
        break;  // a heading at most
    }
  } catch (const std::exception& e) {
    clog.exceptionError("filterUI error: " + errorText(e), e, StackTrace::current());
    // The block has no parent yet, so nothing else would free it and the tiles it already holds.
    // The exception then goes on to the caller.
    delete block;
    throw;
  }
  return block;
}

QDialog* filterDialog(ProviderSearchWidget& tab, std::function<void()> refresh) {
  const auto colors = AppConfig::colors();
  QWidget* window = tab.window();
  auto* dialog = new QDialog(window, Qt::Dialog | Qt::FramelessWindowHint);
  dialog->setObjectName("FilterDialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAccessibleName("Refine your search results");
  dialog->setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
  fillWith(dialog, colors->backgroundColor);
  QVBoxLayout* column = columnLayoutOf(dialog);

  // Title bar: the back control closes the dialog.
  auto* bar = new QWidget;
  bar->setObjectName("FilterDialog.appBar");
  fillWith(bar, colors->appBarColor);
  bar->setFixedHeight(48);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(4, 0, 4, 0);
  QToolButton* back = appBarIconButton(QStringLiteral("arrow_back"), "Back", "FilterDialog.back");
  QObject::connect(back, &QToolButton::clicked, dialog, &QDialog::close);
  barRow->addWidget(back);
  TextStyle titleStyle{.color = QColor(Qt::white), .fontSize = 14, .fontWeight = 700};
  titleStyle.ellipsis = true;
  QLabel* title = plainText(QStringLiteral("Refine your search results"), titleStyle, "FilterDialog.title");
  title->setAlignment(Qt::AlignCenter);
  barRow->addWidget(title, 1);
  barRow->addSpacing(40);
  column->addWidget(bar);

  // Body: two entries per shown facet, its heading (pinned while its controls scroll
  // beneath it) and its controls.
  QStringList sections;
  // This list is a copy, so sorting a facet's options below does not reorder those in the tab's
  // response.
  QList<SearchResponseFilters> facets = tab.filters();
  // A section keeps its facet's index even when others are left out: if facet 1 of three is not
  // displayed, only "filter.0" and "filter.2" are added to the list.
  for (int i = 0; i < facets.size(); ++i) sections << "filter." + QString::number(i);
  auto heights = std::make_shared<StandardHeightsCalculator>(sections);
  auto* list = new MultiItemView(heights, QStringLiteral("FilterDialog.list"));
  list->setObjectName("FilterDialog.list");
  list->setAccessibleName(QStringLiteral("Filters"));
  const QPointer<QDialog> guard(dialog);
  // A null guard means the dialog is already deleted, and nothing more happens. Otherwise it
  // closes before the search starts, and a choice that wrote nothing starts no search.
  const auto done = [guard, refresh](bool changed) {
    if (!guard) return;
    guard->close();
    if (changed && refresh) refresh();
  };
  for (int i = 0; i < facets.size(); ++i) {
    SearchResponseFilters& facet = facets[i];
    QWidget* header = filterHeader(facet);
    if (!header) continue;
    // When no controls come back, the heading still gets its section with an empty box beneath it,
    // and the loop goes on to the next facet.
    QWidget* controls = guardedBuild(QStringLiteral("FilterDialog"), "FilterUI - " + facet.description,
                                     [&] { return filterUI(tab, facet, done); });
    list->addSection(sections[i], controls ? controls : new BoxNoOp, static_cast<SectionHeader*>(header));
  }
  auto* body = new BorderContainer(list, QStringLiteral("FilterDialog"),
                                   {.backgroundColor = colors->backgroundColor, .padding = QMarginsF(0, 10, 0, 0)});
  body->setObjectName("FilterDialog.body");
  column->addWidget(body, 1);
  // The focus is set after opening. If no facet has options, the Back control takes it, so the
  // dialog can still be closed from the keyboard.
  dialog->open();
  // The keyboard starts on the first facet's options.
  if (auto* keys = OptionKeys::first(dialog))
    keys->focusFirst();
  else
    back->setFocus(Qt::OtherFocusReason);
  return dialog;
}

}  // namespace corvane::SearchDialogs
