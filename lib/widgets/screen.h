#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace corvane {

// A screen: its state changes call rebuild(), which asks build() for a fresh content
// widget and swaps it in. A failing build shows the render-error text in its place.
class Screen : public QWidget {
  Q_OBJECT
 public:
  explicit Screen(QString name, QString debugLabel = {}, QWidget* parent = nullptr);

  void rebuild();
  QWidget* content() const { return content_; }
  const QString& screenName() const { return name_; }
  const QString& debugLabel() const { return debugLabel_; }

  // The render-error view of a component whose build failed (also logs it).
  static QWidget* renderError(const QString& componentName, const QString& label, const QString& error);

 protected:
  virtual QWidget* build() = 0;

 private:
  QString name_;
  QString debugLabel_;
  QPointer<QWidget> content_;
};

}  // namespace corvane
