// The biography: the element description for the style hook, the cleaned document,
// the sheet that shows it and the links it refuses.

#include "detail-fixture.h"

#include "screens/detail/biography-html.h"
#include "screens/detail/biography-sheet.h"
#include "utilities/extensions.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <ctime>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Keeps just the formatted result under the default limits. A document past the rich view's bound
// comes back with empty html, so cases compared through this helper must be small enough to stay
// formatted.
QString clean(const QString& html) { return BiographyHtml::sanitize(html).html; }

// The cleaner's own limits, with the rich view's bound lifted: what the cleaner keeps.
BiographyHtmlLimits cleanerOnly() {
  // Starts from the defaults, so the limits not assigned here, such as maxDepth, maxElements and
  // maxInputLength, stay in force. Tests that use this can still see a document cut or reported as
  // truncated.
  BiographyHtmlLimits limits;
  limits.maxShownElements = limits.maxTableCells = limits.maxListItems = limits.maxShownDepth = 1 << 30;
  limits.maxTableNesting = limits.maxRowCells = 1 << 30;
  // The shift is done in qsizetype because 1 << 40 does not fit an int. The int limits above stop
  // at 1 << 30 for the same reason.
  limits.maxShownText = limits.maxUnbrokenRun = limits.maxLayoutCost = qsizetype(1) << 40;
  return limits;
}

// The anchors of a text document, in order.
QStringList anchorsOf(const QTextDocument* document) {
  // Walks the blocks and, inside each block, its fragments, which are runs of text with one
  // character format. The address is read from the format, so a link is found by what the view
  // would follow and not by its markup.
  QStringList anchors;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor()) anchors << it.fragment().charFormat().anchorHref();
  // A link with bold text inside it is split into several fragments that carry the same address.
  // Removing duplicates keeps the first of them, which also means that two separate links to one
  // address count as one.
  anchors.removeDuplicates();
  return anchors;
}

}  // namespace

// Pins the exact text of the description, since the style hook's log lines are compared with it
// further down.
TEST(ElementDescription, RebuildsTheOpeningTag) {
  // The initialiser gives the tag, the attributes, the class list and the outer HTML. The class
  // appears twice in the result because it is written once from the attributes and once more from
  // the class list.
  HtmlElement div{"div",
                  {{"class", "bioBody main"}, {"id", "x"}},
                  {"bioBody", "main"},
                  "<div class=\"bioBody main\" id=\"x\">Hi</div>"};
  EXPECT_EQ(ElementExtensions::toStringHTML(div),
            "calculated: <div class=\"bioBody main\" id=\"x\" class=\"bioBody main\"> | outerHtml: "
            "<div class=\"bioBody main\" id=\"x\">Hi</div>");
  // Without attributes and classes the tag closes directly after its name, with no space left in
  // it.
  HtmlElement li{"li", {}, {}, "<li>One</li>"};
  EXPECT_EQ(ElementExtensions::toStringHTML(li), "calculated: <li> | outerHtml: <li>One</li>");
  // Values are copied as they are.
  HtmlElement a{"a", {{"href", "https://x.example/?a=1&b=\"2\""}}, {}, ""};
  EXPECT_EQ(ElementExtensions::toStringHTML(a),
            "calculated: <a href=\"https://x.example/?a=1&b=\"2\"\"> | outerHtml: ");
}

