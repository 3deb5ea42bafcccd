#pragma once

// The shared view components most screens are built from: the box that wraps nearly
// every block (BorderContainer), the section headings, the plain column and list,
// and the build-failure convention every guarded component follows.
//
// Build-failure convention: a guarded component builds its content inside a guard.
// A failure is logged ("Error in " + component + ".build (" + debugLabel + "): " +
// error, with the error and its stack trace) and the text "Render error for " +
// debugLabel + ", message " + error takes the component's place; the rest of the
// screen is built as usual.

#include "utilities/app-config.h"
#include "utilities/text-styles.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cmath>
#include <functional>
#include <optional>

class QLabel;

namespace corvane {

// ---- Enumerations of the section views ----

// How a list of sections is laid out: a plain column, or the sections of a measured
// scroll view (MultiItemView, layout-measuring.h).
enum class MultiItemViewType { column, sliverList };
// The scroll arrangement of a measured screen: its body is one scroll view of sections.
enum class MultiViewScrollType { scrollBodySlivers };
// A layout direction that a screen chooses by the window's width.
enum class RenderDirection { horizontal, vertical };

// "MultiItemViewType.sliverList", ...
QString toString(MultiItemViewType value);
QString toString(MultiViewScrollType value);
QString toString(RenderDirection value);

// How a one-line text that does not fit ends.
enum class TextOverflow { visible, clip, ellipsis };

// How the parts of a column or row are placed across it.
enum class CrossAxisAlignment { start, center };

// The width of the window that `widget` is in; without one, the active window's, else
// the primary screen's available width.
double windowWidthOf(const QWidget* widget);

// ---- Build-failure convention ----

// The render-error view: "Render error for " + label + ", message " + error.
QWidget* renderErrorView(const QString& label, const QString& error);
// The same text where a page's body would be: inset and in the theme's text colour.
QWidget* renderErrorInPlace(const QString& label, const QString& error);
// Runs `build`; on a failure logs "Error in " + component + ".build (" + debugLabel +
// "): " + error and gives the render-error view instead.
QWidget* guardedBuild(const QString& component, const QString& debugLabel, const std::function<QWidget*()>& build);

// A length given in fractional pixels, rounded to whole ones.
inline int px(double value) { return static_cast<int>(std::lround(value)); }

// A plain-text label: server strings are never read as rich text.
QLabel* plainText(const QString& text, const TextStyle& style = {}, const QString& objectName = {},
                  QWidget* parent = nullptr);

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

// ---- BorderContainer ----

struct BorderContainerOptions {
  std::optional<QColor> backgroundColor;
  QColor borderColor = QColor::fromRgba(0xFF4CAF50);  // green
  std::optional<double> borderRadius;
  double borderWidth = 1;
  bool displayBorder = false;
  std::optional<double> height;
  std::optional<QMarginsF> margin;
  std::optional<double> maxHeight;
  std::optional<double> maxWidth;
  std::optional<double> minWidth;
  std::optional<QMarginsF> padding;
  std::optional<double> width;
};

// The box with optional background, border, margin, padding, size and size limits.
// Without a border and with a transparent (or no) background it draws nothing. With
// a border and no margin it keeps 0.4 on every side. A given height (with a border:
// less the margin's top and bottom) and width (with a border: less twice the border
// width, and less the margin's sides when a margin was given) size the box; the
// widget adds the margin around it. The border is drawn inside the box and the
// child sits inside the border and the padding.
class BorderContainer : public QWidget {
  Q_OBJECT
 public:
  BorderContainer(QWidget* child, QString debugLabel, BorderContainerOptions options = {}, QWidget* parent = nullptr);
  // The child built by `buildChild` under the build-failure convention.
  static BorderContainer* build(const QString& debugLabel, const std::function<QWidget*()>& buildChild,
                                BorderContainerOptions options = {}, QWidget* parent = nullptr);

  const QString debugLabel;
  const BorderContainerOptions options;

