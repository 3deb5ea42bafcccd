/*
 * Keeps pages as a stack in which the last index is the top and the page shown. A page's name
 * travels with it as a dynamic property, so there is no separate list to keep in step. The public
 * operations change the stack first and emit stackChanged afterwards. Removed pages are detached
 * at once but deleted from the event loop, so a page may pop itself from its own handler.
 */
#include "navigator.h"

#include "widgets/keyboard-access.h"

#include <QKeyEvent>

namespace corvane {

namespace {
QPointer<Navigator>& rootSlot() {
  static QPointer<Navigator> root;
  return root;
}
const char* kRouteName = "corvaneRouteName";
}  // namespace

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent) { setObjectName("Navigator"); }

Navigator::~Navigator() {
  // Clears only its own registration; destroying another navigator leaves the root in place.
  if (rootSlot() == this) rootSlot() = nullptr;
}

Navigator* Navigator::root() { return rootSlot(); }
void Navigator::setRoot(Navigator* navigator) { rootSlot() = navigator; }

void Navigator::push(QWidget* page, const QString& name) {
  page->setProperty(kRouteName, name);
  setCurrentIndex(addWidget(page));
  page->setFocus();
  emit stackChanged();
}

void Navigator::pushReplacement(QWidget* page, const QString& name) {
  // Read before the push, which changes the current widget. Adding first and removing second keeps
  // the stack from running empty in between.
  QWidget* old = currentWidget();
  push(page, name);
  if (old) removePage(old);
  emit stackChanged();
}

void Navigator::removePage(QWidget* page) {
  removeWidget(page);
  page->hide();
  // Out of the stack at once, so it no longer counts as shown; deleted later.
  page->setParent(nullptr);
  page->deleteLater();
}

// Looks for an ancestor, or the widget itself, whose parent is a navigator. removePage cuts that
// parent link, so the answer turns false before the page is deleted. Null gives false.
bool Navigator::isMounted(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (qobject_cast<const Navigator*>(w->parentWidget())) return true;
  }
  return false;
}

Navigator* Navigator::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* n = qobject_cast<Navigator*>(w->parentWidget())) return n;
  }
  return nullptr;
}

void Navigator::pop() {
  if (count() <= 1) return;
  removePage(widget(count() - 1));
  setCurrentIndex(count() - 1);
  emit stackChanged();
}

void Navigator::popUntil(const QString& name) {
  while (count() > 1 && topName() != name) removePage(widget(count() - 1));
  setCurrentIndex(count() - 1);
  emit stackChanged();
}

void Navigator::popUntilFirst() {
  while (count() > 1) removePage(widget(count() - 1));
  setCurrentIndex(count() - 1);
  emit stackChanged();
}

void Navigator::keyPressEvent(QKeyEvent* event) {
  if (count() > 1 && isBackKey(event)) {
    if (QWidget* control = backControlOf(top())) {
      event->accept();
      // Auto-repeats are accepted but ignored, so holding the key down does not go back through
      // several pages.
      if (!event->isAutoRepeat()) activateControl(control);
      return;
    }
  }
  QStackedWidget::keyPressEvent(event);
}

QString Navigator::topName() const { return count() ? nameAt(count() - 1) : QString(); }

QString Navigator::nameAt(int index) const {
  QWidget* page = widget(index);
  return page ? page->property(kRouteName).toString() : QString();
}

}  // namespace corvane
