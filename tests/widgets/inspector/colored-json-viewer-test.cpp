// The coloured tree: its lines and colours, its failures, and that it lays out only
// the rows on screen.

#include "inspector-support.h"

#include <QScrollBar>

#include <ctime>

using namespace corvane;
using namespace corvane::testing;

namespace {

using Span = ColoredJsonViewer::Span;

std::shared_ptr<const Json> shared(Json json) { return std::make_shared<const Json>(std::move(json)); }

// Whether anything other than the background is drawn in the rows [from, to) of a widget.
bool drawnBetween(QWidget* widget, int from, int to, const QColor& background) {
  const QImage image = widget->grab().toImage();
  for (int y = from; y < std::min(to, image.height()); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != background) return true;
  return false;
}

// CPU time of the calling thread, in ms.
double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

}  // namespace

class ColoredJsonViewerTest : public InspectorFixture {
 protected:
  JsonViewerProperties p = JsonViewerProperties::defaultProperties();
};

TEST_F(ColoredJsonViewerTest, DefaultPropertiesComeFromThePalette) {
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    const JsonViewerProperties q = JsonViewerProperties::defaultProperties();
    EXPECT_EQ(q.backgroundColor, QColor::fromRgba(0xFF1E1E1E));
    EXPECT_EQ(q.stringColor, QColor::fromRgba(0xFFCE9178));
    EXPECT_EQ(q.nullColor, QColor::fromRgba(0xFF6796E6));
    EXPECT_EQ(q.intColor, QColor::fromRgba(0xFFB5CEA8));
    EXPECT_EQ(q.curlyBracketColor, QColor::fromRgba(0xFFC586C0));
    EXPECT_EQ(q.keyColor, QColor::fromRgba(0xFF9CDCFE));
    EXPECT_EQ(q.commaColor, QColor::fromRgba(0xFFD4D4D4));
    EXPECT_EQ(q.indentLength, 4);
    EXPECT_EQ(q.textStyle.fontWeight, 500);
    EXPECT_EQ(q.textStyle.fontSize, 12);
  }
}

// One document with every kind of value: each line's text and its coloured parts.
TEST_F(ColoredJsonViewerTest, LinesAndColoursOfEveryType) {
  const Json doc = Json::parse(R"({
    "a": {"b": null},
    "c": [1, 2.5, "x"],
    "d": [],
    "e": {},
    "s": "say \"hi\"\nbye",
    "i": -7,
    "u": 18446744073709551615,
    "f": 2.0,
    "t": true,
    "n": false,
    "l": [{}, 1, [], [true]]
  })");
  ColoredJsonViewer tree(shared(doc), p);
  // Each row's level (its indentation) and the coloured parts after it.
  const std::vector<std::pair<int, QList<Span>>> expected = {
      {0, {{"{", p.curlyBracketColor}}},
      {1, {{"\"a\"", p.keyColor}, {" : ", p.colonColor}, {"{", p.curlyBracketColor}}},
      {2, {{"\"b\"", p.keyColor}, {" : ", p.colonColor}, {"null", p.nullColor}}},
      {1, {{"}", p.curlyBracketColor}, {",", p.commaColor}}},
      {1, {{"\"c\"", p.keyColor}, {" : ", p.colonColor}, {"[", p.squareBracketColor}}},
      {2, {{"1", p.intColor}, {",", p.commaColor}}},
      {2, {{"2.5", p.doubleColor}, {",", p.commaColor}}},
      {2, {{"\"x\"", p.stringColor}}},
      {1, {{"]", p.squareBracketColor}, {",", p.commaColor}}},
      {1, {{"\"d\"", p.keyColor}, {" : ", p.colonColor}, {"[]", p.squareBracketColor}, {",", p.commaColor}}},
      {1, {{"\"e\"", p.keyColor}, {" : ", p.colonColor}, {"{}", p.curlyBracketColor}, {",", p.commaColor}}},
      {1, {{"\"s\"", p.keyColor}, {" : ", p.colonColor}, {"\"say \"hi\"\nbye\"", p.stringColor}, {",", p.commaColor}}},
      {1, {{"\"i\"", p.keyColor}, {" : ", p.colonColor}, {"-7", p.intColor}, {",", p.commaColor}}},
      {1, {{"\"u\"", p.keyColor}, {" : ", p.colonColor}, {"18446744073709551615", p.intColor}, {",", p.commaColor}}},
      {1, {{"\"f\"", p.keyColor}, {" : ", p.colonColor}, {"2.0", p.doubleColor}, {",", p.commaColor}}},
      {1, {{"\"t\"", p.keyColor}, {" : ", p.colonColor}, {"true", p.boolColor}, {",", p.commaColor}}},
      {1, {{"\"n\"", p.keyColor}, {" : ", p.colonColor}, {"false", p.boolColor}, {",", p.commaColor}}},
      {1, {{"\"l\"", p.keyColor}, {" : ", p.colonColor}, {"[", p.squareBracketColor}}},
      {2, {{"{}", p.curlyBracketColor}, {",", p.commaColor}}},
      {2, {{"1", p.intColor}, {",", p.commaColor}}},
      {2, {{"[]", p.squareBracketColor}, {",", p.commaColor}}},
      {2, {{"[", p.squareBracketColor}}},
      {3, {{"true", p.boolColor}}},
      {2, {{"]", p.squareBracketColor}}},
      {1, {{"]", p.squareBracketColor}}},
      {0, {{"}", p.curlyBracketColor}}},
  };
  ASSERT_EQ(tree.lineCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < tree.lineCount(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + rowText(&tree, i).toStdString());
    EXPECT_EQ(static_cast<int>(tree.line(i).level), expected[static_cast<size_t>(i)].first);
    EXPECT_EQ(tree.rowSpans(i), expected[static_cast<size_t>(i)].second);
  }
}

