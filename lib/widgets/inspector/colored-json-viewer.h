#pragma once

#include "utilities/text-styles.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include "utilities/ordered-json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTextLayout;

namespace corvane {

// The fonts JSON text is shown in, the first one installed wins: monospace ones only.
inline const QStringList kCodeFontFamilies{"Menlo", "Monaco", "Courier New", "monospace"};

// The colours, text style and indentation of a JSON listing.
struct JsonViewerProperties {
  QColor backgroundColor;
  QColor stringColor;
  QColor nullColor;
  QColor intColor;
  QColor boolColor;
  QColor doubleColor;
  QColor curlyBracketColor;
  QColor squareBracketColor;
  QColor keyColor;
  QColor commaColor;
  QColor colonColor;
  TextStyle textStyle;
  int indentLength = 4;  // spaces per level

  // The palette's JSON colours, white 12-pixel monospace text at weight 500, 4 spaces.
  static JsonViewerProperties defaultProperties();
};

// One line of a listing: a member or element, or the opening or closing line of a
// container. It points into the document it was made from (16 bytes a line: a
// listing of millions of lines stays small next to its document).
struct JsonKeyValueLine {
  enum class Kind : std::uint8_t { value, open, close, empty };
  using Member = Json::object_t::value_type;

  JsonKeyValueLine() = default;
  JsonKeyValueLine(const Json* value, std::uint32_t level, Kind kind, bool hasComma)
      : level(level), kind(kind), hasComma(hasComma), item_(value) {}
  JsonKeyValueLine(const Member* member, std::uint32_t level, Kind kind, bool hasComma)
      : level(level), kind(kind), hasComma(hasComma), member_(true), item_(member) {}

  // The scalar, or the container opened, closed or empty.
  const Json* value() const {
    return member_ ? &static_cast<const Member*>(item_)->second : static_cast<const Json*>(item_);
  }
  // The member's key; none for elements, closing lines and the top level.
  const std::string* key() const { return member_ ? &static_cast<const Member*>(item_)->first : nullptr; }

  std::uint32_t level = 0;  // nesting depth
  Kind kind = Kind::value;
  bool hasComma = false;

 private:
  bool member_ = false;         // item_ is an object's member (key and value)
  const void* item_ = nullptr;  // the member, or the value itself
};

// The lines of a listing, made from a document without widgets (on any thread: it
// only reads the document).
struct JsonListing {
  std::vector<JsonKeyValueLine> lines;
  std::uint32_t maxLevel = 0;

  // One line per scalar, an opening and a closing line per non-empty container, one
  // line per empty container; walked without recursion, the vector sized exactly.
  static JsonListing of(const Json& json);
};

// A read-only, indented and coloured listing of a JSON object or array, one line per
// member or element in the manner of pretty-printed JSON. Only the lines on screen are
// laid out and drawn, so a document of several megabytes opens at once. Long lines wrap
// within the width; a line break inside a text value starts a new line within its row.
// Strings and keys are shown exactly as stored (not escaped); a very long one shows its
// start (see rowSpans).
class ColoredJsonViewer : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // One coloured part of a line.
  struct Span {
    QString text;
    QColor color;
    bool operator==(const Span&) const = default;
  };

  // Fails with "Not Correct type only List or Map allowed" unless `json` is an object or array.
  ColoredJsonViewer(std::shared_ptr<const Json> json, JsonViewerProperties properties, QWidget* parent = nullptr);
  // The same with the listing made beforehand (JsonListing::of on the same document).
  ColoredJsonViewer(std::shared_ptr<const Json> json, JsonListing listing, JsonViewerProperties properties,
                    QWidget* parent = nullptr);
  ~ColoredJsonViewer() override;

  const JsonViewerProperties& properties() const { return properties_; }
  const std::shared_ptr<const Json>& json() const { return json_; }

  int lineCount() const { return static_cast<int>(listing_.lines.size()); }
  const JsonKeyValueLine& line(int index) const { return listing_.lines[static_cast<size_t>(index)]; }
  // The coloured parts the line's row shows, after its indentation (the width of
  // `indentLength` × level spaces): a key or text longer than 16,384 characters or 256
  // line breaks is cut there, with a note of how many characters are left out (the
  // editor holds the whole text).
  QList<Span> rowSpans(int index) const;

  // The first line shown at the top and how far (in pixels) it is scrolled out.
  int topLine() const { return topLine_; }
  double topOffset() const { return topOffset_; }
  void scrollToLine(int index);
  void scrollByPixels(double dy);
  // How many rows are laid out now (the rows on screen and a few recently shown).
  int laidOutRowCount() const { return static_cast<int>(layouts_.size()); }

  // Gives up the lines while the listing is not shown (the page's editor holds the
  // text meanwhile), keeping the place it is scrolled to; restoreLines takes them back
  // (JsonListing::of on the same document).
  void releaseLines();
  void restoreLines(JsonListing listing);
  bool linesReleased() const { return linesReleased_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  QSize sizeHint() const override;

 private:
  // A row is laid out in segments: one for a short row; a long row is cut at its line
  // breaks and every few thousand characters (one long layout costs more than its parts).
  struct Segment {
    std::shared_ptr<QTextLayout> layout;
    double top = 0;
    double height = 0;
  };
  struct Row {
    std::vector<Segment> segments;
    double height = 0;
  };
  // The indentation of a line at `level`: `indentLength` × level spaces.
  QString _spaces(int level) const;
  // How far a line at `level` is indented: the width of its _spaces.
  double indentPixels(std::uint32_t level) const;
  double textWidthFor(std::uint32_t level) const;
  const Row& row(int index) const;
  double rowHeight(int index) const { return row(index).height; }
  void relayout();
  void updateScrollBars();
  void clampPosition();

  std::shared_ptr<const Json> json_;
  JsonViewerProperties properties_;
  QFont font_;
  JsonListing listing_;
  int topLine_ = 0;
  double topOffset_ = 0;
  int maxTopLine_ = 0;
  double maxTopOffset_ = 0;
  bool syncingScrollBar_ = false;
  bool linesReleased_ = false;
  mutable QHash<int, Row> layouts_;
};

}  // namespace corvane
