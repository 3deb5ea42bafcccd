#include "biography-html.h"

#include "platform/link-launcher.h"

#include <QHash>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace corvane {

namespace {

// Elements written out as they are (with the allowed attributes only).
const QSet<QString>& keptElements() {
  static const QSet<QString> names = {
      "html", "body", "div",   "p",          "br",     "hr",    "span", "a",    "b",       "strong",
      "i",    "em",   "u",     "s",          "strike", "del",   "ins",  "sub",  "sup",     "small",
      "big",  "code", "pre",   "blockquote", "q",      "cite",  "abbr", "mark", "address", "center",
      "h1",   "h2",   "h3",    "h4",         "h5",     "h6",    "ul",   "ol",   "li",      "dl",
      "dt",   "dd",   "table", "thead",      "tbody",  "tfoot", "tr",   "td",   "th",      "caption"};
  return names;
}

// Elements dropped together with everything inside them.
const QSet<QString>& droppedElements() {
  static const QSet<QString> names = {
      "script",    "style",    "iframe",   "frame",  "frameset", "object",   "embed",  "applet", "noscript", "noembed",
      "noframes",  "template", "svg",      "math",   "audio",    "video",    "canvas", "img",    "image",    "picture",
      "source",    "track",    "map",      "area",   "link",     "meta",     "base",   "head",   "title",    "input",
      "button",    "select",   "textarea", "option", "optgroup", "datalist", "param",  "dialog", "portal",   "xmp",
      "plaintext", "basefont", "bgsound",  "keygen", "slot",     "form"};
  return names;
}

// Elements whose content the tokenizer reads as raw text up to their end tag.
const QSet<QString>& rawTextElements() {
  static const QSet<QString> names = {"script", "style",   "textarea", "title",   "xmp",
                                      "iframe", "noembed", "noframes", "noscript"};
  return names;
}

const QSet<QString>& voidElements() {
  static const QSet<QString> names = {"area",     "base",    "br",    "col",    "embed",  "hr",    "img",
                                      "input",    "link",    "meta",  "param",  "source", "track", "wbr",
                                      "basefont", "bgsound", "frame", "keygen", "image"};
  return names;
}

// Elements that close an open paragraph when they start, however deep in its
// formatting they come.
const QSet<QString>& closesParagraph() {
  static const QSet<QString> names = {"address", "blockquote", "center", "dd", "div", "dl", "dt", "h1",  "h2",    "h3",
                                      "h4",      "h5",         "h6",     "hr", "li",  "ol", "p",  "pre", "table", "ul"};
  return names;
}

// Where the search for an open paragraph stops: a paragraph outside a table or a
// cell is not closed from inside it.
const QSet<QString>& paragraphScope() {
  static const QSet<QString> names = {"html", "body", "table", "td", "th", "caption"};
  return names;
}

// The parts of a table that hold rows, and those that hold cells or rows.
bool isTableSection(const QString& name) { return name == u"thead" || name == u"tbody" || name == u"tfoot"; }
bool holdsRows(const QString& name) { return name == u"table" || isTableSection(name); }
bool isTableStructure(const QString& name) { return holdsRows(name) || name == u"tr"; }

bool isAsciiLetter(QChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSpace(QChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

struct Node {
  enum class Kind { root, element, text };
  Kind kind = Kind::root;
  QString name;
  QList<std::pair<QString, QString>> attributes;
  QString text;
  std::vector<std::unique_ptr<Node>> children;
};

struct StartTag {
  QString name;
  QList<std::pair<QString, QString>> attributes;
  bool selfClosing = false;
};

// The attributes an element keeps: a link's allowed target, and class names.
QList<std::pair<QString, QString>> keptAttributes(const QString& element,
                                                  const QList<std::pair<QString, QString>>& attributes,
                                                  QStringList& refused) {
  QList<std::pair<QString, QString>> kept;
  for (const auto& [name, value] : attributes) {
    if (name == u"class") {
      kept.push_back({name, value.simplified()});
    } else if (name == u"href" && element == u"a") {
      const QString target = value.trimmed();
      if (LinkLauncher::isAllowed(QUrl(target, QUrl::StrictMode)))
        kept.push_back({name, target});
      else
        refused << target;
    }
  }
  return kept;
}

class Parser {
 public:
  Parser(const BiographyHtmlLimits& limits, BiographyHtml::Result& result) : limits_(limits), result_(result) {
    stack_.push_back(&root_);
  }

  Node& root() { return root_; }

  void parse(const QString& s) {
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
      if (s[i] != '<') {
        qsizetype end = s.indexOf('<', i);
        if (end < 0) end = n;
        text(BiographyHtml::decodeEntities(QStringView(s).mid(i, end - i)));
        i = end;
        continue;
      }
      if (QStringView(s).mid(i, 4) == u"<!--") {
        const qsizetype end = s.indexOf(QStringLiteral("-->"), i + 4);
        i = end < 0 ? n : end + 3;
        continue;
      }
      const QChar next = i + 1 < n ? s[i + 1] : QChar();
      if (next == '/' && i + 2 < n && isAsciiLetter(s[i + 2])) {
        qsizetype j = i + 2;
        const QString name = readName(s, j);
        const qsizetype close = s.indexOf('>', j);
        if (close < 0) break;  // an end tag cut off by the end of the text
        i = close + 1;
        endTag(name);
        continue;
      }
      if (isAsciiLetter(next)) {
        qsizetype j = i + 1;
        StartTag tag;
        if (!readStartTag(s, j, tag)) break;  // a tag cut off by the end of the text
        i = j;
        if (rawTextElements().contains(tag.name)) {
          // The content up to the element's end tag is not markup; it is dropped.
          const qsizetype end = s.indexOf(QStringLiteral("</") + tag.name, i, Qt::CaseInsensitive);
          const qsizetype close = end < 0 ? -1 : s.indexOf('>', end);
          i = close < 0 ? n : close + 1;
          ++result_.elementCount;
          if (dropStack_.isEmpty()) result_.droppedElements << tag.name;
          continue;
        }
        if (tag.name == u"plaintext") {
          result_.droppedElements << tag.name;
          break;
        }
        startTag(std::move(tag));
        continue;
      }
      if (next == '!' || next == '?' || next == '/') {
        // A declaration, processing instruction or broken end tag: skipped.
        const qsizetype end = s.indexOf('>', i + 1);
        i = end < 0 ? n : end + 1;
        continue;
      }
      text(QStringLiteral("<"));
      ++i;
    }
  }

 private:
  static QString readName(const QString& s, qsizetype& j) {
    const qsizetype start = j;
    while (j < s.size() && !isSpace(s[j]) && s[j] != '/' && s[j] != '>') ++j;
    return s.mid(start, j - start).toLower();
  }

  // Reads a start tag from just after "<"; false when the text ends inside it.
  static bool readStartTag(const QString& s, qsizetype& j, StartTag& tag) {
    const qsizetype n = s.size();
    tag.name = readName(s, j);
    while (true) {
      while (j < n && (isSpace(s[j]) || s[j] == '/')) {
        if (s[j] == '/' && j + 1 < n && s[j + 1] == '>') tag.selfClosing = true;
        ++j;
      }
      if (j >= n) return false;
      if (s[j] == '>') {
        ++j;
        return true;
      }
      const qsizetype nameStart = j;
      ++j;  // a name may begin with "="
      while (j < n && !isSpace(s[j]) && s[j] != '/' && s[j] != '>' && s[j] != '=') ++j;
      const QString name = s.mid(nameStart, j - nameStart).toLower();
      while (j < n && isSpace(s[j])) ++j;
      QString value;
      if (j < n && s[j] == '=') {
        ++j;
        while (j < n && isSpace(s[j])) ++j;
        if (j >= n) return false;
        if (s[j] == '"' || s[j] == '\'') {
          const QChar quote = s[j];
          const qsizetype end = s.indexOf(quote, j + 1);
          if (end < 0) return false;
          value = BiographyHtml::decodeEntities(QStringView(s).mid(j + 1, end - j - 1));
          j = end + 1;
        } else {
          const qsizetype start = j;
          while (j < n && !isSpace(s[j]) && s[j] != '>') ++j;
          value = BiographyHtml::decodeEntities(QStringView(s).mid(start, j - start));
        }
      }
      bool seen = false;
      for (const auto& [existing, v] : tag.attributes) seen = seen || existing == name;
      if (!seen && tag.attributes.size() < 64) tag.attributes.push_back({name, value});
    }
  }

  Node* current() { return stack_.back(); }

  void text(const QString& value) {
    if (value.isEmpty() || !dropStack_.isEmpty()) return;
    if (isTableStructure(current()->name)) {
      // Between rows and cells only white space goes unseen; other text gets a cell.
      if (std::all_of(value.begin(), value.end(), isSpace) || !openCell()) return;
    }
    Node* parent = current();
    if (!parent->children.empty() && parent->children.back()->kind == Node::Kind::text) {
      parent->children.back()->text += value;
      return;
    }
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::text;
    node->text = value;
    parent->children.push_back(std::move(node));
  }

  void startTag(StartTag tag) {
    if (result_.elementCount >= limits_.maxElements) {
      result_.truncated = true;
      return;
    }
    ++result_.elementCount;
    const bool isVoid = voidElements().contains(tag.name) || tag.selfClosing;
    if (!dropStack_.isEmpty()) {
      // Inside dropped content: only the nesting is followed, to find its end.
      // Nested no deeper than the kept elements: an end tag looks through at most that many.
      if (!isVoid && dropStack_.size() < limits_.maxDepth) dropStack_.push_back(tag.name);
      return;
    }
    if (droppedElements().contains(tag.name)) {
      result_.droppedElements << tag.name;
      if (!isVoid) dropStack_.push_back(tag.name);
      return;
    }
    if (!keptElements().contains(tag.name)) return;  // unknown: its text stays where it is

    QStringList refused;
    auto attributes = keptAttributes(tag.name, tag.attributes, refused);
    result_.refusedLinks << refused;
    if (tag.name == u"a" && std::none_of(attributes.begin(), attributes.end(),
                                         [](const auto& attribute) { return attribute.first == u"href"; })) {
      return;  // a link without an allowed target is plain text
    }
    closeImplied(tag.name);
    if (!placeInTable(tag.name)) return;  // a part of a table out of place: its text stays
    open(tag.name, std::move(attributes));
  }

  // Adds an element under the current one; false past the depth or element bound.
  bool open(const QString& name, QList<std::pair<QString, QString>> attributes = {}) {
    if (static_cast<int>(stack_.size()) - 1 >= limits_.maxDepth) {
      result_.truncated = true;
      return false;
    }
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::element;
    node->name = name;
    node->attributes = std::move(attributes);
    Node* raw = node.get();
    current()->children.push_back(std::move(node));
    if (!voidElements().contains(name)) stack_.push_back(raw);
    return true;
  }

  // A row or cell the markup left out; it counts like any other element.
  bool openImplied(const QString& name) {
    if (result_.elementCount >= limits_.maxElements) {
      result_.truncated = true;
      return false;
    }
    ++result_.elementCount;
    return open(name);
  }

  // Opens a cell (and its row) for content met directly in a table or a row.
  bool openCell() {
    if (holdsRows(current()->name) && !openImplied(QStringLiteral("tr"))) return false;
    return openImplied(QStringLiteral("td"));
  }

  // Keeps tables whole, so that the text view lays out the tables written here and
  // no others: cells only in rows, rows only in tables (or their sections), and
  // anything else met in a table in a cell of its own. A cell or row outside a table
  // is dropped (its text stays); false when the element is not to be added.
  bool placeInTable(const QString& name) {
    const QString& here = current()->name;
    if (name == u"td" || name == u"th") {
      if (here == u"tr") return true;
      return holdsRows(here) && openImplied(QStringLiteral("tr"));
    }
    if (name == u"tr") return holdsRows(here);
    if (isTableSection(name)) {
      if (isTableSection(here)) stack_.pop_back();
      return current()->name == u"table";
    }
    if (name == u"caption") return here == u"table";
    if (isTableStructure(here)) return openCell();
    return true;
  }

  void popTo(qsizetype index) { stack_.resize(static_cast<size_t>(index)); }

  // Closes what the start of `name` ends: an open paragraph, a list item, a cell.
  void closeImplied(const QString& name) {
    if (closesParagraph().contains(name)) {
      for (qsizetype k = static_cast<qsizetype>(stack_.size()) - 1; k > 0; --k) {
        const QString& open = stack_[static_cast<size_t>(k)]->name;
        if (open == u"p") {
          popTo(k);
          break;
        }
        if (paragraphScope().contains(open)) break;
      }
    }
    auto closeOpen = [this](const QSet<QString>& targets, const QSet<QString>& boundaries) {
      for (qsizetype k = static_cast<qsizetype>(stack_.size()) - 1; k > 0; --k) {
        const QString& open = stack_[static_cast<size_t>(k)]->name;
        if (targets.contains(open)) {
          popTo(k);
          return;
        }
        if (boundaries.contains(open)) return;
      }
    };
    if (name == u"li") closeOpen({"li"}, {"ul", "ol", "table"});
    if (name == u"dt" || name == u"dd") closeOpen({"dt", "dd"}, {"dl", "table"});
    if (name == u"td" || name == u"th") closeOpen({"td", "th"}, {"tr", "table"});
    if (name == u"tr") closeOpen({"tr"}, {"table"});
    if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
      const QString& open = current()->name;
      if (open.size() == 2 && open[0] == 'h' && open[1] >= '1' && open[1] <= '6') stack_.pop_back();
    }
  }

  void endTag(const QString& name) {
    if (!dropStack_.isEmpty()) {
      const qsizetype at = dropStack_.lastIndexOf(name);
      if (at >= 0) dropStack_.resize(at);
      return;
    }
    if (name == u"br") {
      startTag(StartTag{QStringLiteral("br"), {}, true});
      return;
    }
    for (qsizetype k = static_cast<qsizetype>(stack_.size()) - 1; k > 0; --k) {
      if (stack_[static_cast<size_t>(k)]->name == name) {
        popTo(k);
        return;
      }
    }
  }

  const BiographyHtmlLimits& limits_;
  BiographyHtml::Result& result_;
  Node root_;
  std::vector<Node*> stack_;
  QStringList dropStack_;
};

class Writer {
 public:
  Writer(const HtmlStyleHook& hook, const BiographyHtmlLimits& limits, BiographyHtml::Result& result)
      : hook_(hook), limits_(limits), result_(result) {}

