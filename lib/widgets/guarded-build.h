#pragma once

// The build-failure convention every guarded component follows: a guarded component
// builds its content inside a guard. A failure is logged ("Error in " + component +
// ".build (" + debugLabel + "): " + error, with the error and its stack trace) and the
// text "Render error for " + debugLabel + ", message " + error takes the component's
// place; the rest of the screen is built as usual.

#include <QString>

#include <functional>

class QWidget;

namespace corvane {

// The render-error view: "Render error for " + label + ", message " + error.
QWidget* renderErrorView(const QString& label, const QString& error);
// The same text where a page's body would be: inset and in the theme's text colour.
QWidget* renderErrorInPlace(const QString& label, const QString& error);
// Runs `build`; on a failure logs "Error in " + component + ".build (" + debugLabel +
// "): " + error and gives the render-error view instead.
QWidget* guardedBuild(const QString& component, const QString& debugLabel, const std::function<QWidget*()>& build);

}  // namespace corvane
