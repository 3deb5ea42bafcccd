#pragma once

#include <QString>
#include <QWidget>

namespace corvane {

// The page shown while a page's data loads: an app bar with the title and, centred
// below, a spinner, a gap of 20 and the message. Colours from the palette at build.
class LoadingScreen : public QWidget {
  Q_OBJECT
 public:
  explicit LoadingScreen(QString message, QString title = QStringLiteral("Loading..."), QWidget* parent = nullptr);

  const QString message;
  const QString title;
};

}  // namespace corvane