  void writeChildren(const Node& node, QString& out) {
    for (const auto& child : node.children) write(*child, out);
  }

 private:
  void write(const Node& node, QString& out) {
    if (node.kind == Node::Kind::text) {
      out += BiographyHtml::escapeText(node.text);
      return;
    }
    const auto& attributes = node.attributes;
    HtmlStyleOverrides overrides;
    if (hook_) overrides = hook_(describe(node, attributes));
    openTag(node.name, attributes, overrides, out);
    if (voidElements().contains(node.name)) return;
    writeChildren(node, out);
    out += "</" + node.name + ">";
  }

  static void openTag(const QString& name, const QList<std::pair<QString, QString>>& attributes,
                      const HtmlStyleOverrides& overrides, QString& out) {
    out += '<' + name;
    for (const auto& [key, value] : attributes) out += ' ' + key + "=\"" + BiographyHtml::escapeAttribute(value) + '"';
    if (!overrides.isEmpty()) {
      QStringList declarations;
      for (const auto& [property, value] : overrides) declarations << property + ": " + value;
      out += " style=\"" + BiographyHtml::escapeAttribute(declarations.join("; ")) + '"';
    }
    out += '>';
  }

  // The element's outer HTML as written here, cut at the description length.
  static void outer(const Node& node, QString& out, qsizetype limit) {
    if (out.size() >= limit) return;
    if (node.kind == Node::Kind::text) {
      out += BiographyHtml::escapeText(node.text.left(limit - out.size()));
      return;
    }
    openTag(node.name, node.attributes, {}, out);
    if (voidElements().contains(node.name)) return;
    for (const auto& child : node.children) {
      outer(*child, out, limit);
      if (out.size() >= limit) return;
    }
    out += "</" + node.name + ">";
  }

