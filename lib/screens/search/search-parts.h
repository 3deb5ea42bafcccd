#pragma once

// Small widgets of the search screen: tappable texts, a row that wraps, a box painted
// with a decoration, and the icon font's glyphs.

#include "utilities/app-config.h"
#include "utilities/text-styles.h"

#include <QLabel>
#include <QLayout>
#include <QList>
#include <QString>
#include <QWidget>

namespace corvane {

// A plain text that reacts to taps (and Return or Space while focused).
class TappableText : public QLabel {
  Q_OBJECT
 public:
  TappableText(const QString& text, const TextStyle& style, const QString& objectName, bool focusable = true,
               QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// Lays its items out left to right and starts a new line where the width runs out.
class WrapLayout : public QLayout {
 public:
  explicit WrapLayout(QWidget* parent = nullptr, int horizontalSpacing = 0, int verticalSpacing = 2);
  ~WrapLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& rect) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;

 private:
  int place(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> items_;
  int horizontalSpacing_;
  int verticalSpacing_;
};

// A widget that paints a box decoration behind its children.
class DecoratedBox : public QWidget {
 public:
  explicit DecoratedBox(BoxDecoration decoration, QWidget* parent = nullptr)
      : QWidget(parent), decoration_(std::move(decoration)) {}

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  BoxDecoration decoration_;
};

// An icon of the icon font by name (drawn through the font's ligature), or the glyph at
// `codePoint` when the font has no icon of that name.
QString iconGlyph(const QString& name, char32_t codePoint, int pixelSize);
// A label that shows an icon-font glyph.
QLabel* glyphLabel(const QString& glyph, int pixelSize, const QColor& color, const QString& objectName);

}  // namespace corvane
