/*
 * Makes a label whose text format is set to plain before the text goes in, so markup shows as
 * typed.
 */
#include "plain-text.h"

#include <QLabel>

namespace corvane {

QLabel* plainText(const QString& text, const TextStyle& style, const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  if (!objectName.isEmpty()) label->setObjectName(objectName);
  style.applyTo(label);
  return label;
}

}  // namespace corvane
