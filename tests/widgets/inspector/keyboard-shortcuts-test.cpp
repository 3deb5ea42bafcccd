// The shortcut wrapper: which keys open the inspector, from where, and what the
// inspector hands back to the screen.

#include "inspector-support.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Qt's name of the Command key: "Control" on macOS, the Super key ("Meta") elsewhere.
#ifdef Q_OS_MACOS
constexpr Qt::KeyboardModifier kCommand = Qt::ControlModifier;
constexpr Qt::KeyboardModifier kControl = Qt::MetaModifier;
#else
constexpr Qt::KeyboardModifier kCommand = Qt::MetaModifier;
constexpr Qt::KeyboardModifier kControl = Qt::ControlModifier;
#endif

// A screen page: a wrapper around a text field, and a text field outside the wrapper.
struct ScreenPage {
  QWidget* page;
  KeyboardShortcuts* wrapper;
  QLineEdit* inside;
  QLineEdit* outside;
};

ScreenPage makeScreen(KeyboardShortcuts::DataGetter getter, KeyboardShortcuts::Options options = {},
                      const QString& title = "Screen Data") {
  ScreenPage s;
  s.page = new QWidget;
  auto* layout = new QVBoxLayout(s.page);
  auto* content = new QWidget;
  auto* contentLayout = new QVBoxLayout(content);
  s.inside = new QLineEdit;
  s.inside->setObjectName("inside");
  contentLayout->addWidget(s.inside);
  s.wrapper = new KeyboardShortcuts(content, title, std::move(getter), std::move(options));
  layout->addWidget(s.wrapper);
  s.outside = new QLineEdit;
  s.outside->setObjectName("outside");
  layout->addWidget(s.outside);
  return s;
}

Json sampleData() { return Json::parse(R"({"name": "Dr. Ada", "count": 3})"); }

}  // namespace

class KeyboardShortcutsTest : public InspectorFixture {
 protected:
  // A key pressed and released on the window, delivered as the platform delivers it:
  // to whatever has the focus at each step.
  void pressOnWindow(Qt::Key key, Qt::KeyboardModifiers modifiers, bool repeat = false) {
    QWindow* handle = window->windowHandle();
    QTest::simulateEvent(handle, true, key, modifiers, key == Qt::Key_T ? "t" : "", repeat, -1);
    QTest::simulateEvent(handle, false, key, modifiers, key == Qt::Key_T ? "t" : "", repeat, -1);
  }
};