// Each case compares the complete output, so an attribute or a space too many fails as surely as a
// missing element. Some elements go with their content, as script and object do, while an unknown
// element loses its tags and keeps its text.
TEST(BiographyHtml, KeepsFormattingAndDropsWhatCouldLoadOrRun) {
  struct Case {
    const char* name;
    QString input;
    QString expected;
  };
  // The link cases show how an address is judged: after trimming, without regard to case, and by
  // its scheme. " JaVaScRiPt:alert(1)" is refused like the plain spelling, and "/relative" is
  // refused for having no scheme. A refused link leaves its text behind, so "js2" and "rel"
  // remain. The table cases show the repairs: a bare cell gains a row, and loose content between
  // rows gains both a row and a cell.
  const Case cases[] = {
      {"formatting", "<p>Dr. <b>Okafor</b> <i>listens</i>.</p><ul><li>One<li>Two</ul>",
       "<p>Dr. <b>Okafor</b> <i>listens</i>.</p><ul><li>One</li><li>Two</li></ul>"},
      {"script", "<p>a<script>alert('x')</script>b</p><SCRIPT src=x.js></SCRIPT>", "<p>ab</p>"},
      {"style and iframe", "<style>p{background:url(http://x/)}</style><iframe src=\"https://evil\">fallback</iframe>t",
       "t"},
      {"images and media",
       "<img src=\"https://x/a.png\" onerror=\"alert(1)\"><svg><image href=\"x\"/><text>s</text></svg>"
       "<video src=v><source src=s></video><picture><img src=p></picture>ok",
       "ok"},
      {"objects and forms", "<object data=x><embed src=y>fb</object><form><input value=v><button>b</button>f</form>z",
       "z"},
      {"links",
       "<a href=\"https://example.org/x?a=1&amp;b=2\">web</a> <a href=\"javascript:alert(1)\">js</a> "
       "<a href=\" JaVaScRiPt:alert(1)\">js2</a> <a href=\"mailto:dr@example.org\">mail</a> "
       "<a href=\"data:text/html,x\">data</a> <a href=\"/relative\">rel</a> <a href=\"tel:+15625550142\">tel</a>",
       "<a href=\"https://example.org/x?a=1&amp;b=2\">web</a> js js2 "
       "<a href=\"mailto:dr@example.org\">mail</a> data rel <a href=\"tel:+15625550142\">tel</a>"},
      {"attributes", "<p style=\"color:red\" onclick=\"x()\" class=\"a  b\" id=i>t</p>", "<p class=\"a b\">t</p>"},
      {"text is escaped", "a &lt;b&gt; &amp; &#60;script&#62; &copy; <unknown>u</unknown> 1 < 2",
       "a &lt;b&gt; &amp; &lt;script&gt; \u00a9 u 1 &lt; 2"},
      {"comments and declarations", "<!DOCTYPE html><!-- <script>x</script> -->t<?php x ?>", "t"},
      {"attribute breaking out", "<p class='x\"><script>y</script>'>l</p><a href='https://e.example/\"><b>'>m</a>",
       "<p class=\"x&quot;&gt;&lt;script&gt;y&lt;/script&gt;\">l</p>m"},
      {"unclosed tag at the end", "<p>t</p><a href=\"https://x", "<p>t</p>"},
      {"stray end tags", "</div></p>t</b>", "t"},
      {"a block closes the paragraph it is in, through its formatting", "<p><b>bold<div>block</div></b></p>",
       "<p><b>bold</b></p><div>block</div>"},
      {"a list item closes a paragraph", "<p>intro<li>item</li>", "<p>intro</p><li>item</li>"},
      {"a paragraph in a cell is not closed from outside it", "<p>a<table><tr><td><p>b<div>c</div></td></tr></table>",
       "<p>a</p><table><tr><td><p>b</p><div>c</div></td></tr></table>"},
      {"cells get their row", "<table><td>a</td><td>b</td></table>", "<table><tr><td>a</td><td>b</td></tr></table>"},
      {"tables without rows stay apart", "<table><td>a</td></table><table><td>b</td></table>",
       "<table><tr><td>a</td></tr></table><table><tr><td>b</td></tr></table>"},
      {"content between rows gets a cell", "<table>\n <tr><td>a</td></tr> text <b>b</b><tr><td>c</td></tr></table>",
       "<table><tr><td>a</td></tr><tr><td> text <b>b</b></td></tr><tr><td>c</td></tr></table>"},
      {"a table in a table gets a cell", "<table><table><tr><td>x</td></tr></table></table>",
       "<table><tr><td><table><tr><td>x</td></tr></table></td></tr></table>"},
      {"sections hold rows", "<table><thead><tr><th>h</th></tr><tbody><td>d</td></table>",
       "<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>d</td></tr></tbody></table>"},
      {"cells and rows outside a table keep only their text", "<tr><td>a</td></tr><div><td>b</td></div>",
       "a<div>b</div>"},
  };
  // A failed comparison does not end the loop, so one run reports each broken case, and the trace
  // gives the case's name in the message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clean(c.input), c.expected);
  }
}

