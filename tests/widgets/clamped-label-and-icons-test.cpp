// The clamped label's lines (wrapping, line breaks, the cut), the header row inside a
// section header, and the shared icon pictures: the same request shares one picture,
// the pictures kept stay within their budget, and a long list of cards adds none.

#include "components-fixture.h"

#include "widgets/cards.h"
#include "widgets/clamped-label.h"
#include "widgets/header-widget.h"
#include "widgets/icons.h"
#include "widgets/section-headings.h"

#include <QFontMetrics>
#include <QImage>

using namespace corvane;
using namespace corvane::testing;

namespace {

const QString kEllipsis = QString(QChar(0x2026));

}  // namespace

TEST_F(ComponentsFixture, ClampedLabelCountsLineBreaksAsLines) {
  const struct Case {
    QString text;
    int maxLines;
    QStringList lines;
  } cases[] = {
      {"one\ntwo", 3, {"one", "two"}},
      {"one\r\ntwo", 3, {"one", "two"}},
      {"one\ntwo\nthree", 3, {"one", "two", "three"}},
      // Clamped at a break: the last line shown ends with the cut mark, as text follows.
      {"one\ntwo\nthree", 2, {"one", "two" + kEllipsis}},
      {"one\ntwo", 1, {"one" + kEllipsis}},
      {"plain words", 2, {"plain words"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    ClampedLabel label(c.text, c.maxLines);
    EXPECT_EQ(label.shownLines(400), c.lines);
    const int lineHeight = QFontMetrics(label.font()).lineSpacing();
    EXPECT_EQ(label.heightForWidth(400), c.lines.size() * lineHeight);
  }
  // The natural width is the widest line's, not the whole text's on one line.
  ClampedLabel twoLines("short\nrather longer line", 3);
  const QFontMetrics metrics(twoLines.font());
  EXPECT_LT(twoLines.sizeHint().width(), metrics.horizontalAdvance("short rather longer line"));
  EXPECT_GE(twoLines.sizeHint().width(), metrics.horizontalAdvance("rather longer line"));
}

TEST_F(ComponentsFixture, ClampedLabelWrapsCutsAndCapsItsNaturalWidth) {
  const QString text = "Annual physicals, immunizations, lab draws, imaging and walk-in care for the whole family";
  ClampedLabel label(text, 2);
  const QStringList lines = label.shownLines(160);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].endsWith(kEllipsis));
  EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(lines[1]), 160);
  EXPECT_EQ(label.accessibleName(), text);
  EXPECT_EQ(label.sizeHint().width(), 300);
  label.setWidthHintCap(320);
  EXPECT_EQ(label.sizeHint().width(), 320);
}

// The lines are kept per width; a new font lays them out again.
TEST_F(ComponentsFixture, ClampedLabelLaysOutAgainAfterAFontChange) {
  const QString text = "Annual physicals, immunizations, lab draws, imaging and walk-in care";
  ClampedLabel label(text, 5);
  QFont small = label.font();
  small.setPixelSize(10);
  label.setFont(small);
  const QStringList before = label.shownLines(200);
  EXPECT_EQ(label.shownLines(200), before);
  QFont large = small;
  large.setPixelSize(24);
  label.setFont(large);
  const QStringList after = label.shownLines(200);
  EXPECT_GT(after.size(), before.size());
  EXPECT_EQ(label.heightForWidth(200), after.size() * QFontMetrics(large).lineSpacing());
}

TEST_F(ComponentsFixture, HeaderWidgetInASectionHeaderShowsItsLabel) {
  const QString text = "Choose a department for your visit";
  auto* header =
      new SectionHeader("step.sectionHeader", true, true, 30,
                        {.child = new HeaderWidget(text, new QWidget, QMarginsF(6, 0, 8, 0)), .labelText = text});
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->addWidget(header);
  column->addStretch(1);
  QWidget* host = window(holder, 600, 200);
  auto* label = header->findChild<QLabel*>("HeaderWidget.label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), text);
  EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(text));

  // Narrower than the label: cut with "…", not emptied.
  host->resize(180, 200);
  QCoreApplication::processEvents();
  EXPECT_TRUE(label->text().endsWith(kEllipsis)) << label->text().toStdString();
  EXPECT_GT(label->text().size(), 1);
}

TEST_F(ComponentsFixture, IconPicturesAreSharedAndLookAsTheIconsDo) {
  const QColor blue(0x1E, 0x88, 0xE5);
  const QPixmap first = Icons::pixmap("location_on", 20, blue, 1.0);
  const QPixmap again = Icons::pixmap("location_on", 20, blue, 1.0);
  EXPECT_EQ(first.cacheKey(), again.cacheKey());
  EXPECT_EQ(first.size(), QSize(20, 20));
  // The same glyph as the button icons draw it.
  EXPECT_EQ(first.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            Icons::icon("location_on", 20, blue)
                .pixmap(QSize(20, 20), 1.0)
                .toImage()
                .convertToFormat(QImage::Format_ARGB32_Premultiplied));
  // Each device pixel ratio has its own picture.
  const QPixmap sharp = Icons::pixmap("location_on", 20, blue, 2.0);
  EXPECT_EQ(sharp.size(), QSize(40, 40));
  EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
  EXPECT_NE(sharp.cacheKey(), first.cacheKey());

  // Labels of one icon share its picture.
  const int kept = Icons::pixmapCacheCount();
  std::vector<std::unique_ptr<QLabel>> labels;
  for (int i = 0; i < 300; ++i) labels.emplace_back(Icons::label("location_on", 20, blue));
  EXPECT_EQ(Icons::pixmapCacheCount(), kept);
  for (const auto& label : labels) EXPECT_EQ(label->pixmap().cacheKey(), first.cacheKey());
}

TEST_F(ComponentsFixture, IconPicturesKeptStayWithinTheirBudget) {
  // Far more kinds than the budget holds: sizes, colours and ratios of a long list.
  for (int size = 12; size <= 72; size += 4) {
    for (int shade = 0; shade < 40; ++shade) {
      for (qreal dpr : {1.0, 1.5, 2.0}) {
        Icons::pixmap("star", size, QColor(shade * 6, 100, 200), dpr);
        ASSERT_LE(Icons::pixmapCacheUsed(), Icons::pixmapCacheLimit());
      }
    }
  }
  EXPECT_GT(Icons::pixmapCacheUsed(), Icons::pixmapCacheLimit() / 2);  // the budget is used, not overrun
  // A picture still comes back right after it was pushed out.
  EXPECT_EQ(Icons::pixmap("star", 12, QColor(0, 100, 200), 1.0).size(), QSize(12, 12));
}