TEST_F(ColoredJsonViewerTest, EmptyTopLevels) {
  ColoredJsonViewer object(shared(Json::object()), p);
  ASSERT_EQ(object.lineCount(), 1);
  EXPECT_EQ(object.rowSpans(0), (QList<Span>{{"{}", p.curlyBracketColor}}));
  ColoredJsonViewer array(shared(Json::array()), p);
  ASSERT_EQ(array.lineCount(), 1);
  EXPECT_EQ(array.rowSpans(0), (QList<Span>{{"[]", p.squareBracketColor}}));
  // A top-level array of an empty object and 1.
  ColoredJsonViewer list(shared(Json::parse("[{}, 1]")), p);
  QStringList lines;
  for (int i = 0; i < list.lineCount(); ++i) lines << rowText(&list, i);
  EXPECT_EQ(lines, (QStringList{"[", "    {},", "    1", "]"}));
}

// (Text typed in the inspector is read, and refused when it is not an object, by its
// Save: see the inspector page's tests.)
TEST_F(ColoredJsonViewerTest, RefusesWhatIsNotAListOrMap) {
  for (const Json& scalar : {Json(12), Json("text"), Json(nullptr), Json(true)}) {
    SCOPED_TRACE(scalar.dump());
    try {
      ColoredJsonViewer tree(shared(scalar), p);
      FAIL() << "accepted";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "Not Correct type only List or Map allowed");
    }
  }
}

// A large document: only the rows on screen are laid out, wherever it is scrolled.
TEST_F(ColoredJsonViewerTest, LaysOutOnlyTheRowsOnScreen) {
  Json doc = Json::array();
  for (int i = 0; i < 100000; ++i) doc.push_back({{"id", i}, {"name", "row " + std::to_string(i)}});
  auto* tree = new ColoredJsonViewer(shared(std::move(doc)), p);
  pushPage(tree);
  showWindow();
  tree->viewport()->repaint();
  EXPECT_EQ(tree->lineCount(), 400002);
  EXPECT_LT(tree->laidOutRowCount(), 200);
  // Rows are drawn down to the bottom of the view.
  const int height = tree->viewport()->height();
  EXPECT_TRUE(drawnBetween(tree->viewport(), height - 40, height, p.backgroundColor));

  // Scrolled to the end: the last line is on screen, the end does not scroll past.
  QTest::keyClick(tree, Qt::Key_End);
  tree->viewport()->repaint();
  EXPECT_LT(tree->laidOutRowCount(), 400);
  EXPECT_GT(tree->topLine(), 400002 - 60);
  const int top = tree->topLine();
  tree->scrollByPixels(500);
  EXPECT_EQ(tree->topLine(), top);
  EXPECT_EQ(tree->verticalScrollBar()->value(), top);

  // The scroll bar moves by lines.
  tree->verticalScrollBar()->setValue(1000);
  EXPECT_EQ(tree->topLine(), 1000);
  EXPECT_EQ(tree->topOffset(), 0);
  QTest::keyClick(tree, Qt::Key_Home);
  EXPECT_EQ(tree->topLine(), 0);
}

