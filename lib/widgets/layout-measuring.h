#pragma once

// Layout measuring: screens whose scrolling body is a list of named sections with
// pinned headers size the body, the headers and a filler below the last section
// from heights measured on screen, and measure again after every resize.
//
// What it holds:
//   - BodyHeightsCalculatorBase: the screen's named sections (NamedSectionHeight) and
//     the heights it works out from them; one subclass per measured screen.
//   - MultiItemView: the scrolling body. Its sections are measured at the view's
//     width with Qt's layout engine (height for width, size hints), the calculator
//     works out the body's heights, each section header is pinned at its measured
//     height once its place has scrolled up to the headers pinned before it (pinned
//     headers stack under one another, in section order, and stay while the sections
//     after them scroll beneath), and a filler fills the space that shorter sections
//     leave. It measures again whenever its size or a section's natural height changes.
//
// A screen builds its frame, makes a MultiItemView with its calculator, adds its
// sections (each with an optional SectionHeader) and lets the view do the rest:
//
//   auto heights = std::make_shared<StandardHeightsCalculator>(QStringList{"body.list"});
//   auto* view = new MultiItemView(heights, "body.listMV");
//   view->addSection("body.list", listWidget, new SectionHeader("body.list", true, true, 0, {.labelText = "List"}));

#include "widgets/section-headings.h"
#include "widgets/view-layout.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace corvane {

// The height the layout engine gives `widget` at `width` when nothing stretches it:
// its height for that width, else its size hint, within its minimum and maximum; 0
// for a widget that is hidden.
int naturalHeight(const QWidget* widget, int width);
// The same for a widget that is hidden now: the height it takes once it is shown.
int naturalHeightWhenShown(const QWidget* widget, int width);

// One named section of a screen.
class NamedSectionHeight {
 public:
  // How the section's widget is measured.
  enum class Measure {
    natural,  // what its content needs at the width it is laid out at (content sections)
    laidOut,  // the height it was given (the frame: body, app bar, safe area, filler)
  };

  explicit NamedSectionHeight(QString name) : name(std::move(name)) {}

  const QString name;
  // A height set by the calculator: the section's height, and nothing is measured.
  std::optional<double> fixedHeight;

  // Makes `widget` the section's widget (the one the section stands for). A screen
  // attaches its widgets at every build; a widget that is deleted is let go.
  void attach(QWidget* widget, Measure measure = Measure::natural);
  QWidget* widget() const { return widget_; }
  bool isMounted() const { return !widget_.isNull(); }

  // fixedHeight when set; else the widget's height as measured; 0 when no widget is
  // attached. A widget that cannot be measured is logged (name + " ----- Error
  // getting height -----") and gives 0.
  double height() const;
  // The widget's size (its width and measured height), or none without a widget.
  std::optional<QSizeF> size() const;

 private:
  QPointer<QWidget> widget_;
  Measure measure_ = Measure::natural;
};

// The base of the measured screens' calculators. A section exists from the first
// request for its name, whether a screen attaches a widget to it or the calculation
// reads its height; both sides use the same names, and a name that only the
// calculation asks for measures 0.
class BodyHeightsCalculatorBase {
 public:
  virtual ~BodyHeightsCalculatorBase() = default;

  // The section stored under `name`, made on first request. The same name gives the
  // same section for the calculator's life.
  NamedSectionHeight& section(const QString& name);
  // The sections in the order they were first asked for.
  QStringList sectionNames() const { return order_; }

  double safeAreaHeight = 0;            // "safeArea"
  double appBarHeight = 0;              // "appBar"
  double bodyWithPaddingHeight = 0;     // "body.padding" (where a screen's own calculation uses it)
  double bodyHeight = 0;                // "body"
  double bodyDetailHeight = 0;          // the height available to the scrolling sections
  double fixedHeadingHeight = 0;        // a fixed heading above the scrolling sections
  std::optional<double> bottomPadding;  // the filler's height when the sections are shorter
  double contentHeight = 0;             // the sections' height, at least the available height
  double overflowHeight = 0;            // how far the sections reach beyond the available height
  double sectionsHeight = 0;            // the sections' own total, as last calculated

  // Reads the heights of the screen's sections and sets the fields above. Failures
  // are logged ("Error calculating body height: " + error) and thrown again.
  virtual void calculateBodyHeight() = 0;

  // The filler below the last section: bottomPadding while the sections are shorter
  // than the available height, else nothing (so a stale value never adds space).
  virtual double fillerHeight() const;