// The cleaner's output is its own fixed point: what it writes, it reads back as the
// same tree.
TEST(BiographyHtml, CleaningTwiceGivesWhatCleaningOnceGives) {
  // Mostly badly nested markup, where one repair can call for another: links around blocks, lists
  // inside formatting, cells without rows, stray end tags. The last input nests about fifty
  // elements to exercise great depth together with a cell that needs a row.
  const QString inputs[] = {
      "<p><a><p>",
      "<p><a href=\"https://x.example\"><p>in a link</p></a>",
      "<p><a href=\"javascript:x()\"><div>d</div></a>",
      "<p><b><i><ul><li>one<li>two</ul></i></b>after",
      "<ul><li><p>a<li>b<p>c</ul>",
      "<dl><dt>t<p>x<dd>d<dt>u</dl>",
      "<h1>a<h2>b</h2><b><h3>c</h3></b></h1>",
      "<table><td>a<table><td>b</table>c</table>",
      "<table>text<tr>more<td>cell</td>tail</tr><caption>cap</caption></table>",
      "<table><tbody><tr><td>a</td></tr><thead><th>h</th></thead></table>",
      "<table><tr><td>x<tr><td>y</table><tr><td>z",
      "<p>a</p><pre>  keep\n spaces </pre><br/></br><hr/>",
      "<a href=\"https://x.example\">one<a href=\"https://y.example\">two</a>three</a>",
      "&amp;#60; &lt;p&gt; &#38;amp; <b class=' a  b '>c</b>",
      "<div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div>"
      "<div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div>"
      "<div><div><div><div><div><div><table><td>deep</td></table>",
  };
  for (const QString& input : inputs) {
    SCOPED_TRACE(input.toStdString());
    // The lifted limits matter here. Under the default ones the deeply nested input would be
    // turned into plain text with empty html, and an empty string equals its own cleaning, so the
    // comparison would pass without testing anything.
    const QString once = BiographyHtml::sanitize(input, {}, cleanerOnly()).html;
    // Compares the second pass with the first and not with a fixed text, so this shows that the
    // result is stable, while the exact trees are checked by the cases above.
    EXPECT_EQ(BiographyHtml::sanitize(once, {}, cleanerOnly()).html, once);
  }
}

TEST(BiographyHtml, ReportsWhatItDroppedAndRefused) {
  // Holds one allowed and one refused link, so that the report can be seen to leave the allowed
  // one out.
  const auto result = BiographyHtml::sanitize(
      "<img src=a><script>x</script><a href=\"javascript:void(0)\">j</a><iframe></iframe><a "
      "href=\"https://ok.example\">o</a>");
  // Names are listed in the order the elements occur in the input. The refused link is not among
  // them, because its element is reported by address in the other list.
  EXPECT_EQ(result.droppedElements, QStringList({"img", "script", "iframe"}));
  EXPECT_EQ(result.refusedLinks, QStringList({"javascript:void(0)"}));
  // Dropping elements and links does not count as truncation; that flag is for a document that ran
  // into a size or depth limit.
  EXPECT_FALSE(result.truncated);
}

TEST(BiographyHtml, LimitsDepthAndSize) {
  const BiographyHtmlLimits unbounded = cleanerOnly();
  QString deep;
  // None of these elements is closed, so each one would lie inside the one before it and the depth
  // limit is what stops them.
  for (int i = 0; i < 5000; ++i) deep += "<div>";
  deep += "text";
  const auto nested = BiographyHtml::sanitize(deep, {}, unbounded);
  EXPECT_TRUE(nested.truncated);
  EXPECT_TRUE(nested.html.contains("text"));
  // With nothing closed in the input, the number of opening tags in the result is also its nesting
  // depth. The text lies deeper than the limit and must survive all the same.
  EXPECT_LE(nested.html.count("<div>"), BiographyHtmlLimits{}.maxDepth);

  QString many;
  // Closed siblings keep the nesting shallow, so this input reaches the element count and not the
  // depth limit.
  for (int i = 0; i < 30000; ++i) many += "<b>x</b>";
  const auto wide = BiographyHtml::sanitize(many, {}, unbounded);
  EXPECT_TRUE(wide.truncated);
  // An exact count: elements up to the limit are kept and the later ones lose their tags. This
  // needs maxElements to be below the 30,000 elements built above.
  EXPECT_EQ(wide.html.count("<b>"), BiographyHtmlLimits{}.maxElements);
  EXPECT_EQ(wide.html.count('x'), 30000);  // the text stays
}

