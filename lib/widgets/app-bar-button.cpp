/*
 * Builds an app bar icon button through appBarIconButton and clears its tool tip before handing it
 * back.
 */
#include "widgets/app-bar-button.h"

#include "widgets/page-parts.h"

#include <QToolButton>

namespace corvane {

QToolButton* roundAppBarButton(const QString& icon, const QString& objectName, const QString& spokenName) {
  QToolButton* button = appBarIconButton(icon, spokenName, objectName);
  button->setToolTip(QString());
  return button;
}

}  // namespace corvane
