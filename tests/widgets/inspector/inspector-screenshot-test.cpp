// Grabs of the inspector's tree and of its editor with the find panel in both colour
// themes (written to the build's screenshots folder).

#include "inspector-support.h"

#include <QLabel>
#include <QLineEdit>

using namespace corvane;
using namespace corvane::testing;

// Opens one document in a new window per colour theme and takes it from the tree to the editor,
// first with find and replace, then with find alone, saving three PNGs per theme. The images are
// not compared with anything; the test body itself checks just the title.
class InspectorScreenshotTest : public InspectorFixture {};

TEST_F(InspectorScreenshotTest, TreeAndEditorInBothThemes) {
  // In the raw string \n stays a JSON escape, so the parser turns it into a real line break inside
  // the note.
  const Json data = Json::parse(R"({
    "provider_id": "P-1001",
    "name": {"first": "Ada", "last": "Lovelace", "suffix": null},
    "accepting_new_patients": true,
    "rating": {"average": 4.5, "count": 212},
    "specialties": ["Cardiology", "Internal Medicine"],
    "locations": [
      {"location_id": "L-1", "name": "Harbor Clinic", "distance": 2.0, "open": false},
      {"location_id": "L-2", "name": "Bayview Medical Center — North Wing, Suite 400", "tags": []}
    ],
    "notes": "A long note that wraps across the width of the page so that the wrapped line can be seen to keep its indentation and colour.\nSecond line of the note.",
    "métadonnées": {}
  })");
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    const QString suffix = theme == ColorTheme::light ? "light" : "dark";
    freshWindow();
    // Must follow freshWindow(), whose SetUp() sets the dark theme again; set earlier, the light
    // pass would be drawn dark.
    activeColorTheme = theme;
    pushPage(new QWidget);
    showWindow();
    JsonViewer* viewer = openViewer(
        data, JsonViewerUsingLoadingScreen::no, {}, []() -> QCoro::Task<Json> { co_return Json::object(); },
        "Search Detail Response for Ada Lovelace");
    QTest::qWait(50);
    grabToPng(window.get(), "inspector-tree-" + suffix);

    viewer->editJson();
    CodeEditorView* editorView = viewer->editorView();
    // Both numbers count from zero: the fourth line, "first": "Ada", just after its four spaces of
    // indentation.
    editorView->editor()->setCursorPosition(3, 4);
    editorView->findController()->replaceMode();
    editorView->findController()->setFindText("name");
    // Fills the field only; no replacement is made, so the document keeps its three "name" keys.
    editorView->findController()->setReplaceText("title");
    editorView->findController()->nextMatch();
    QTest::qWait(300);
    grabToPng(window.get(), "inspector-editor-" + suffix);
    // Find without replace, and one with nothing found.
    editorView->findController()->findMode();
    editorView->findController()->setFindText("zzz");
    QTest::qWait(20);
    grabToPng(window.get(), "inspector-editor-find-" + suffix);
    EXPECT_EQ(find<QLabel>(viewer, "JsonViewer.title")->text(), "Editing Search Detail Response for Ada Lovelace");
  }
}
