// The inspector with the keyboard alone: where the keyboard lands, the named tree and
// editor, and Escape, which closes the find panel first and then the inspector.

#include "accessibility-sweep.h"
#include "inspector-support.h"

#include <QAccessible>
#include <QLineEdit>

namespace corvane::testing {
namespace {

class InspectorKeyboard : public InspectorFixture {
 protected:
  static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "nothing has the keyboard";
    QTest::keyClick(target, key, modifiers);
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  static QString focusName() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
  }
  static QString spokenName(QWidget* w) {
    QAccessibleInterface* iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QString();
  }
};

TEST_F(InspectorKeyboard, ViewModeTakesTheKeyboardOnTheTreeAndEscapeCloses) {
  auto* screen = new QWidget;
  screen->setObjectName("Screen");
  pushPage(screen);
  showWindow();
  JsonViewer* viewer = openViewer(Json{{"a", 1}, {"b", Json::array({1, 2})}});
  ASSERT_TRUE(waitUntil([&] { return viewer->tree() && viewer->tree()->hasFocus(); }));
  EXPECT_EQ(spokenName(viewer->tree()), "Test Data");
  sweepAccessibility(viewer, "inspector in view mode");
  // The page itself is no Tab stop: Tab goes round the bar's buttons and the tree.
  QStringList stops;
  for (int i = 0; i < 4; ++i) {
    press(Qt::Key_Tab);
    stops << focusName();
  }
  EXPECT_EQ(stops, QStringList({"JsonViewer.back", "JsonViewer.edit", "JsonViewer.copy", "ColoredJsonViewer"}));

  press(Qt::Key_Escape);
  EXPECT_EQ(navigator->top(), screen);
}

TEST_F(InspectorKeyboard, EditModeEscapeClosesTheFindPanelFirst) {
  auto* screen = new QWidget;
  pushPage(screen);
  showWindow();
  JsonViewer* viewer = openViewer(Json{{"a", 1}});
  ASSERT_TRUE(waitUntil([&] { return viewer->tree() && viewer->tree()->hasFocus(); }));

  // Edit with the keyboard: the editor takes it, named.
  find<QToolButton>(viewer, "JsonViewer.edit")->setFocus();
  press(Qt::Key_Space);
  ASSERT_TRUE(viewer->editorView());
  CodeEditor* editor = viewer->editorView()->editor();
  ASSERT_TRUE(waitUntil([&] { return editor->hasFocus(); }));
  EXPECT_EQ(spokenName(editor), "JSON text");
  sweepAccessibility(viewer, "inspector in edit mode");

  press(Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }));
  EXPECT_EQ(spokenName(QApplication::focusWidget()), "Find");
  sweepAccessibility(viewer, "inspector with the find panel");
  press(Qt::Key_Escape);
  EXPECT_EQ(navigator->top(), viewer) << "Escape closed the inspector, not the find panel";
  EXPECT_TRUE(editor->hasFocus());

  press(Qt::Key_Escape);
  EXPECT_EQ(navigator->top(), screen);
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// Pictures of the inspector with the focus shown on the tree, a bar button and the
// editor, in both themes (written to the build's screenshots folder).
TEST_F(InspectorKeyboard, FocusGrabsInBothThemes) {
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    const QString suffix = theme == ColorTheme::light ? "light" : "dark";
    freshWindow();
    pushPage(new QWidget);
    showWindow();
    JsonViewer* viewer = openViewer(Json{{"a", 1}, {"b", Json::array({1, 2})}});
    ASSERT_TRUE(waitUntil([&] { return viewer->tree() && viewer->tree()->hasFocus(); }));
    grabToPng(window.get(), "inspector-focus-1-tree-" + suffix);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    grabToPng(window.get(), "inspector-focus-2-edit-button-" + suffix);
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return viewer->editorView() && viewer->editorView()->editor()->hasFocus(); }));
    grabToPng(window.get(), "inspector-focus-3-editor-" + suffix);
  }
}

}  // namespace
}  // namespace corvane::testing