 protected:
  // The standard calculation over the content sections in screen order (each
  // section's heading, name + ".sectionHeader", and its body, name):
  // safeAreaHeight, appBarHeight, bodyHeight = bodyDetailHeight = "body"; content =
  // the sum; shorter than the body: bottomPadding = the rest, contentHeight = the
  // body, no overflow; taller: no bottomPadding, overflowHeight = the excess; equal:
  // bottomPadding stays, no overflow.
  void standardBodyHeight(const QStringList& contentSections);

 private:
  std::map<QString, std::unique_ptr<NamedSectionHeight>> sections_;
  QStringList order_;
};

// A calculator of the standard form over a fixed list of content sections (each a
// heading and a body).
class StandardHeightsCalculator : public BodyHeightsCalculatorBase {
 public:
  explicit StandardHeightsCalculator(QStringList contentSections = {}) : contentSections(std::move(contentSections)) {}
  const QStringList contentSections;
  void calculateBodyHeight() override { standardBodyHeight(contentSections); }
};

// The scrolling body of a measured screen (see the top of this file). It carries the
// calculator's sections "body" (its visible height) and "body.padding" (the filler);
// each added section carries its name (the body widget) and its name +
// ".sectionHeader" (the header's heading).
class MultiItemView : public QScrollArea {
  Q_OBJECT
 public:
  // The body of a screen with the scroll arrangement `scrollType`.
  MultiItemView(std::shared_ptr<BodyHeightsCalculatorBase> heights, QString debugLabel,
                MultiViewScrollType scrollType = MultiViewScrollType::scrollBodySlivers, QWidget* parent = nullptr);
  ~MultiItemView() override;

  const QString debugLabel;
  // The view type that follows from the screen's scroll arrangement (sliverList): the
  // one the lists among its sections are built with.
  const MultiItemViewType viewType;
  BodyHeightsCalculatorBase& heights() const { return *heights_; }

  // Adds a section below the others: `body` with an optional pinned `header`. A
  // section without data or not shown takes no room and has no header.
  void addSection(const QString& name, QWidget* body, SectionHeader* header = nullptr, bool hasData = true,
                  bool showSection = true);

  // Measures the sections at the view's width, runs the calculation and lays the
  // sections, headers and filler out (the view does this itself after every resize).
  void remeasure();
  // How many measuring passes have run.
  int measureCount() const { return measureCount_; }
  // The filler below the last section.
  QWidget* filler() const { return filler_; }
  // The headers pinned now, top to bottom: each sits right below the one before it.
  QList<SectionHeader*> pinnedHeaders() const;
  // The lowest pinned header (the one whose section scrolls beneath the stack now), if any.
  SectionHeader* pinnedHeader() const;
  // How far the pinned headers reach down into the view when it is scrolled to `scroll`.
  int pinnedHeight(int scroll) const;
  // Scrolls the least that shows `widget` (a widget inside the sections) whole below the
  // pinned headers, or at least its top when it is taller than the room there.
  void ensureVisibleBelowHeaders(QWidget* widget);

 signals:
  // A measuring pass has finished and the new heights are laid out.
  void measured();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Tab and Shift+Tab scroll the newly focused control into view below the pinned headers.
  bool focusNextPrevChild(bool next) override;

 private:
  struct Section {
    QString name;
    QPointer<QWidget> body;
    QPointer<SectionHeader> header;
    QPointer<QWidget> placeholder;  // holds the header's room in the column
  };
  void measureOnce();
  // Where each shown header goes when the view is scrolled to `scroll`, in section order.
  struct Placement {
    SectionHeader* header;
    int y;        // in the sections' coordinates
    bool pinned;  // held below the stack rather than at its own place
  };
  QList<Placement> placements(int scroll) const;
  void placeHeaders();
  void scheduleRemeasure();
  QList<int> naturalHeights() const;

  std::shared_ptr<BodyHeightsCalculatorBase> heights_;
  // Made in the constructor's body; the view filters its scroll bars' events before
  // then (theming them sends some), and the filter compares with these.
  QWidget* content_ = nullptr;
  QWidget* filler_ = nullptr;
  QList<Section> sections_;
  QList<int> lastNatural_;
  int lastWidth_ = -1;
  int lastHeight_ = -1;
  int measureCount_ = 0;
  bool measuring_ = false;
  bool again_ = false;
  bool scheduled_ = false;
  bool destroying_ = false;
};

}  // namespace corvane
