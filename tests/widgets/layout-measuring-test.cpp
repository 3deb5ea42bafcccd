// The measuring base: the calculator's sections and standard calculation, and a small
// measured screen (two sections with pinned headers) at two widths and after resizes.

#include "components-fixture.h"

#include "widgets/layout-measuring.h"
#include "widgets/section-headings.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

using namespace corvane;
using namespace corvane::testing;

namespace {

// A calculator whose sections are given fixed heights (nothing on screen).
struct FixedCalculator : StandardHeightsCalculator {
  FixedCalculator() : StandardHeightsCalculator({"body.a", "body.b"}) {}
};

}  // namespace

TEST(HeightsCalculator, SectionsAreMadeOnceAndKeptForTheCalculatorsLife) {
  FixedCalculator first;
  NamedSectionHeight& a = first.section("body.a");
  EXPECT_EQ(&a, &first.section("body.a"));
  FixedCalculator second;
  EXPECT_NE(&a, &second.section("body.a"));

  // Unattached: 0, and nothing logged. A fixed height wins over what is on screen.
  LogCapture log;
  EXPECT_EQ(a.height(), 0);
  EXPECT_FALSE(a.size().has_value());
  QLabel label("some text");
  a.attach(&label);
  a.fixedHeight = 120;
  EXPECT_EQ(a.height(), 120);
  EXPECT_TRUE(log.entries.isEmpty());
}

TEST(HeightsCalculator, StandardCalculation) {
  struct Case {
    double sections, body;
    std::optional<double> previousPadding;
    std::optional<double> bottomPadding;
    double contentHeight, overflowHeight, filler;
  };
  const Case cases[] = {
      {300, 500, std::nullopt, 200, 500, 0, 200},  // shorter: the filler takes the rest
      {300, 250, 40, std::nullopt, 300, 50, 0},    // taller: no filler, the excess overflows
      {300, 300, 77, 77, 300, 0, 0},               // equal: the old padding stays, but no filler is shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    FixedCalculator calc;
    calc.bottomPadding = c.previousPadding;
    calc.section("body").fixedHeight = c.body;
    calc.section("body.a.sectionHeader").fixedHeight = 20;
    calc.section("body.a").fixedHeight = c.sections - 20 - 100;
    calc.section("body.b").fixedHeight = 100;  // body.b has no heading: it measures 0
    calc.calculateBodyHeight();
    EXPECT_EQ(calc.bodyHeight, c.body);
    EXPECT_EQ(calc.bodyDetailHeight, c.body);
    EXPECT_EQ(calc.sectionsHeight, c.sections);
    EXPECT_EQ(calc.bottomPadding, c.bottomPadding);
    EXPECT_EQ(calc.contentHeight, c.contentHeight);
    EXPECT_EQ(calc.overflowHeight, c.overflowHeight);
    EXPECT_EQ(calc.fillerHeight(), c.filler);
  }
}

namespace {

// A small measured screen: a text section that wraps with the width and a fixed-height
// section, each under a pinned heading.
class MeasuredFixture : public ComponentsFixture {
 protected:
  void build(int width, int height, int boxHeight = 150) {
    heights = std::make_shared<StandardHeightsCalculator>(QStringList{"body.text", "body.box"});
    view = new MultiItemView(heights, "body.fixtureMV");
    text = new QLabel(QString("Lorem ipsum dolor sit amet, consectetur adipiscing elit. ").repeated(14));
    text->setWordWrap(true);
    box = new QWidget;
    box->setFixedHeight(boxHeight);
    textHeader = new SectionHeader("body.text", true, true, 0, {.labelText = "Text"});
    boxHeader = new SectionHeader("body.box", true, true, 0, {.labelText = "Box"});
    view->addSection("body.text", text, textHeader);
    view->addSection("body.box", box, boxHeader);
    host = window(view, width, height);
  }

  // The measured heights agree with what Qt laid out.
  void expectMeasuredAsLaidOut() {
    EXPECT_EQ(heights->bodyHeight, view->viewport()->height());
    EXPECT_EQ(heights->section("body.text").height(), text->height());
    EXPECT_EQ(heights->section("body.box").height(), box->height());
    EXPECT_EQ(textHeader->height(), heights->section("body.text.sectionHeader").height());
    EXPECT_GT(textHeader->height(), 0);
    const double sections = text->height() + box->height() + textHeader->height() + boxHeader->height();
    EXPECT_EQ(heights->sectionsHeight, sections);
  }

  int headerTopInViewport(SectionHeader* header) const { return header->mapTo(view->viewport(), QPoint(0, 0)).y(); }

  std::shared_ptr<StandardHeightsCalculator> heights;
  MultiItemView* view = nullptr;
  QLabel* text = nullptr;
  QWidget* box = nullptr;
  SectionHeader* textHeader = nullptr;
  SectionHeader* boxHeader = nullptr;
  QWidget* host = nullptr;
};

}  // namespace