  // What the options give.
  std::optional<BoxDecoration> decoration() const;
  QMarginsF effectiveMargin() const;
  std::optional<double> boxHeight() const;
  std::optional<double> boxWidth() const;
  QWidget* child() const { return child_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QPointer<QWidget> child_;
};

// ---- Headings ----

struct SectionHeadingOptions {
  QWidget* child = nullptr;  // shown in place of the text
  std::optional<BoxDecoration> decoration;
  double fontSize = 14;
  int maxLines = 1;
  TextOverflow overflow = TextOverflow::visible;
  double padding = 0;  // left and right; half of it above and below
  QString semanticLabel;
};

// A heading block: bold text in the palette's section heading text colour, or the
// given child, in a box with the decoration. Announced as `semanticLabel`, else as
// its text. Throws std::invalid_argument "SectionHeading requires either text or
// child" without either.
class SectionHeading : public QWidget {
  Q_OBJECT
 public:
  SectionHeading(QString debugLabel, QString text, SectionHeadingOptions options = {}, QWidget* parent = nullptr);

  // Bold (700) in `color` at `fontSize`.
  static TextStyle sectionHeadingStyle(const QColor& color, double fontSize = 14);

  const QString debugLabel;
  const QString text;
  QWidget* content() const { return content_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<BoxDecoration> decoration_;
  QWidget* content_ = nullptr;
};

struct SliverSubHeaderOptions {
  QWidget* child = nullptr;
  double headingPadding = 2;
  QString semanticLabel;
};

// A section's pinned header: a SectionHeading on the palette's section heading
// background, of fixed height. A measured scroll view keeps it at the top while its
// section scrolls beneath it. The height is never below one line of the heading:
// a header is never drawn 0 high. Throws std::invalid_argument "SliverSubHeader
// requires either text or child" without either.
class SliverSubHeader : public QWidget {
  Q_OBJECT
 public:
  SliverSubHeader(QString debugLabel, std::optional<BoxDecoration> decoration, QString text, double height,
                  SliverSubHeaderOptions options = {}, QWidget* parent = nullptr);

  const QString debugLabel;
  double extent() const { return extent_; }
  // Sets the fixed height (at least the heading's one-line height).
  void setExtent(double height);
  // The heading inside; a measured view measures its natural height.
  QWidget* heading() const { return heading_; }

 protected:
  SliverSubHeader(QString debugLabel, QWidget* parent);
  void setHeading(QWidget* heading);
  double minimumExtent() const;

 private:
  QWidget* heading_ = nullptr;
  double extent_ = 0;
};

struct SectionHeaderOptions {
  QWidget* child = nullptr;
  QString labelText;
  QString semanticLabel;
};

// A section's heading in a measured scroll view: a SliverSubHeader with the
// palette's section heading decoration, no padding and ellipsis, whose height is
// the one measured for its heading (`height` when above 0 until then). A section
// without data or not shown gives no heading at all (the widget stays hidden).
// Throws std::invalid_argument "SectionHeader requires either text or child".
class SectionHeader : public SliverSubHeader {
  Q_OBJECT
 public:
  SectionHeader(QString debugLabel, bool hasData, bool showSection, double height, SectionHeaderOptions options = {},
                QWidget* parent = nullptr);

  const bool shown;  // hasData and showSection
};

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

// An empty box, 0 by 0.
class BoxNoOp : public QWidget {
  Q_OBJECT
 public:
  explicit BoxNoOp(QWidget* parent = nullptr);
};

// ---- Plain lists ----

// The children in a scrolling list (`listView` true) or in a column aligned at the
// start. Guarded: "Error in ListViewColumn.build: " + error.
class ListViewColumn : public QWidget {
  Q_OBJECT
 public:
  ListViewColumn(const QList<QWidget*>& children, bool listView, QWidget* parent = nullptr);
  const bool listView;
};

// `itemCount` items, item i being `itemBuilder(i)`. As a `column` all are built at once;
// as a `sliverList` (in a scroll area) an item is built when it comes into view, and
// the list is as high as all of its items (see LazyColumn). Guarded by the convention
// (component "MultiItemViewBuilder"); an item whose build fails shows the render-error
// text in its place.
class MultiItemViewBuilder : public QWidget {
  Q_OBJECT
 public:
  MultiItemViewBuilder(QString debugLabel, int itemCount, std::function<QWidget*(int)> itemBuilder,
                       MultiItemViewType viewType = MultiItemViewType::column, QWidget* parent = nullptr);
  const QString debugLabel;
  const MultiItemViewType viewType;
};

}  // namespace corvane