// Checks both sides of the bound on how far the search for the closing semicolon goes.
TEST(BiographyHtml, CharacterReferencesEndWithin32Characters) {
  const QString zeros28(28, '0');
  // After the ampersand come "#", 28 zeros, "65" and ";", which is 1 + 28 + 2 + 1 = 32 characters,
  // so the reference is still read and gives "A". One more zero makes 33, and the next check finds
  // the same text kept as literal characters, with its ampersand escaped.
  EXPECT_EQ(clean("&#" + zeros28 + "65;"), "A");
  EXPECT_EQ(clean("&#0" + zeros28 + "65;"), "&amp;#0" + zeros28 + "65;");
  // A lone ampersand, one followed by a space and a name without its semicolon are text, so "&amp"
  // comes out as "&amp;amp".
  EXPECT_EQ(clean("a & b; &amp &"), "a &amp; b; &amp;amp &amp;");
}

// Outside HTML of the largest size read must not take long to clean, however it is made.
TEST(BiographyHtml, HostileInputIsCleanedQuickly) {
  struct Case {
    const char* name;
    QString input;
    QString expected;
  };
  // Both inputs are built to fill the largest length read, since work that grows with the square
  // of the input shows up best there.
  const qsizetype size = BiographyHtmlLimits{}.maxInputLength;
  // The single semicolon stands at the very end, so a search for it that had no bound would cross
  // the rest of the input from each ampersand. The two characters added next bring the length to
  // exactly the limit.
  QString ampersands(size - 2, '&');
  ampersands += "x;";
  // Everything inside the object is skipped, yet its tags must still be followed to find where it
  // ends. The many open spans make it costly to look for a match for each "</em>", which has none.
  QString skipped = "<object>";
  for (int i = 0; i < BiographyHtmlLimits{}.maxElements; ++i) skipped += "<span>";
  while (skipped.size() < size - 32) skipped += "</em>";
  // The loop above stops within 32 characters of the limit, which leaves room for these 14, so the
  // closing tag and the word after it are not cut off.
  skipped += "</object>after";
  const Case cases[] = {
      {"ampersands without a semicolon", ampersands, QString(size - 2, '&').replace("&", "&amp;") + "x;"},
      {"skipped tags and unmatched end tags", skipped, "after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The time the cleaning thread itself ran, so a busy machine does not count.
    const double before = threadSeconds();
    const auto result = BiographyHtml::sanitize(c.input, {}, cleanerOnly());
    const double elapsed = threadSeconds() - before;
    EXPECT_EQ(result.html, c.expected);
    EXPECT_LT(elapsed, 1.0);
  }
}

// Follows one biography through two forms: the page's own HTML string, which wraps the text as
// received, and the document for the sheet, which is cleaned and then coloured element by element.
TEST_F(DetailFixture, BiographyDocumentCarriesThePageColours) {
  Json d = doctorDetail("P2001");
  d["attributes"]["bio_html"] = "<p>About <a href=\"https://www.tallowmere.example/\">me</a></p><ul><li>One</li></ul>";
  SearchDetail* page = open(detailReply(d));
  EXPECT_EQ(page->bioHTML(),
            "<html><body style=\"zoom:2\"><style>a {color:black; text-decoration: none;}</style><div class=bioBody>"
            "<p>About <a href=\"https://www.tallowmere.example/\">me</a></p><ul><li>One</li></ul></div></body></html>");
  // Must exist before the document is built, because the element descriptions checked at the end
  // are logged during that step.
  LogCapture log;
  const QString document = page->biographyDocument().html;
  // The expected colours are read from the configuration in use, which the fixture sets to the
  // light theme, so a change of brand colours does not break this test.
  const auto colors = AppConfig::colors();
  const QString background = HexColor::toHex(colors->backgroundColor);
  const QString text = HexColor::toHex(colors->textColor);
  const QString link = HexColor::toHex(colors->linkColor);
  // The colours sit in inline styles on the wrapper, the link and the list item, while the
  // paragraph and the list carry none. The style block of the page's HTML is gone, and the link is
  // underlined here.
  EXPECT_EQ(document, "<html><body><div class=\"bioBody\" style=\"background-color: " + background + "; color: " +
                          text + "\"><p>About <a href=\"https://www.tallowmere.example/\" style=\"color: " + link +
                          "; text-decoration-color: " + link +
                          "; text-decoration: underline\">me</a></p><ul>"
                          "<li style=\"color: " +
                          text + "\">One</li></ul></div></body></html>");
  // The logged outer HTML has no style attribute yet, so an element is described before its
  // colours are added. The class appears twice, as the description of an element writes it.
  EXPECT_TRUE(log.logged(
      "element: calculated: <div class=\"bioBody\" class=\"bioBody\"> | outerHtml: <div class=\"bioBody\"><p>"));
  EXPECT_TRUE(log.logged("element: calculated: <li> | outerHtml: <li>One</li>"));
}

TEST_F(DetailFixture, SheetShowsTheBiographyAndOpensOnlyAllowedLinks) {
  Json d = doctorDetail("P2001");
  // Mixes content that must be shown with references that would cause a request or open a file if
  // they got through: two images, a frame, a background picture and two refused links.
  d["attributes"]["bio_html"] =
      "<p>Profile: <a href=\"https://www.tallowmere.example/doctors/maya\">page</a>, "
      "<a href=\"javascript:alert(document.cookie)\">click</a>, <a href=\"file:///etc/passwd\">file</a></p>"
      "<img src=\"https://tracker.example/pixel.png\"><img src=\"file:///etc/hosts\">"
      "<iframe src=\"https://evil.example\"></iframe><script>alert(1)</script>"
      "<p style=\"background-image:url(https://tracker.example/bg.png)\">end</p>";
  SearchDetail* page = open(detailReply(d));
  LogCapture log;
  QWidget* readMore = page->findChild<QWidget*>("ReadMore");
  ASSERT_NE(readMore, nullptr);
  // Clicks near the left edge at half height; without a position, mouseClick would use the
  // widget's centre.
  QTest::mouseClick(readMore, Qt::LeftButton, {}, QPoint(5, readMore->height() / 2));
  ASSERT_NE(page->biographySheet(), nullptr);
  BiographySheet* sheet = page->biographySheet();
  EXPECT_TRUE(log.logged("Read more tapped - Viewing bioHTML"));
  // The panel slides in, so its position is awaited before sizes are checked. It rests against the
  // right edge, where its left side is at the sheet's width less the panel's width.
  waitUntil([&] { return sheet->panel()->x() == sheet->width() - sheet->sheetWidth(); }, 2000);
  // The fixture's window is 1000 wide, and 1000 / 1.4 = 714.28, which rounds to 714.
  EXPECT_EQ(sheet->sheetWidth(), std::lround(1000 / 1.4));
  EXPECT_EQ(sheet->panel()->height(), page->height());

  BiographyView* view = sheet->view();
  const QString plain = view->toPlainText();
  EXPECT_TRUE(plain.contains("Profile: page, click, file"));
  EXPECT_TRUE(plain.contains("end"));
  EXPECT_FALSE(plain.contains("alert"));
  // Read from the text document itself, after Qt has parsed the HTML. The two refused links still
  // show their words in the plain text above but have no address left to follow.
  EXPECT_EQ(anchorsOf(view->document()), QStringList({"https://www.tallowmere.example/doctors/maya"}));
  EXPECT_FALSE(view->document()->toHtml().contains("tracker.example"));
  EXPECT_FALSE(view->document()->toHtml().contains("<img"));
  // An empty list means the document did not even ask for a resource, so the cleaning had already
  // removed the references. The direct request below tests the view's own refusal as a second
  // barrier.
  EXPECT_TRUE(view->refusedResources().isEmpty());
  // Even asked directly, the view loads nothing.
  EXPECT_FALSE(view->loadResource(QTextDocument::ImageResource, QUrl("file:///etc/hosts")).isValid());

  // Links are judged again when they are opened, independently of the cleaning, so an address
  // passed straight to the view is refused as well. The platform's list confirms that a refused
  // one was not launched.
  EXPECT_TRUE(run(view->openLink(QUrl("https://www.tallowmere.example/doctors/maya"))));
  EXPECT_FALSE(run(view->openLink(QUrl("javascript:alert(1)"))));
  EXPECT_FALSE(run(view->openLink(QUrl("file:///etc/passwd"))));
  EXPECT_EQ(platform->launchedUrls, QStringList({"https://www.tallowmere.example/doctors/maya"}));

  // A tap outside the sheet closes it.
  QPointer<BiographySheet> guard(sheet);
  // The panel begins at 1000 - 714 = 286, so x = 20 falls on the area beside it. Closing deletes
  // the sheet, which the guarded pointer shows by turning null; the plain sheet and view pointers
  // must not be used after this.
  QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(20, 200));
  waitUntil([&] { return guard.isNull(); }, 2000);
  EXPECT_TRUE(guard.isNull());
}

