#pragma once

// A provider's or location's biography is an HTML fragment written by the server.
// Before it is shown it is parsed and written out again with only what the
// biography view shows safely: formatting, lists, tables and links that the link
// launcher allows. Scripts, styles, frames, embedded objects, images, media and form
// controls are dropped with their content; links to anything but http, https, mailto
// and tel lose their target; every other attribute is dropped. Unknown elements
// keep their text. Tables come out whole (cells in rows, rows in tables), so that
// the view lays out the tables the cleaner counted. What comes out loads nothing and
// runs nothing, and cleaning it again gives it back unchanged.

#include "utilities/extensions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace corvane {

// How much of a biography is read.
struct BiographyHtmlLimits {
  qsizetype maxInputLength = 2 * 1024 * 1024;  // characters; the rest is not read
  int maxDepth = 48;                           // deeper elements keep only their text
  int maxElements = 20000;                     // later tags are dropped, their text kept
  qsizetype maxDescriptionLength = 300;        // outer HTML handed to the style hook

  // What the rich-text view is given at most: Qt's text layout takes far longer than
  // linear time on long lists, large tables and long unbroken runs. A cleaned document
  // past any of these is shown as plain text instead.
  int maxShownElements = 2000;
  int maxTableCells = 1000;
  int maxListItems = 1000;
  int maxShownDepth = 24;
  qsizetype maxShownText = 100000;  // characters of text
  qsizetype maxUnbrokenRun = 2000;  // characters without a space or a line break
  int maxTableNesting = 3;          // tables within tables
  int maxRowCells = 40;             // cells in one row
  // What laying the document out costs, in characters outside any table: each table
  // around a character adds a part that doubles with every table, and a cell costs
  // as much as fifty characters.
  qsizetype maxLayoutCost = 100000;
  // The plain text is cut after this many characters, and a run of more than
  // plainRunLength characters without a space gets a zero-width space (a place to
  // wrap) after every plainRunLength characters.
  qsizetype maxPlainText = 200000;
  qsizetype plainRunLength = 500;
};

// Style overrides of one element, e.g. {"color", "#ffffff"}: written as its style
// attribute, in order.
using HtmlStyleOverrides = QList<std::pair<QString, QString>>;
// Asked once per element that is shown, in document order.
using HtmlStyleHook = std::function<HtmlStyleOverrides(const HtmlElement& element)>;

class BiographyHtml {
 public:
  struct Result {
    QString html;                 // the document to show
    QStringList droppedElements;  // names of the elements dropped with their content, in order
    QStringList refusedLinks;     // link targets that were taken off their links
    int elementCount = 0;         // elements read (shown or not)
    bool truncated = false;       // a limit cut the document short
    // The cleaned document was past what the rich-text view is given: `html` is empty
    // and `plainText` holds its text.
    bool asPlainText = false;
    QString plainText;
  };

  // Parses `html` and writes out what may be shown, with the hook's overrides.
  static Result sanitize(const QString& html, const HtmlStyleHook& styleHook = {}, BiographyHtmlLimits limits = {});

  // Text for an HTML text node and for an attribute value.
  static QString escapeText(const QString& text);
  static QString escapeAttribute(const QString& value);
  // Decodes character references (&amp;, &#233;, &#xE9;, the common named ones).
  static QString decodeEntities(QStringView text);
};

}  // namespace corvane