  HtmlElement describe(const Node& node, const QList<std::pair<QString, QString>>& attributes) const {
    HtmlElement element;
    element.localName = node.name;
    element.attributes = attributes;
    for (const auto& [key, value] : attributes)
      if (key == u"class") element.classList = value.split(' ', Qt::SkipEmptyParts);
    outer(node, element.outerHtml, limits_.maxDescriptionLength);
    if (element.outerHtml.size() >= limits_.maxDescriptionLength) {
      element.outerHtml.truncate(limits_.maxDescriptionLength);
      element.outerHtml += QChar(0x2026);
    }
    return element;
  }

  const HtmlStyleHook& hook_;
  const BiographyHtmlLimits& limits_;
  BiographyHtml::Result& result_;
};

// Elements that start a new line in the plain-text form.
const QSet<QString>& blockElements() {
  static const QSet<QString> names = {"address", "blockquote", "br", "caption", "center", "dd", "div", "dl",
                                      "dt",      "h1",         "h2", "h3",      "h4",     "h5", "h6",  "hr",
                                      "li",      "ol",         "p",  "pre",     "table",  "tr", "ul"};
  return names;
}

bool isWhitespace(QChar c) { return c.isSpace() || c == QChar(0x200B); }

// Whether the cleaned tree stays within what the rich-text view is given.
//
// Qt's text layout lays out a table's cells more than once to find its column
// widths: each table around a piece of text doubles a part of what laying it out
// costs, and past a few tables that part is most of it. The layout cost counts a
// character as 1 + (2^tables - 1) / 8 (measured: a long text three tables deep costs
// about twice as much as outside any, seven deep ten times as much or more), and a
// cell as fifty characters.
class ShownBudget {
 public:
  explicit ShownBudget(const BiographyHtmlLimits& limits) : limits_(limits) {}

