#include "widgets/app-bar-button.h"

#include "widgets/page-parts.h"

#include <QToolButton>

namespace corvane {

QToolButton* roundAppBarButton(const QString& icon, const QString& objectName, const QString& spokenName) {
  QToolButton* button = appBarIconButton(icon, spokenName, objectName);
  button->setToolTip(QString());
  button->setAutoRaise(false);
  button->setStyleSheet("QToolButton { border: none; background: transparent; border-radius: 20px; }"
                        "QToolButton:hover { background: rgba(255,255,255,0.16); }"
                        "QToolButton:pressed { background: rgba(255,255,255,0.28); }");
  return button;
}

}  // namespace corvane