TEST_F(DetailFixture, MegabyteBiographyWithHostileMarkup) {
  QString bio;
  // Each repetition carries a refused link, an image, a script and a frame, so the cost of
  // dropping them grows with the text.
  const QString chunk =
      "<p>Caring for patients <b>since 2008</b>. <a href=\"javascript:alert(1)\">x</a>"
      "<img src=\"https://tracker.example/p.png\"><script>steal()</script><iframe "
      "src=\"https://e.example\"></iframe></p>";
  while (bio.size() < 1024 * 1024) bio += chunk;
  Json d = doctorDetail("P2001");
  d["attributes"]["bio_html"] = bio.toStdString();
  SearchDetail* page = open(detailReply(d));
  EXPECT_TRUE(page->hasBio());
  QElapsedTimer timer;
  timer.start();
  // Sends the log to a sink that does nothing while the sheet opens, so that output is not part of
  // the measured time.
  clog.setSink([](const QString&) {});
  page->openBiography();
  // Restored before the assertion below, which can leave the test early and would otherwise keep
  // the silent sink for later tests.
  clog.resetSink();
  const qint64 elapsed = timer.elapsed();
  ASSERT_NE(page->biographySheet(), nullptr);
  BiographyView* view = page->biographySheet()->view();
  EXPECT_TRUE(view->toPlainText().contains("Caring for patients since 2008."));
  EXPECT_FALSE(view->toPlainText().contains("steal"));
  EXPECT_TRUE(anchorsOf(view->document()).isEmpty());
  EXPECT_TRUE(view->refusedResources().isEmpty());
  // Wall-clock time, unlike the thread time of the other speed tests, hence the wide bound.
  EXPECT_LT(elapsed, 20000);
  RecordProperty("open_ms", static_cast<int>(elapsed));
}