// A value longer than the screen is tall wraps and is scrolled through by pixels.
TEST_F(ColoredJsonViewerTest, VeryLongValueWrapsAndScrollsWithinItsRow) {
  const std::string longText(300000, 'a');
  auto* tree = new ColoredJsonViewer(shared(Json{{"first", 1}, {"long", longText}, {"last", 2}}), p);
  pushPage(tree);
  showWindow();
  tree->viewport()->repaint();
  tree->scrollToLine(2);
  tree->scrollByPixels(1000);
  EXPECT_EQ(tree->topLine(), 2);
  EXPECT_DOUBLE_EQ(tree->topOffset(), 1000);
  tree->viewport()->repaint();
  tree->scrollByPixels(-500);
  EXPECT_EQ(tree->topLine(), 2);
  EXPECT_DOUBLE_EQ(tree->topOffset(), 500);
  tree->scrollByPixels(-1500);
  EXPECT_EQ(tree->topLine(), 0);
  EXPECT_DOUBLE_EQ(tree->topOffset(), 0);
}

// Very long keys and texts: the row shows their start with a note of what is left
// out, so opening, scrolling and drawing stay quick; the line's text stays whole.
TEST_F(ColoredJsonViewerTest, VeryLongTextsAreCutForDisplay) {
  struct Case {
    const char* name;
    std::string key;
    std::string value;
    qsizetype omitted;  // characters left out of the longer one
  };
  const Case cases[] = {
      // 4 MB of "\n" escapes in the JSON text.
      {"two million line breaks", "notes", std::string(2000000, '\n'), 2000000 - 256},
      {"four million characters", "notes", std::string(4000000, 'a'), 4000000 - 16384},
      {"a long key", std::string(100000, 'k'), "v", 100000 - 16384},
      {"line breaks among text", "notes",
       [] {
         std::string text;
         for (int i = 0; i < 100000; ++i) text += "line\n";
         return text;
       }(),
       100000 * 5 - 256 * 5 - 4},  // the breaks shown and the "line" before the next
      {"characters outside the BMP", "notes",
       [] {
         std::string text;
         for (int i = 0; i < 20000; ++i) text += "\xF0\x9F\x98\x80";  // one code point, two UTF-16 units
         return text;
       }(),
       20000 - 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshWindow();
    const double start = threadCpuMs();
    auto* tree = new ColoredJsonViewer(shared(Json{{"first", 1}, {c.key, c.value}, {"last", 2}}), p);
    pushPage(tree);
    showWindow();
    tree->viewport()->repaint();
    tree->scrollByPixels(tree->viewport()->height() / 2.0);
    tree->viewport()->repaint();
    QTest::keyClick(tree, Qt::Key_End);
    tree->viewport()->repaint();
    // Measured at 20-60 ms; uncut, the line breaks took seconds.
    EXPECT_LT(threadCpuMs() - start, 2000.0);

    const QString shown = rowText(tree, 2);
    EXPECT_LT(shown.size(), 16384 + 200);
    EXPECT_TRUE(
        shown.endsWith(QString("\u2026 (%1 more characters)\"").arg(QLocale(QLocale::English).toString(c.omitted)) +
                       (c.key.size() > c.value.size() ? " : \"v\"," : ",")))
        << shown.right(80).toStdString();
    // The document keeps the whole text (the editor shows it); short lines are shown whole.
    const JsonKeyValueLine& cut = tree->line(2);
    EXPECT_EQ(*cut.key(), c.key);
    EXPECT_EQ(cut.value()->get_ref<const std::string&>(), c.value);
    EXPECT_EQ(rowText(tree, 1), "    \"first\" : 1,");
    tree->scrollToLine(2);
    tree->scrollByPixels(1e9);
    grabToPng(window.get(), QString("inspector-long-text-cut-%1").arg(&c - cases));
  }
}
