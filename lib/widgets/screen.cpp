#include "screen.h"

#include "utilities/app-log.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

Screen::Screen(QString name, QString debugLabel, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), debugLabel_(std::move(debugLabel)), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  setObjectName(name_);
}

QWidget* Screen::renderError(const QString& componentName, const QString& label, const QString& error) {
  clog.error("Error in " + componentName + ".build (" + label + "): " + error);
  auto* text = new QLabel("Render error for " + label + ", message " + error);
  // The error may quote outside text: never read as markup.
  text->setTextFormat(Qt::PlainText);
  text->setObjectName("RenderError");
  text->setWordWrap(true);
  return text;
}

void Screen::rebuild() {
  QWidget* fresh = nullptr;
  try {
    fresh = build();
  } catch (const std::exception& e) {
    fresh = renderError(name_, debugLabel_.isEmpty() ? name_ : debugLabel_, errorText(e));
  }
  if (content_) {
    layout_->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  content_ = fresh;
  if (fresh) layout_->addWidget(fresh);
}

}  // namespace corvane