  bool fits(const Node& root) {
    visit(root, 0, 0);
    return fits_;
  }

 private:
  void visit(const Node& node, int depth, int tables) {
    // In eighths of a character.
    const qsizetype weight = 7 + (qsizetype(1) << std::min(tables, 40));
    int rowCells = 0;
    for (const auto& child : node.children) {
      if (!fits_) return;
      if (child->kind == Node::Kind::text) {
        countText(child->text, weight);
        continue;
      }
      const QString& name = child->name;
      if (++elements_ > limits_.maxShownElements) fits_ = false;
      if (name == u"td" || name == u"th") {
        if (++cells_ > limits_.maxTableCells || ++rowCells > limits_.maxRowCells) fits_ = false;
        addCost(layoutCostPerCell * weight);
      }
      if ((name == u"li" || name == u"dt" || name == u"dd") && ++items_ > limits_.maxListItems) fits_ = false;
      if (depth + 1 > limits_.maxShownDepth) fits_ = false;
      const bool table = name == u"table";
      if (table && tables + 1 > limits_.maxTableNesting) fits_ = false;
      // A line break or a block ends a run.
      if (blockElements().contains(name)) run_ = 0;
      visit(*child, depth + 1, tables + (table ? 1 : 0));
      if (blockElements().contains(name)) run_ = 0;
    }
  }