TEST_F(MeasuredFixture, ShortSectionsLeaveAFillerThatFillsTheBody) {
  build(900, 700);
  expectMeasuredAsLaidOut();
  ASSERT_TRUE(heights->bottomPadding.has_value());
  EXPECT_EQ(*heights->bottomPadding, heights->bodyHeight - heights->sectionsHeight);
  EXPECT_TRUE(view->filler()->isVisible());
  EXPECT_EQ(view->filler()->height(), std::lround(*heights->bottomPadding));
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);  // nothing to scroll
  EXPECT_EQ(heights->overflowHeight, 0);
}

TEST_F(MeasuredFixture, ANarrowerWindowIsMeasuredAgainAndOverflows) {
  build(900, 700);
  const int wideText = text->height();
  const int passes = view->measureCount();

  host->resize(200, 400);
  QCoreApplication::processEvents();
  EXPECT_GT(view->measureCount(), passes);
  EXPECT_GT(text->height(), wideText);  // wraps onto more lines
  expectMeasuredAsLaidOut();
  EXPECT_FALSE(heights->bottomPadding.has_value());
  EXPECT_FALSE(view->filler()->isVisible());
  EXPECT_EQ(heights->overflowHeight, heights->sectionsHeight - heights->bodyHeight);
  EXPECT_EQ(view->verticalScrollBar()->maximum(), heights->overflowHeight);

  // And back: the filler returns at the new height.
  host->resize(900, 750);
  QCoreApplication::processEvents();
  expectMeasuredAsLaidOut();
  EXPECT_EQ(text->height(), wideText);
  ASSERT_TRUE(heights->bottomPadding.has_value());
  EXPECT_EQ(*heights->bottomPadding, heights->bodyHeight - heights->sectionsHeight);
}

TEST_F(MeasuredFixture, HeadersPinAtTheTopWhileTheirSectionScrollsBeneath) {
  build(200, 300, 400);
  QScrollBar* bar = view->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 100);
  EXPECT_EQ(headerTopInViewport(textHeader), 0);
  EXPECT_EQ(view->pinnedHeader(), textHeader);

  // Halfway into the text: its header stays at the top, drawn above the text.
  bar->setValue(text->height() / 2);
  QCoreApplication::processEvents();
  EXPECT_EQ(headerTopInViewport(textHeader), 0);
  EXPECT_EQ(view->pinnedHeader(), textHeader);

  // Into the box: the box's header is pinned right under the text's, which stays.
  bar->setValue(bar->maximum());
  QCoreApplication::processEvents();
  EXPECT_EQ(headerTopInViewport(textHeader), 0);
  EXPECT_EQ(headerTopInViewport(boxHeader), textHeader->height());
  EXPECT_EQ(view->pinnedHeader(), boxHeader);
  EXPECT_EQ(view->pinnedHeaders(), (QList<SectionHeader*>{textHeader, boxHeader}));
  grabToPng(host, "measuring-fixture-scrolled");
}

namespace {

// Three sections of fixed height under pinned headers, in a view 400 high: A (300),
// B (200) and C (600). Header i's place in the column: A at 0, B at h + 300, C at
// 2h + 500 (h: one header's measured height).
class StackedHeadersFixture : public ComponentsFixture {
 protected:
  void SetUp() override {
    ComponentsFixture::SetUp();
    heights = std::make_shared<StandardHeightsCalculator>(QStringList{"body.a", "body.b", "body.c"});
    view = new MultiItemView(heights, "body.stackMV");
    for (auto [name, height] : {std::pair{"a", 300}, {"b", 200}, {"c", 600}}) {
      auto* body = new QWidget;
      body->setFixedHeight(height);
      auto* header = new SectionHeader(QString("body.%1").arg(name), true, true, 0, {.labelText = name});
      view->addSection(QString("body.%1").arg(name), body, header);
      headers << header;
    }
    host = window(view, 300, 400);
  }
  std::shared_ptr<StandardHeightsCalculator> heights;
  MultiItemView* view = nullptr;
  QList<SectionHeader*> headers;
  QWidget* host = nullptr;
};

}  // namespace

