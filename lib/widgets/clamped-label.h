#pragma once

#include "utilities/text-styles.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace corvane {

// A word-wrapped plain text of at most `maxLines` lines, aligned left or centred;
// what does not fit is cut with "…". A line break in the text ("\n") starts a new
// line and counts as one. Its accessible name is the whole text.
class ClampedLabel : public QWidget {
  Q_OBJECT
 public:
  ClampedLabel(QString text, int maxLines, const TextStyle& style = {}, Qt::Alignment alignment = Qt::AlignLeft,
               QWidget* parent = nullptr);
  const QString& text() const { return text_; }
  void setColor(const QColor& color);
  // The widest natural width the label asks for (300 unless set).
  void setWidthHintCap(int cap);
  // The lines as drawn at the given width (the last one cut when the text is longer).
  QStringList shownLines(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* event) override;

 private:
  QStringList layOutLines(int width) const;

  QString text_;
  int maxLines_;
  QColor color_;
  Qt::Alignment alignment_;
  int widthHintCap_ = 300;
  // The lines at the width last asked for (laid out again after a change of font).
  mutable int linesWidth_ = -1;
  mutable QStringList lines_;
};

}  // namespace corvane
