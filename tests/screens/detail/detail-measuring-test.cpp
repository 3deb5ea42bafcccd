// The detail page's measured heights: the fixed heading, the height left to the
// sections, the pinned headers, at two widths and after a resize.

#include "detail-fixture.h"

#include "widgets/section-headings.h"

#include <cmath>

using namespace corvane;
using namespace corvane::testing;

namespace {

double heightOf(SearchDetail* page, const QString& section) { return page->bodyHeights().section(section).height(); }

QWidget* widgetOf(SearchDetail* page, const QString& section) { return page->bodyHeights().section(section).widget(); }

// What the heights must be for the page as it is laid out now.
void expectConsistentHeights(SearchDetail* page, bool withChips) {
  const SearchDetailHeightsCalculator& heights = page->bodyHeights();
  double heading = heightOf(page, "nameHeading") + heightOf(page, "body.headingInfo");
  if (withChips) heading += heightOf(page, "body.location.chips");
  EXPECT_DOUBLE_EQ(heights.fixedHeadingHeight, heading);
  EXPECT_GT(heights.fixedHeadingHeight, 180);  // at least the picture
  EXPECT_DOUBLE_EQ(heights.bodyHeight, widgetOf(page, "body")->height());
  EXPECT_DOUBLE_EQ(heights.bodyWithPaddingHeight, widgetOf(page, "body.padding")->height());
  EXPECT_DOUBLE_EQ(heights.appBarHeight, 66);
  EXPECT_DOUBLE_EQ(heights.bodyDetailHeight, heights.bodyHeight - heights.fixedHeadingHeight -
                                                 (heights.bodyWithPaddingHeight - heights.bodyHeight));
  EXPECT_FALSE(heights.bottomPadding.has_value());
  // The scroll area takes the rest of the content box under the heading.
  EXPECT_NEAR(page->body()->height(), heights.bodyHeight - heights.fixedHeadingHeight, 1);
  // The heading parts are laid out at the heights measured for them.
  EXPECT_EQ(widgetOf(page, "nameHeading")->height(), std::lround(heightOf(page, "nameHeading")));
  EXPECT_EQ(widgetOf(page, "body.headingInfo")->height(), std::lround(heightOf(page, "body.headingInfo")));
  // Every shown header is as high as the address heading.
  const double headingHeight = heightOf(page, "body.headingInfo.primaryLocationName");
  EXPECT_GT(headingHeight, 0);
  for (SectionHeader* header : page->body()->findChildren<SectionHeader*>()) {
    if (!header->isVisibleTo(page->body()->widget())) continue;
    EXPECT_NEAR(header->height(), std::max<double>(headingHeight, header->extent()), 1);
    EXPECT_NEAR(header->extent(), headingHeight, 1) << header->debugLabel.toStdString();
  }
  // Every section body is laid out at its natural height.
  for (const QString& name :
       SearchDetailHeightsCalculator::doctorSections() + SearchDetailHeightsCalculator::locationSections()) {
    QWidget* body = widgetOf(page, name);
    if (!body || !body->isVisibleTo(page)) continue;
    EXPECT_EQ(body->height(), std::lround(heightOf(page, name))) << name.toStdString();
  }
}

}  // namespace

TEST_F(DetailFixture, DoctorHeightsAtTwoWidthsAndAfterAResize) {
  resize(800, 700);
  SearchDetail* page = open(detailReply(doctorDetail("P2002")));
  EXPECT_FALSE(page->offstage());
  EXPECT_EQ(page->calculatedHeightsVerticalSize(), 700);
  expectConsistentHeights(page, false);
  const double narrowDetail = page->bodyHeights().bodyDetailHeight;
  const int measuredBefore = page->body()->measureCount();

  resize(1400, 900);
  waitUntil([&] { return page->calculatedHeightsVerticalSize() == 900; });
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_GT(page->body()->measureCount(), measuredBefore);
  expectConsistentHeights(page, false);
  // 200 more rows of window, and a heading that needs no more room when wider.
  EXPECT_GE(page->bodyHeights().bodyDetailHeight, narrowDetail + 200);

  resize(800, 700);
  waitUntil([&] { return page->calculatedHeightsVerticalSize() == 700; });
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  expectConsistentHeights(page, false);
  EXPECT_NEAR(page->bodyHeights().bodyDetailHeight, narrowDetail, 1);
}

TEST_F(DetailFixture, LocationHeadingIncludesItsChipRow) {
  for (int width : {800, 1400}) {
    SCOPED_TRACE(width);
    resize(width, 800);
    SearchDetail* page = open(detailReply(locationDetail("L1001")));
    ASSERT_TRUE(page->location().hasChips());
    EXPECT_GT(heightOf(page, "body.location.chips"), 0);
    expectConsistentHeights(page, true);
    navigator->pop();
  }
}

TEST_F(DetailFixture, HeadersArePinnedWhileTheirSectionScrolls) {
  resize(1000, 700);
  Json d = doctorDetail("P2002");
  for (int i = 0; i < 30; ++i) d["insurances"].push_back("Plan " + std::to_string(i));
  SearchDetail* page = open(detailReply(d));
  MultiItemView* body = page->body();
  QScrollBar* scroll = body->verticalScrollBar();
  ASSERT_GT(scroll->maximum(), 0);
  QWidget* insurances = widgetOf(page, "body.doctor.insurances");
  ASSERT_NE(insurances, nullptr);
  // Into the middle of the insurances: their header is pinned under the headers of
  // the sections above, stacked from the top of the view.
  scroll->setValue(insurances->y() + insurances->height() / 2 - 20);
  QCoreApplication::processEvents();
  SectionHeader* pinned = body->pinnedHeader();
  ASSERT_NE(pinned, nullptr);
  EXPECT_EQ(pinned->debugLabel, "body.doctor.insurances.sectionHeader");
  const QList<SectionHeader*> stack = body->pinnedHeaders();
  ASSERT_GE(stack.size(), 2);
  int bottom = scroll->value();
  for (SectionHeader* header : stack) {
    EXPECT_EQ(header->y(), bottom) << header->debugLabel.toStdString();
    bottom += header->height();
  }
  EXPECT_EQ(bottom - scroll->value(), body->pinnedHeight(scroll->value()));
}

TEST_F(DetailFixture, HeadersKeepTheirOwnHeightWithoutAnAddressHeading) {
  Json d = doctorDetail("P2001");
  d["locations"] = Json::array();
  SearchDetail* page = open(detailReply(d));
  EXPECT_EQ(heightOf(page, "body.headingInfo.primaryLocationName"), 0);
  int shown = 0;
  for (SectionHeader* header : page->body()->findChildren<SectionHeader*>()) {
    if (!header->isVisibleTo(page->body()->widget())) continue;
    ++shown;
    EXPECT_GE(header->height(), 14) << header->debugLabel.toStdString();
  }
  EXPECT_GT(shown, 0);
}

TEST_F(DetailFixture, InspectorEditRebuildsAtTheNewRecord) {
  SearchDetail* page = open(detailReply(doctorDetail("P2001")));
  page->setResponseFromJson(detailReply(locationDetail("L1002")));
  settle(page);
  EXPECT_TRUE(page->isLocation());
  EXPECT_EQ(page->name(), "Tallowmere Urgent Care - Downtown Long Beach");
  EXPECT_EQ(page->body()->objectName(), "body.location");
  expectConsistentHeights(page, page->location().hasChips());
}
