#pragma once

// The headings of a screen's sections: the heading block (SectionHeading), a
// section's pinned header of fixed height (SliverSubHeader) and the heading of a
// section in a measured scroll view (SectionHeader).

#include "utilities/app-config.h"
#include "utilities/text-styles.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace corvane {

// How a one-line text that does not fit ends.
enum class TextOverflow { visible, clip, ellipsis };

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

}  // namespace corvane
