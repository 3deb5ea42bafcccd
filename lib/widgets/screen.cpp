/*
 * Fills a screen with what its subclass builds: rebuild() calls build(), swaps a thrown
 * std::exception for a logged error view, and passes the result to replaceContent().
 */
#include "screen.h"

#include "utilities/app-log.h"
#include "widgets/guarded-build.h"
#include "widgets/page-parts.h"

namespace corvane {

Screen::Screen(QString name, QString debugLabel, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), debugLabel_(std::move(debugLabel)) {
  // Gives the content its layout, but builds nothing: build() is still pure virtual during
  // construction, so the first rebuild() must come later.
  columnLayoutOf(this);
  setObjectName(name_);
}

QWidget* Screen::renderError(const QString& componentName, const QString& label, const QString& error) {
  clog.error("Error in " + componentName + ".build (" + label + "): " + error);
  return renderErrorView(label, error);
}

void Screen::rebuild() {
  QWidget* fresh = nullptr;
  try {
    fresh = build();
  } catch (const std::exception& e) {
    fresh = renderError(name_, debugLabel_.isEmpty() ? name_ : debugLabel_, errorText(e));
  }
  replaceContent(this, content_, fresh);
}

}  // namespace corvane
