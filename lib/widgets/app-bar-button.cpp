#include "widgets/app-bar-button.h"

#include "widgets/icons.h"

#include <QToolButton>

namespace corvane {

QToolButton* appBarIconButton(const QString& icon, const QString& objectName, const QString& spokenName) {
  auto* button = new QToolButton;
  button->setObjectName(objectName);
  button->setAccessibleName(spokenName);
  button->setIcon(Icons::icon(icon, 24, Qt::white));
  button->setIconSize(QSize(24, 24));
  button->setFixedSize(40, 40);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet("QToolButton { border: none; background: transparent; border-radius: 20px; }"
                        "QToolButton:hover { background: rgba(255,255,255,0.16); }"
                        "QToolButton:pressed { background: rgba(255,255,255,0.28); }");
  return button;
}

}  // namespace corvane