  void addCost(qsizetype cost) {
    cost_ += cost;
    if (cost_ > limits_.maxLayoutCost * 8) fits_ = false;
  }

  void countText(const QString& text, qsizetype weight) {
    text_ += text.size();
    if (text_ > limits_.maxShownText) fits_ = false;
    addCost(text.size() * weight);
    for (const QChar c : text) {
      run_ = isWhitespace(c) ? 0 : run_ + 1;
      if (run_ > limits_.maxUnbrokenRun) {
        fits_ = false;
        return;
      }
    }
  }

  // What laying out one cell costs beside its text, in characters.
  static constexpr qsizetype layoutCostPerCell = 50;

  const BiographyHtmlLimits& limits_;
  bool fits_ = true;
  int elements_ = 0;
  int cells_ = 0;
  int items_ = 0;
  qsizetype text_ = 0;
  qsizetype run_ = 0;
  qsizetype cost_ = 0;  // in eighths of a character
};

// The text of the cleaned tree: blocks on lines of their own, white space of the
// markup folded as the rich view would, cut at maxPlainText characters, and long
// runs given places to wrap.
class PlainTextWriter {
 public:
  explicit PlainTextWriter(const BiographyHtmlLimits& limits) : limits_(limits) {}

  QString write(const Node& root) {
    visit(root, false);
    while (out_.endsWith('\n') || out_.endsWith(' ')) out_.chop(1);
    if (cut_) out_ += QChar(0x2026);
    return out_;
  }

 private:
  bool full() const { return out_.size() >= limits_.maxPlainText; }

  void newLine() {
    while (out_.endsWith(' ')) out_.chop(1);
    if (!out_.isEmpty() && !out_.endsWith('\n')) out_ += '\n';
    run_ = 0;
  }

  void visit(const Node& node, bool preformatted) {
    for (const auto& child : node.children) {
      if (cut_) return;
      if (child->kind == Node::Kind::text) {
        append(child->text, preformatted);
        continue;
      }
      const bool block = blockElements().contains(child->name);
      if (block) newLine();
      if (child->name == u"td" || child->name == u"th") append(QStringLiteral(" "), false);
      visit(*child, preformatted || child->name == u"pre");
      if (block) newLine();
    }
  }