TEST_F(KeyboardShortcutsTest, KeyTable) {
  struct Case {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    int key;
    const char* logLine;  // none: nothing opens
  };
  const Case cases[] = {
      {"command", kCommand, Qt::Key_T, "meta T key pressed"},
      {"alt", Qt::AltModifier, Qt::Key_T, "alt T key pressed"},
      {"control", kControl, Qt::Key_T, "control T key pressed"},
      {"control with the keypad flag (num lock)", kControl | Qt::KeypadModifier, Qt::Key_T, "control T key pressed"},
      {"shift and command", kCommand | Qt::ShiftModifier, Qt::Key_T, nullptr},
      {"control and alt", kControl | Qt::AltModifier, Qt::Key_T, nullptr},
      {"shift alone", Qt::ShiftModifier, Qt::Key_T, nullptr},
      {"no modifier", Qt::NoModifier, Qt::Key_T, nullptr},
      {"control and another key", kControl, Qt::Key_R, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshWindow();
    ScreenPage screen = makeScreen([] { return std::optional<Json>(sampleData()); });
    pushPage(screen.page);
    showWindow();
    screen.inside->setFocus();
    ASSERT_TRUE(waitUntil([&] { return screen.inside->hasFocus(); }));
    LogCapture log;
    pressOnWindow(static_cast<Qt::Key>(c.key), c.modifiers);
    if (c.logLine) {
      ASSERT_EQ(navigator->depth(), 2);
      EXPECT_EQ(navigator->topName(), "JSONViewer");
      JsonViewer* viewer = topViewer();
      ASSERT_NE(viewer, nullptr);
      EXPECT_EQ(viewer->windowTitle, "Screen Data");
      EXPECT_EQ(viewer->jsonData(), sampleData());
      EXPECT_EQ(viewer->currentMode(), JsonViewEditMode::view);
      EXPECT_TRUE(log.logged(c.logLine));
      EXPECT_EQ(screen.inside->text(), "");
    } else {
      EXPECT_EQ(navigator->depth(), 1);
      EXPECT_FALSE(log.logged("T key pressed"));
    }
  }
}

TEST_F(KeyboardShortcutsTest, HeldKeyOpensOnePage) {
  ScreenPage screen = makeScreen([] { return std::optional<Json>(sampleData()); });
  pushPage(screen.page);
  showWindow();
  screen.inside->setFocus();
  ASSERT_TRUE(waitUntil([&] { return screen.inside->hasFocus(); }));
  // Repeats alone, straight to the field inside the wrapper, open nothing.
  for (int i = 0; i < 3; ++i) QTest::simulateEvent(screen.inside, true, Qt::Key_T, kControl, "t", true, -1);
  EXPECT_EQ(navigator->depth(), 1);
  // The first press, then the repeats of the held key, as the window delivers them.
  for (int i = 0; i < 6; ++i) pressOnWindow(Qt::Key_T, kControl, /*repeat=*/i > 0);
  EXPECT_EQ(navigator->depth(), 2);
  // Nothing was typed into the field.
  EXPECT_EQ(screen.inside->text(), "");
}

TEST_F(KeyboardShortcutsTest, FocusOutsideTheWrapperOpensNothing) {
  ScreenPage screen = makeScreen([] { return std::optional<Json>(sampleData()); });
  pushPage(screen.page);
  showWindow();
  screen.outside->setFocus();
  ASSERT_TRUE(waitUntil([&] { return screen.outside->hasFocus(); }));
  pressOnWindow(Qt::Key_T, kControl);
  EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(KeyboardShortcutsTest, NestedWrappersOpenOnePageFromTheInnermost) {
  ScreenPage inner = makeScreen([] { return std::optional<Json>(Json{{"list", true}}); }, {}, "Inner");
  auto* outer = new KeyboardShortcuts(inner.page, "Outer", [] { return std::optional<Json>(Json{{"tab", true}}); });
  pushPage(outer);
  showWindow();
  inner.inside->setFocus();
  ASSERT_TRUE(waitUntil([&] { return inner.inside->hasFocus(); }));
  pressOnWindow(Qt::Key_T, Qt::AltModifier);
  ASSERT_EQ(navigator->depth(), 2);
  EXPECT_EQ(topViewer()->windowTitle, "Inner");

  // With the focus in the outer wrapper only, the outer one answers.
  navigator->pop();
  inner.outside->setFocus();
  ASSERT_TRUE(waitUntil([&] { return inner.outside->hasFocus(); }));
  pressOnWindow(Qt::Key_T, Qt::AltModifier);
  ASSERT_EQ(navigator->depth(), 2);
  EXPECT_EQ(topViewer()->windowTitle, "Outer");
}

TEST_F(KeyboardShortcutsTest, AutofocusMakesTheKeysWorkAtOnce) {
  for (bool autofocus : {true, false}) {
    SCOPED_TRACE(autofocus ? "autofocus" : "no autofocus");
    freshWindow();
    ScreenPage screen = makeScreen([] { return std::optional<Json>(sampleData()); }, {.autofocus = autofocus});
    pushPage(screen.page);
    showWindow();
    QTest::qWait(20);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus == screen.wrapper, autofocus);
    pressOnWindow(Qt::Key_T, kCommand);
    EXPECT_EQ(navigator->depth(), autofocus ? 2 : 1);
  }
}

TEST_F(KeyboardShortcutsTest, GetterWithoutDataOpensAnEmptyObject) {
  int calls = 0;
  ScreenPage screen = makeScreen([&] {
    ++calls;
    return std::optional<Json>();
  });
  pushPage(screen.page);
  screen.wrapper->showDebugJSON(screen.wrapper);
  ASSERT_NE(topViewer(), nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(topViewer()->jsonData(), Json::object());
  EXPECT_EQ(topViewer()->jsonText(), "{}");
  ASSERT_NE(topViewer()->tree(), nullptr);
  EXPECT_EQ(rowText(topViewer()->tree(), 0), "{}");
}

TEST_F(KeyboardShortcutsTest, RefreshActionOnlyWithARefreshHook) {
  ScreenPage without = makeScreen([] { return std::optional<Json>(sampleData()); });
  pushPage(without.page);
  without.wrapper->showDebugJSON(without.wrapper);
  EXPECT_EQ(find(topViewer(), "JsonViewer.refresh"), nullptr);
  EXPECT_NE(find(topViewer(), "JsonViewer.copy"), nullptr);
  navigator->pop();

  ScreenPage with =
      makeScreen([] { return std::optional<Json>(sampleData()); }, {.onRefreshData = []() -> QCoro::Task<Json> {
                   co_return Json{{"fresh", 1}};
                 }});
  pushPage(with.page);
  with.wrapper->showDebugJSON(with.wrapper);
  EXPECT_NE(find(topViewer(), "JsonViewer.refresh"), nullptr);
}

// Save hands the parsed map to the screen once; discard hands nothing; the screen's
// reader may refuse the map, and then the screen keeps its data.
TEST_F(KeyboardShortcutsTest, SaveReachesTheScreenAndARefusalLeavesItAsItWas) {
  Json screenData = sampleData();
  int setCalls = 0;
  auto reader = [&](const Json& map) {
    ++setCalls;
    if (!map.contains("name") || !map["name"].is_string()) throw std::runtime_error("Error parsing Doctor: name");
    screenData = map;
  };
  ScreenPage screen = makeScreen([&] { return std::optional<Json>(screenData); }, {.onSetData = reader});
  pushPage(screen.page);
  showWindow();

  // Discard: nothing reaches the screen.
  screen.wrapper->showDebugJSON(screen.wrapper);
  JsonViewer* viewer = topViewer();
  click(viewer, "JsonViewer.edit");
  viewer->editorView()->editor()->setText(R"({"name": "Changed"})");
  click(viewer, "JsonViewer.discard");
  EXPECT_EQ(setCalls, 0);
  EXPECT_EQ(screenData, sampleData());

  // Refused by the screen's reader: the message shows, edit mode stays, nothing changes.
  click(viewer, "JsonViewer.edit");
  viewer->editorView()->editor()->setText(R"({"name": 42})");
  click(viewer, "JsonViewer.save");
  EXPECT_EQ(setCalls, 1);
  EXPECT_EQ(screenData, sampleData());
  EXPECT_EQ(viewer->currentMode(), JsonViewEditMode::edit);
  EXPECT_EQ(viewer->saveError(), "Not saved: Error parsing Doctor: name");
  auto* error = find<QLabel>(viewer, "JsonViewer.saveError");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(), "Not saved: Error parsing Doctor: name");
  EXPECT_EQ(viewer->jsonData(), sampleData());
  EXPECT_EQ(viewer->editorView()->editor()->text(), R"({"name": 42})");

  // Accepted: called once with the parsed map, and the inspector shows it.
  viewer->editorView()->editor()->setText(R"({"name": "Dr. Grace", "count": 4})");
  click(viewer, "JsonViewer.save");
  EXPECT_EQ(setCalls, 2);
  EXPECT_EQ(screenData, Json::parse(R"({"name": "Dr. Grace", "count": 4})"));
  EXPECT_EQ(viewer->currentMode(), JsonViewEditMode::view);
  EXPECT_TRUE(viewer->saveError().isEmpty());
  EXPECT_EQ(find(viewer, "JsonViewer.saveError"), nullptr);

  // The next inspector opens on the screen's new data.
  navigator->pop();
  screen.wrapper->showDebugJSON(screen.wrapper);
  EXPECT_EQ(topViewer()->jsonData()["name"], "Dr. Grace");
}

// A screen rebuilds its wrapper while the inspector is open: the inspector keeps working.
TEST_F(KeyboardShortcutsTest, InspectorOutlivesItsWrapper) {
  Json screenData = sampleData();
  ScreenPage screen = makeScreen([&] { return std::optional<Json>(screenData); },
                                 {.onSetData = [&](const Json& map) { screenData = map; }});
  pushPage(screen.page);
  screen.wrapper->showDebugJSON(screen.wrapper);
  delete screen.wrapper;
  JsonViewer* viewer = topViewer();
  click(viewer, "JsonViewer.edit");
  viewer->editorView()->editor()->setText(R"({"kept": true})");
  click(viewer, "JsonViewer.save");
  EXPECT_EQ(screenData, (Json{{"kept", true}}));
}