// A biography that Qt's text layout would take seconds or minutes over opens its sheet
// at once: past the rich view's bound it is shown as plain text.
TEST_F(DetailFixture, HostileBiographyShapesOpenTheSheetQuickly) {
  const auto repeat = [](const QString& part, int times) {
    QString out;
    // Reserves the final length once, so that building a megabyte of text does not reallocate
    // repeatedly.
    out.reserve(part.size() * times);
    for (int i = 0; i < times; ++i) out += part;
    return out;
  };
  // About `length` characters of short words.
  const auto words = [&](int length) { return repeat("Board certified. ", std::max(1, length / 17)); };
  // The phrase used for words is 17 characters long and the division rounds down, with at least
  // one phrase. So words(34) gives exactly 34 characters, while words(50) gives two phrases, again
  // 34, and words(90) gives five, 85.
  struct Shape {
    const char* name;
    QString bio;
    // Whether the bound is expected to be passed. Both outcomes must meet the same time limit.
    bool asPlainText;
    QString shows;  // some of the text the sheet shows
  };
  // Several shapes stand on either side of a bound and should be changed together: 40 cells in a
  // row stay formatted and 41 do not; tables nested 3 deep stay formatted around 49,000 characters
  // but not around 99,000, and 4 deep is too much even around 1,000. Nesting other than tables
  // weighs less: 20 quotations around 96,000 characters stay formatted.
  const Shape shapes[] = {
      {"a megabyte of \"<\"", QString(1024 * 1024, '<'), true, "<<<<"},
      {"a 20,000-cell table", "<table>" + repeat("<tr>" + repeat("<td>cell</td>", 10) + "</tr>", 2000) + "</table>",
       true, "cell cell"},
      {"20,000 list items", "<ul>" + repeat("<li>item</li>", 20000) + "</ul>", true, "item\nitem"},
      {"elements nested 40 deep", repeat("<div>", 40) + "deep" + repeat("</div>", 40), true, "deep"},
      {"a megabyte of words", "<p>" + repeat("Board certified. ", 62000) + "</p>", true, "Board certified."},
      {"a long ordinary biography", repeat("<p>Dr. Maya sees <b>adults</b> and children.</p><ul><li>MD</li></ul>", 150),
       false, "Dr. Maya sees adults and children."},
      // The text view nests a table without rows into the one before it: eight such
      // tables took 6.8 s to lay out.
      {"eight one-cell tables without rows", repeat("<table><td>" + words(8000) + "</td></table>", 8), false, "Board"},
      {"tables nested 7 deep around 96,000 characters",
       repeat("<table><tr><td>", 7) + words(96000) + repeat("</td></tr></table>", 7), true, "Board"},
      {"tables nested 3 deep around 18,000 characters",
       repeat("<table><tr><td>", 3) + words(18000) + repeat("</td></tr></table>", 3), false, "Board"},
      {"tables nested 3 deep around 99,000 characters",
       repeat("<table><tr><td>", 3) + words(99000) + repeat("</td></tr></table>", 3), true, "Board"},
      {"tables nested 3 deep around 49,000 characters",
       repeat("<table><tr><td>", 3) + words(49000) + repeat("</td></tr></table>", 3), false, "Board"},
      {"tables nested 2 deep around 66,000 characters",
       repeat("<table><tr><td>", 2) + words(66000) + repeat("</td></tr></table>", 2), false, "Board"},
      {"tables nested 4 deep", repeat("<table><tr><td>", 4) + words(1000) + repeat("</td></tr></table>", 4), true,
       "Board"},
      {"800 cells of 34 characters, 40 to a row",
       "<table>" + repeat("<tr>" + repeat("<td>" + words(34) + "</td>", 40) + "</tr>", 20) + "</table>", false,
       "Board"},
      {"a thousand cells of 51 characters, 40 to a row",
       "<table>" + repeat("<tr>" + repeat("<td>" + words(51) + "</td>", 40) + "</tr>", 25) + "</table>", true, "Board"},
      {"41 cells in one row", "<table><tr>" + repeat("<td>c</td>", 41) + "</tr></table>", true, "c"},
      {"a thousand cells of 90 characters in one row",
       "<table><tr>" + repeat("<td>" + words(90) + "</td>", 1000) + "</tr></table>", true, "Board"},
      {"40 cells of 1,000 characters in one row",
       "<table><tr>" + repeat("<td>" + words(1000) + "</td>", 40) + "</tr></table>", false, "Board"},
      {"a thousand rows of 50 characters, two tables deep",
       "<table><tr><td><table>" + repeat("<tr><td>" + words(50) + "</td></tr>", 1000) + "</table></td></tr></table>",
       true, "Board"},
      {"300 cells, three tables deep", repeat("<table><tr><td>", 3) + repeat("<td>cell</td>", 300), true, "cell"},
      {"text between rows, a thousand times", "<table>" + repeat("<tr><td>a</td></tr>" + words(90), 1000) + "</table>",
       true, "Board"},
      {"cells of a thousand rows of ten",
       "<table>" + repeat("<tr>" + repeat("<td>c</td>", 10) + "</tr>", 100) + "</table>", false, "c"},
      {"preformatted lines 100,000 characters long", "<pre>" + words(99000) + "</pre>", false, "Board"},
      {"lists nested 10 deep around 96,000 characters", repeat("<ul><li>", 10) + words(96000), false, "Board"},
      {"quotations nested 20 deep around 96,000 characters", repeat("<blockquote>", 20) + words(96000), false, "Board"},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    // A fresh page for each shape, so no biography document carries over from the one before.
    Json d = doctorDetail("P2001");
    d["attributes"]["bio_html"] = shape.bio.toStdString();
    SearchDetail* page = open(detailReply(d));
    clog.setSink([](const QString&) {});
    const double before = threadSeconds();
    page->openBiography();
    ASSERT_NE(page->biographySheet(), nullptr);
    // Qt may put off laying out a document until something needs it. Asking for the document's
    // size next forces the whole layout, so its cost falls inside the measured time.
    BiographyView* view = page->biographySheet()->view();
    (void)view->document()->documentLayout()->documentSize();
    // Runs the events that opening the sheet has posted, so work deferred to the event loop is
    // counted too.
    QCoreApplication::processEvents();
    const double cpu = threadSeconds() - before;
    clog.resetSink();
    // The sheet opens within 200 ms on an idle machine; the bound here is generous.
    EXPECT_LT(cpu, 1.0);
    // Checks the choice of form as well as the speed; otherwise showing everything as plain text
    // would pass.
    EXPECT_EQ(page->biographyDocument().asPlainText, shape.asPlainText);
    EXPECT_TRUE(view->toPlainText().contains(shape.shows));
    RecordProperty(std::string("open_cpu_ms ") + shape.name, static_cast<int>(cpu * 1000));
  }
}