  void append(const QString& text, bool preformatted) {
    for (const QChar c : text) {
      if (full()) {
        cut_ = true;
        return;
      }
      if (c.isSpace() && !(preformatted && c == '\n')) {
        if (!preformatted && (out_.isEmpty() || out_.endsWith(' ') || out_.endsWith('\n'))) continue;
        out_ += ' ';
        run_ = 0;
        continue;
      }
      if (c == '\n') {
        out_ += c;
        run_ = 0;
        continue;
      }
      if (run_ == limits_.plainRunLength) {
        out_ += QChar(0x200B);
        run_ = 0;
      }
      out_ += c;
      ++run_;
    }
  }

  const BiographyHtmlLimits& limits_;
  QString out_;
  qsizetype run_ = 0;
  bool cut_ = false;
};

const QHash<QString, QString>& namedEntities() {
  static const QHash<QString, QString> table = {
      {"amp", "&"},         {"lt", "<"},          {"gt", ">"},          {"quot", "\""},       {"apos", "'"},
      {"nbsp", "\u00a0"},   {"copy", "\u00a9"},   {"reg", "\u00ae"},    {"trade", "\u2122"},  {"hellip", "\u2026"},
      {"mdash", "\u2014"},  {"ndash", "\u2013"},  {"lsquo", "\u2018"},  {"rsquo", "\u2019"},  {"ldquo", "\u201c"},
      {"rdquo", "\u201d"},  {"bull", "\u2022"},   {"middot", "\u00b7"}, {"deg", "\u00b0"},    {"eacute", "\u00e9"},
      {"egrave", "\u00e8"}, {"aacute", "\u00e1"}, {"iacute", "\u00ed"}, {"oacute", "\u00f3"}, {"uacute", "\u00fa"},
      {"ntilde", "\u00f1"}, {"uuml", "\u00fc"},   {"ouml", "\u00f6"},   {"auml", "\u00e4"},   {"ccedil", "\u00e7"},
      {"shy", "\u00ad"},    {"times", "\u00d7"},  {"frac12", "\u00bd"}, {"sect", "\u00a7"},   {"para", "\u00b6"}};
  return table;
}

}  // namespace

QString BiographyHtml::escapeText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == '&')
      out += QStringLiteral("&amp;");
    else if (c == '<')
      out += QStringLiteral("&lt;");
    else if (c == '>')
      out += QStringLiteral("&gt;");
    else
      out += c;
  }
  return out;
}

QString BiographyHtml::escapeAttribute(const QString& value) {
  QString out = escapeText(value);
  out.replace('"', QStringLiteral("&quot;"));
  return out;
}

QString BiographyHtml::decodeEntities(QStringView text) {
  if (!text.contains('&')) return text.toString();
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    // A reference ends within 32 characters of its "&": only that far is looked at.
    const qsizetype offset = text.mid(i + 1, std::min<qsizetype>(32, n - i - 1)).indexOf(';');
    if (offset < 0) {
      out += text[i];
      continue;
    }
    const qsizetype semicolon = i + 1 + offset;
    const QStringView body = text.mid(i + 1, semicolon - i - 1);
    if (body.startsWith('#')) {
      bool ok = false;
      const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
      uint code = hex ? body.mid(2).toUInt(&ok, 16) : body.mid(1).toUInt(&ok, 10);
      if (!ok) {
        out += text[i];
        continue;
      }
      if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
      const char32_t c = static_cast<char32_t>(code);
      out += QString::fromUcs4(&c, 1);
      i = semicolon;
      continue;
    }
    const auto found = namedEntities().constFind(body.toString());
    if (found == namedEntities().constEnd()) {
      out += text[i];
      continue;
    }
    out += *found;
    i = semicolon;
  }
  return out;
}

BiographyHtml::Result BiographyHtml::sanitize(const QString& html, const HtmlStyleHook& styleHook,
                                              BiographyHtmlLimits limits) {
  Result result;
  QString input = html;
  if (input.size() > limits.maxInputLength) {
    input.truncate(limits.maxInputLength);
    result.truncated = true;
  }
  Parser parser(limits, result);
  parser.parse(input);
  if (!ShownBudget(limits).fits(parser.root())) {
    result.asPlainText = true;
    result.plainText = PlainTextWriter(limits).write(parser.root());
    return result;
  }
  Writer writer(styleHook, limits, result);
  writer.writeChildren(parser.root(), result.html);
  return result;
}

}  // namespace corvane
