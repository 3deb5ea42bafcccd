#pragma once

#include <QMarginsF>
#include <QSize>
#include <QString>
#include <QWidget>

namespace corvane {

// A header row 30 high on the section heading decoration: a 16 by 16 leading
// component (with its margin) and the label in bold, one line, cut with "…". It
// takes the full width of a layout that lets it.
class HeaderWidget : public QWidget {
  Q_OBJECT
 public:
  HeaderWidget(QString labelText, QWidget* leadingWidget = nullptr, QMarginsF leadingWidgetMargin = {},
               QWidget* parent = nullptr);

  const QString labelText;
  QString debugLabel() const { return "HeaderWidget." + labelText; }
  // As wide as the leading component and the whole label: a heading that places the
  // row at its natural width shows the label (cut with "…" only where room runs out).
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int leadingWidth_ = 0;
};

}  // namespace corvane