TEST(BiographyHtml, PastTheRichViewsBoundTheTextIsPlain) {
  // Tiny limits let short strings cross each bound, so the results can be written out in full. The
  // limits not set here keep their defaults.
  BiographyHtmlLimits limits;
  limits.maxListItems = 3;
  limits.maxUnbrokenRun = 10;
  limits.maxPlainText = 40;
  limits.plainRunLength = 4;
  // Within the bound: formatted.
  const auto three = BiographyHtml::sanitize("<ul><li>a</li><li>b</li><li>c</li></ul>", {}, limits);
  // Three items meet a limit of three, so the bound itself is still allowed.
  EXPECT_FALSE(three.asPlainText);
  EXPECT_EQ(three.html, "<ul><li>a</li><li>b</li><li>c</li></ul>");
  // One item more: the text alone, a line each, without markup or what was dropped.
  const auto four = BiographyHtml::sanitize(
      "<ul><li>a <b>b</b></li><li>c</li><li>d</li><li>e<script>x()</script></li></ul>", {}, limits);
  EXPECT_TRUE(four.asPlainText);
  // The two forms exclude each other: a plain result leaves html empty, so a caller has to look at
  // asPlainText before choosing which one to show.
  EXPECT_TRUE(four.html.isEmpty());
  // List items start new lines but the bold element does not, and the script's content is left out
  // as it is in the formatted form.
  EXPECT_EQ(four.plainText, "a b\nc\nd\ne");
  // A run past the bound: places to wrap after every four characters, and the text
  // cut at its length bound.
  const auto run = BiographyHtml::sanitize("<p>x " + QString(11, 'y') + " &lt;&lt;</p>", {}, limits);
  EXPECT_TRUE(run.asPlainText);
  // Eleven letters exceed the run limit of ten and are split 4 + 4 + 3 by zero-width spaces, which
  // let the line wrap without showing. The references are decoded to "<<", since plain text needs
  // no escaping.
  EXPECT_EQ(run.plainText, QString("x yyyy\u200Byyyy\u200Byyy <<"));
  // The 30 letters pass the run limit, and with the 15 characters after them the text has 45, more
  // than the 40 allowed.
  const auto cut = BiographyHtml::sanitize("<p>" + QString(30, 'z') + " tail tail tail</p>", {}, limits);
  EXPECT_TRUE(cut.plainText.endsWith(QChar(0x2026)));
  // At most 40 characters of text plus the one-character ellipsis that marks the cut.
  EXPECT_LE(cut.plainText.size(), 41);
}
