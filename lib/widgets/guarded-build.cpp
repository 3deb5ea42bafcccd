/*
 * Runs a component's build function and, if it throws, logs the error and returns a text label in
 * place of the content.
 */
#include "guarded-build.h"

#include "utilities/app-config.h"
#include "utilities/app-log.h"

#include <QLabel>

#include <stdexcept>

namespace corvane {

QWidget* renderErrorView(const QString& label, const QString& error) {
  auto* text = new QLabel("Render error for " + label + ", message " + error);
  text->setObjectName("RenderError");
  // Plain text shows any markup characters in the label or error as they are.
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  return text;
}

QWidget* renderErrorInPlace(const QString& label, const QString& error) {
  QWidget* view = renderErrorView(label, error);
  view->setContentsMargins(10, 10, 10, 10);
  view->setStyleSheet("color: " + AppConfig::colors()->textColor.name());
  return view;
}

QWidget* guardedBuild(const QString& component, const QString& debugLabel, const std::function<QWidget*()>& build) {
  try {
    return build();
  } catch (const std::exception& e) {
    clog.exceptionError("Error in " + component + ".build (" + debugLabel + "): " + errorText(e), e,
                        StackTrace::current());
    return renderErrorView(debugLabel, errorText(e));
  }
}

}  // namespace corvane