TEST_F(StackedHeadersFixture, PinnedHeadersStackUnderOneAnotherAsTheirSectionsPass) {
  const int h = headers[0]->height();
  ASSERT_GT(h, 0);
  for (SectionHeader* header : headers) ASSERT_EQ(header->height(), h);
  QScrollBar* bar = view->verticalScrollBar();
  ASSERT_EQ(bar->maximum(), 3 * h + 1100 - view->viewport()->height());

  // A scroll offset (px + hs * h) against each header's top in the view (px + hs * h)
  // and the headers pinned.
  struct At {
    int px, hs;
  };
  struct Case {
    const char* what;
    At scroll;
    At a, b, c;
    QList<int> pinned;
  };
  const Case cases[] = {
      {"at the top: A pinned at its own place", {0, 0}, {0, 0}, {300, 1}, {500, 2}, {0}},
      {"into A: B still on its way up", {150, 0}, {0, 0}, {150, 1}, {350, 2}, {0}},
      {"B reaches A's bottom", {300, 0}, {0, 0}, {0, 1}, {200, 2}, {0, 1}},
      {"into B: B stays under A", {400, 0}, {0, 0}, {0, 1}, {100, 2}, {0, 1}},
      {"C reaches B's bottom", {500, 0}, {0, 0}, {0, 1}, {0, 2}, {0, 1, 2}},
      {"into C: all three stacked", {700, 0}, {0, 0}, {0, 1}, {0, 2}, {0, 1, 2}},
      {"one short of C's stop", {499, 0}, {0, 0}, {0, 1}, {1, 2}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bar->setValue(c.scroll.px + c.scroll.hs * h);
    QCoreApplication::processEvents();
    const auto top = [&](SectionHeader* header) { return header->mapTo(view->viewport(), QPoint(0, 0)).y(); };
    EXPECT_EQ(top(headers[0]), c.a.px + c.a.hs * h);
    EXPECT_EQ(top(headers[1]), c.b.px + c.b.hs * h);
    EXPECT_EQ(top(headers[2]), c.c.px + c.c.hs * h);
    QList<SectionHeader*> pinned;
    for (int i : c.pinned) pinned << headers[i];
    EXPECT_EQ(view->pinnedHeaders(), pinned);
    EXPECT_EQ(view->pinnedHeader(), pinned.last());
    EXPECT_EQ(view->pinnedHeight(bar->value()), pinned.size() * h);
  }

  // The heights and the filler are the measured ones: the stack draws over the
  // sections, it takes no room of its own.
  EXPECT_EQ(heights->sectionsHeight, 3 * h + 1100);
  EXPECT_FALSE(view->filler()->isVisible());
  for (SectionHeader* header : headers)
    EXPECT_EQ(header->height(), heights->section(header->debugLabel + ".sectionHeader").height());
  grabToPng(host, "measuring-stacked-headers");
}

TEST_F(StackedHeadersFixture, AControlScrolledUnderThePinnedHeadersIsBroughtOutBelowThem) {
  // A button at the top of C, and one low in B.
  const int h = headers[0]->height();
  auto* inC = new QPushButton("in C", view->findChild<QWidget*>("body.stackMV.sections"));
  inC->move(0, 3 * h + 500 + 10);
  inC->show();
  QScrollBar* bar = view->verticalScrollBar();
  bar->setValue(bar->maximum());
  QCoreApplication::processEvents();
  ASSERT_LT(inC->mapTo(view->viewport(), QPoint(0, 0)).y(), view->pinnedHeight(bar->value()));
  view->ensureVisibleBelowHeaders(inC);
  EXPECT_EQ(inC->mapTo(view->viewport(), QPoint(0, 0)).y(), view->pinnedHeight(bar->value()));
  // Already clear of the stack: nothing moves.
  const int scrolled = bar->value();
  view->ensureVisibleBelowHeaders(inC);
  EXPECT_EQ(bar->value(), scrolled);
}

TEST_F(MeasuredFixture, ASectionWhoseContentChangesIsMeasuredAgain) {
  build(900, 700);
  const int passes = view->measureCount();
  text->setText("Short.");
  ASSERT_TRUE(waitUntil([&] { return view->measureCount() > passes; }));
  QCoreApplication::processEvents();
  expectMeasuredAsLaidOut();
  EXPECT_EQ(*heights->bottomPadding, heights->bodyHeight - heights->sectionsHeight);
}

TEST_F(ComponentsFixture, HiddenSectionsTakeNoRoomAndHeadersNeverGetHeightZero) {
  auto heights = std::make_shared<StandardHeightsCalculator>(QStringList{"body.shown", "body.hidden"});
  auto* view = new MultiItemView(heights, "body.MV");
  auto* shown = new QLabel("shown");
  auto* hidden = new QLabel("hidden");
  auto* header = new SectionHeader("body.shown", true, true, 0, {.labelText = "Shown"});
  LogCapture log;
  auto* hiddenHeader = new SectionHeader("body.hidden", false, true, 40, {.labelText = "Hidden"});
  view->addSection("body.shown", shown, header);
  view->addSection("body.hidden", hidden, hiddenHeader, /*hasData=*/false);
  window(view, 400, 400);
  EXPECT_FALSE(hiddenHeader->isVisible());
  EXPECT_FALSE(hidden->isVisible());
  EXPECT_EQ(heights->section("body.hidden").height(), 0);
  EXPECT_EQ(heights->section("body.hidden.sectionHeader").height(), 0);
  EXPECT_TRUE(log.entries.isEmpty());

  // A header asked to be 0 high keeps one line of its heading.
  header->setExtent(0);
  EXPECT_GE(header->height(), QFontMetrics(header->heading()->font()).height() - 2);
  EXPECT_GT(header->height(), 0);
}
