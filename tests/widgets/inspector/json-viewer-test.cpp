// The inspector page: the loading-page rule, modes and their actions, copy, save,
// discard, refresh, and data it must show without breaking.

#include "inspector-support.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QThreadPool>
#include <QTimer>

#include <Qsci/qscilexerjson.h>

#include <QCoroSignal>
#include <QCoroTimer>

#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>

using namespace corvane;
using namespace corvane::testing;

namespace {

// An object whose two-space-indented text is exactly `length` characters long.
Json documentOfLength(qsizetype length, const std::string& fill = "x") {
  const qsizetype overhead = JsonViewer::utf16Length(Json{{"a", ""}}.dump(2));
  std::string text;
  for (qsizetype i = 0; i < length - overhead; ++i) text += fill;
  return Json{{"a", text}};
}

QString clipboardText() { return QGuiApplication::clipboard()->text(); }

// Puts text into the editor, every byte of it (setTextBytes stops at a NUL byte).
void putText(CodeEditor* editor, const std::string& text) {
  editor->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
  editor->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, static_cast<unsigned long>(text.size()), text.data());
}

}  // namespace

class JsonViewerTest : public InspectorFixture {};

TEST_F(JsonViewerTest, LoadingPageRule) {
  struct Case {
    const char* name;
    JsonViewerUsingLoadingScreen choice;
    Json data;
    bool loading;
  };
  const Case cases[] = {
      {"auto at 100,000", JsonViewerUsingLoadingScreen::auto_, documentOfLength(100000), false},
      {"auto at 100,001", JsonViewerUsingLoadingScreen::auto_, documentOfLength(100001), true},
      // Characters, not bytes: 100,000 characters of which most take two bytes.
      {"auto at 100,000 non-ASCII", JsonViewerUsingLoadingScreen::auto_, documentOfLength(100000, "é"), false},
      {"yes on a small object", JsonViewerUsingLoadingScreen::yes, Json{{"a", 1}}, true},
      {"no on a large object", JsonViewerUsingLoadingScreen::no, documentOfLength(200000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JsonViewer* viewer = openViewer(c.data, c.choice);
    EXPECT_EQ(viewer->useLoadingScreen(), c.loading);
    EXPECT_EQ(viewer->buildMode(), c.loading ? BuildMode::loading : BuildMode::viewer);
    auto* message = find<QLabel>(viewer, "LoadingScreen.message");
    EXPECT_EQ(message != nullptr, c.loading);
    if (message) {
      EXPECT_EQ(message->text(), "Loading JSON Viewer...");
    }
    EXPECT_EQ(viewer->tree() != nullptr, !c.loading);
    navigator->pop();
  }
}

TEST_F(JsonViewerTest, LoadingPageStaysAFrameAndTwoHundredMilliseconds) {
  pushPage(new QWidget);
  showWindow();
  QElapsedTimer clock;
  clock.start();
  JsonViewer* viewer = openViewer(Json{{"a", 1}}, JsonViewerUsingLoadingScreen::yes);
  ASSERT_EQ(viewer->buildMode(), BuildMode::loading);
  ASSERT_TRUE(waitUntil([&] { return viewer->buildMode() == BuildMode::viewer; }, 3000));
  EXPECT_GE(clock.elapsed(), JsonViewer::loadingPageDelayMs);
  ASSERT_NE(viewer->tree(), nullptr);
  EXPECT_EQ(find(viewer, "LoadingScreen"), nullptr);
  EXPECT_EQ(find<QLabel>(viewer, "JsonViewer.title")->text(), "Test Data");
}

TEST_F(JsonViewerTest, PageClosedWhileLoadingDropsTheWait) {
  pushPage(new QWidget);
  showWindow();
  QPointer<JsonViewer> viewer = openViewer(Json{{"a", 1}}, JsonViewerUsingLoadingScreen::yes);
  QTest::qWait(50);
  navigator->pop();
  QTest::qWait(350);
  EXPECT_TRUE(viewer.isNull());
  EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(JsonViewerTest, TitleAndActionsFollowTheMode) {
  JsonViewer* viewer = openViewer(Json{{"a", 1}});
  auto actions = [&] {
    QStringList names;
    for (const char* name :
         {"JsonViewer.discard", "JsonViewer.save", "JsonViewer.edit", "JsonViewer.refresh", "JsonViewer.copy"})
      if (auto* b = find<QToolButton>(viewer, name)) names << b->toolTip();
    return names;
  };
  EXPECT_EQ(find<QLabel>(viewer, "JsonViewer.title")->text(), "Test Data");
  EXPECT_EQ(actions(), (QStringList{"Edit JSON", "Copy to clipboard"}));
  click(viewer, "JsonViewer.edit");
  EXPECT_EQ(find<QLabel>(viewer, "JsonViewer.title")->text(), "Editing Test Data");
  EXPECT_EQ(actions(), (QStringList{"Discard Changes", "Save Changes", "Copy to clipboard"}));
}

TEST_F(JsonViewerTest, ModeChangesAndBuildsAreLogged) {
  LogCapture log;
  JsonViewer* viewer = openViewer(Json{{"a", 1}});
  auto count = [&](const QString& start) {
    int n = 0;
    for (const QString& e : log.entries)
      if (e.contains(start)) ++n;
    return n;
  };
  EXPECT_EQ(count("JsonViewerState: currentMode set to JsonViewEditMode.view from JsonViewer::JsonViewer"), 1);
  EXPECT_EQ(count("JsonViewerState: getCurrentMode JsonViewEditMode.view called from JsonViewer::build"), 2);
  log.entries.clear();
  viewer->editJson();
  EXPECT_EQ(count("JsonViewerState: currentMode set to JsonViewEditMode.edit from JsonViewer::editJson"), 1);
  EXPECT_EQ(count("JsonViewerState: getCurrentMode JsonViewEditMode.edit"), 2);
}

TEST_F(JsonViewerTest, CopyAfterSaveAndAfterDiscard) {
  const Json data = Json::parse(R"({"name": "Ada", "tags": [], "n": 2.0})");
  JsonViewer* viewer = openViewer(data);
  EXPECT_EQ(viewer->jsonText(), "{\n  \"name\": \"Ada\",\n  \"tags\": [],\n  \"n\": 2.0\n}");
  click(viewer, "JsonViewer.copy");
  EXPECT_EQ(clipboardText().toStdString(), viewer->jsonText());

  // Unsaved edits are not copied.
  click(viewer, "JsonViewer.edit");
  CodeEditor* editor = viewer->editorView()->editor();
  EXPECT_EQ(editor->textBytes(), viewer->jsonText());
  const std::string typed = "{\"name\":   \"Grace\",\n\"tags\":[1]}";
  editor->setTextBytes(typed);
  click(viewer, "JsonViewer.copy");
  EXPECT_EQ(clipboardText(), QString::fromStdString(data.dump(2)));

  // After saving, the text exactly as typed; the tree shows the parsed data.
  click(viewer, "JsonViewer.save");
  EXPECT_EQ(viewer->currentMode(), JsonViewEditMode::view);
  click(viewer, "JsonViewer.copy");
  EXPECT_EQ(clipboardText().toStdString(), typed);
  EXPECT_EQ(viewer->jsonData(), Json::parse(typed));
  ASSERT_NE(viewer->tree(), nullptr);
  EXPECT_EQ(rowText(viewer->tree(), 1), "    \"name\" : \"Grace\",");

  // Discard restores the last saved text and returns to the tree.
  click(viewer, "JsonViewer.edit");
  editor->setTextBytes("{\"broken\": ");
  click(viewer, "JsonViewer.discard");
  EXPECT_EQ(viewer->currentMode(), JsonViewEditMode::view);
  EXPECT_EQ(editor->textBytes(), typed);
  click(viewer, "JsonViewer.copy");
  EXPECT_EQ(clipboardText().toStdString(), typed);
}

TEST_F(JsonViewerTest, SaveRefusesTextThatIsNotAnObject) {
  struct Case {
    const char* name;
    std::string text;
    QString error;
    int line;
  };
  std::string deep;
  for (int i = 0; i < 600; ++i) deep += "[";
  const Case cases[] = {
      {"broken JSON", "{\n  \"a\": 1,\n  }", "line 3, column 3", 3},
      {"an array", "[1, 2]", "The JSON must be an object", 0},
      {"a number", "12", "The JSON must be an object", 0},
      {"empty text", "", "parse error", 1},
      {"nested too deep", "{\"a\": " + deep, "nested deeper than 512 levels (line 1, column 518)", 1},
      {"a number too large", "{\"a\": 1e999}", "parse error: the text holds a value that cannot be read", 0},
      // A NUL byte ends no text early: what stands after it is read too, and refused.
      {"a NUL after the value", std::string("{\"a\": 1}\n\0{junk", 15), "parse error at line 2, column 1", 2},
      {"a NUL inside a value", std::string("{\"a\": \"x\0y\"}", 12), "line 1, column 9", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int applied = 0;
    JsonViewer* viewer = openViewer(Json{{"a", 1}}, JsonViewerUsingLoadingScreen::no, [&](const Json&) { ++applied; });
    const std::string before = viewer->jsonText();
    viewer->editJson();
    putText(viewer->editorView()->editor(), c.text);
    ASSERT_EQ(viewer->editorView()->editor()->textBytes(), c.text);
    EXPECT_FALSE(viewer->saveChanges());
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(viewer->currentMode(), JsonViewEditMode::edit);
    EXPECT_TRUE(viewer->saveError().startsWith("Not saved: ")) << viewer->saveError().toStdString();
    EXPECT_TRUE(viewer->saveError().contains(c.error)) << viewer->saveError().toStdString();
    EXPECT_EQ(viewer->editorView()->editor()->textBytes(), c.text);
    EXPECT_EQ(viewer->jsonText(), before);
    EXPECT_EQ(viewer->jsonData(), (Json{{"a", 1}}));
    if (c.line > 0) {
      EXPECT_EQ(viewer->editorView()->editor()->cursorLine() + 1, c.line);
    }
    navigator->pop();
  }
}

TEST_F(JsonViewerTest, RefreshReplacesDataAndTextInEitherMode) {
  int calls = 0;
  JsonViewer* viewer = openViewer(Json{{"v", 1}}, JsonViewerUsingLoadingScreen::no, {}, [&]() -> QCoro::Task<Json> {
    ++calls;
    co_return Json{{"v", calls + 1}};
  });
  run(viewer->refreshJson());
  EXPECT_EQ(viewer->jsonData(), (Json{{"v", 2}}));
  EXPECT_EQ(rowText(viewer->tree(), 1), "    \"v\" : 2");
  EXPECT_EQ(viewer->currentMode(), JsonViewEditMode::view);

  viewer->editJson();
  viewer->editorView()->editor()->setTextBytes("{\"unsaved\": true}");
  run(viewer->refreshJson());
  EXPECT_EQ(viewer->currentMode(), JsonViewEditMode::edit);
  EXPECT_EQ(viewer->jsonData(), (Json{{"v", 3}}));
  EXPECT_EQ(viewer->editorView()->editor()->textBytes(), "{\n  \"v\": 3\n}");
  click(viewer, "JsonViewer.copy");
  EXPECT_EQ(clipboardText(), "{\n  \"v\": 3\n}");
}

// From the moment a long text starts loading into the editor until the editor holds
// it, Save is disabled and saves nothing: the editor still shows the text before it.
// The load's result reaches the page only from the event loop, so the page is looked
// at and clicked before the load is in, however fast the worker is.
TEST_F(JsonViewerTest, SaveWaitsUntilTheEditorHoldsTheTextBeingLoaded) {
  Json big = Json::object();
  for (int i = 0; i < 4000; ++i) big["provider" + std::to_string(i)] = "Dr " + std::to_string(i);
  ASSERT_GT(big.dump(2).size(), size_t(JsonViewer::editorLoadThreshold));
  struct Case {
    const char* name;
    Json opened;
    // Reaches edit mode with a load of `big` started.
    std::function<void(JsonViewer*)> start;
  };
  const Case cases[] = {
      {"Refresh Data in edit mode", Json{{"v", 1}},
       [](JsonViewer* viewer) {
         click(viewer, "JsonViewer.edit");
         auto* save = find<QToolButton>(viewer, "JsonViewer.save");
         ASSERT_TRUE(save->isEnabled());
         // The keyboard is on Save (reached by Tab) while Refresh is clicked.
         save->setFocus(Qt::TabFocusReason);
         ASSERT_TRUE(save->hasFocus());
         click(viewer, "JsonViewer.refresh");
       }},
      {"first edit", big, [](JsonViewer* viewer) { click(viewer, "JsonViewer.edit"); }},
      {"edit after discard", big,
       [](JsonViewer* viewer) {
         click(viewer, "JsonViewer.edit");
         ASSERT_TRUE(waitUntil([&] { return !viewer->editorLoading(); }, 10000));
         viewer->editorView()->editor()->setTextBytes("{\"typed\": 1}");
         click(viewer, "JsonViewer.discard");
         click(viewer, "JsonViewer.edit");
       }},
  };
  pushPage(new QWidget);
  showWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Json> applied;
    JsonViewer* viewer = openViewer(
        c.opened, JsonViewerUsingLoadingScreen::no, [&](const Json& saved) { applied.push_back(saved); },
        [&]() -> QCoro::Task<Json> { co_return Json(big); });
    c.start(viewer);
    ASSERT_TRUE(viewer->editorLoading());
    ASSERT_EQ(viewer->currentMode(), JsonViewEditMode::edit);
    auto* save = find<QToolButton>(viewer, "JsonViewer.save");
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(save->hasFocus());
    EXPECT_EQ(save->accessibleName(), "Save Changes");
    if (&c == cases) grabToPng(window.get(), "inspector-save-disabled-while-loading");
    save->click();
    EXPECT_FALSE(viewer->saveChanges());
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(viewer->currentMode(), JsonViewEditMode::edit);

    ASSERT_TRUE(waitUntil([&] { return !viewer->editorLoading(); }, 10000));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(viewer->editorView()->editor()->textBytes(), big.dump(2));
    // The keyboard was not left on the disabled button, nor lost.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(viewer->isAncestorOf(focus)) << focus->objectName().toStdString();
    EXPECT_TRUE(focus->isEnabled()) << focus->objectName().toStdString();
    save->click();
    ASSERT_EQ(applied.size(), 1u) << viewer->saveError().toStdString();
    EXPECT_EQ(applied[0], big);
    navigator->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(JsonViewerTest, FailedRefreshChangesNothing) {
  JsonViewer* viewer = openViewer(Json{{"v", 1}}, JsonViewerUsingLoadingScreen::no, {}, []() -> QCoro::Task<Json> {
    throw std::runtime_error("offline");
    co_return Json();
  });
  viewer->editJson();
  viewer->editorView()->editor()->setTextBytes("{\"typed\": 1}");
  LogCapture log;
  run(viewer->refreshJson());
  EXPECT_EQ(viewer->jsonData(), (Json{{"v", 1}}));
  EXPECT_EQ(viewer->editorView()->editor()->textBytes(), "{\"typed\": 1}");
  EXPECT_EQ(viewer->currentMode(), JsonViewEditMode::edit);
  EXPECT_TRUE(log.logged("Refreshing the JSON failed: offline"));
}

TEST_F(JsonViewerTest, RefreshArrivingAfterThePageClosedIsDropped) {
  bool delivered = false;
  pushPage(new QWidget);
  QPointer<JsonViewer> viewer =
      openViewer(Json{{"v", 1}}, JsonViewerUsingLoadingScreen::no, {}, [&]() -> QCoro::Task<Json> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(100);
        co_await qCoro(&timer, &QTimer::timeout);
        delivered = true;
        co_return Json{{"v", 2}};
      });
  viewer->refreshJson();
  navigator->pop();
  ASSERT_TRUE(waitUntil([&] { return delivered; }));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(viewer.isNull());
}

// Awkward documents are shown as they are and never break the page.
TEST_F(JsonViewerTest, AwkwardDocumentsAreShown) {
  Json deep = Json{{"leaf", "bottom"}};
  for (int i = 0; i < 9; ++i) deep = Json{{"level" + std::to_string(9 - i), deep}};
  const std::string longLine(200000, 'w');
  const std::string control("tab\there\nnew line\r\x01\x1b[31m\0nul", 29);
  const Json data = {
      {"deep", deep},
      {"control", control},
      {"long", longLine},
      {"ключ 日本 🙂", "non-ASCII key"},
      {"big", Json::parse("123456789012345678901234567890")},
      {"max", std::numeric_limits<std::uint64_t>::max()},
      {"min", std::numeric_limits<std::int64_t>::min()},
  };
  pushPage(new QWidget);
  showWindow();
  JsonViewer* viewer = openViewer(data);
  ColoredJsonViewer* tree = viewer->tree();
  ASSERT_NE(tree, nullptr);
  QStringList lines;
  for (int i = 0; i < tree->lineCount(); ++i) lines << rowText(tree, i);
  EXPECT_TRUE(lines.contains(QString(44, ' ') + "\"leaf\" : \"bottom\""));
  EXPECT_TRUE(lines.contains("    \"control\" : \"" + QString::fromStdString(control) + "\","));
  EXPECT_TRUE(lines.contains("    \"ключ 日本 🙂\" : \"non-ASCII key\","));
  EXPECT_TRUE(lines.contains("    \"big\" : 1.2345678901234568e+29,"));
  EXPECT_TRUE(lines.contains("    \"max\" : 18446744073709551615,"));
  EXPECT_TRUE(lines.contains("    \"min\" : -9223372036854775808"));
  // Scroll through all of it, drawing every screen.
  for (int i = 0; i < 40; ++i) {
    tree->scrollByPixels(300);
    tree->viewport()->repaint();
  }
  // The editor takes the same text (loaded off the UI thread: it is long).
  viewer->editJson();
  ASSERT_TRUE(waitUntil([&] { return !viewer->editorLoading(); }, 10000));
  EXPECT_EQ(viewer->editorView()->editor()->textBytes(), data.dump(2));
  viewer->editorView()->editor()->repaint();
  EXPECT_TRUE(viewer->saveChanges());
  EXPECT_EQ(viewer->jsonData(), data);
}

TEST_F(JsonViewerTest, DataNestedTooDeepIsRefusedNotWalked) {
  Json deep = Json::array();
  for (int i = 0; i < 5000; ++i) deep = Json::array({std::move(deep)});
  JsonViewer* viewer = openViewer(Json{{"deep", std::move(deep)}});
  EXPECT_EQ(viewer->tree(), nullptr);
  auto* error = find<QLabel>(viewer, "RenderError");
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->text().contains("nested deeper than 512 levels"));
  EXPECT_EQ(viewer->jsonText(), "");
  // A valid document can still be typed and saved.
  viewer->editJson();
  viewer->editorView()->editor()->setTextBytes("{\"fixed\": true}");
  EXPECT_TRUE(viewer->saveChanges());
  ASSERT_NE(viewer->tree(), nullptr);
  EXPECT_EQ(viewer->tree()->lineCount(), 3);
}

// Behind the loading page the depth check runs off the UI thread: data nested too deep
// still ends on the error, and its text is never written out meanwhile.
TEST_F(JsonViewerTest, DataNestedTooDeepBehindTheLoadingPage) {
  pushPage(new QWidget);
  showWindow();
  Json deep = Json::array();
  for (int i = 0; i < 5000; ++i) deep = Json::array({std::move(deep)});
  JsonViewer* viewer = openViewer(Json{{"deep", std::move(deep)}}, JsonViewerUsingLoadingScreen::yes);
  ASSERT_EQ(viewer->buildMode(), BuildMode::loading);
  EXPECT_EQ(viewer->jsonText(), "");
  ASSERT_TRUE(waitUntil([&] { return viewer->buildMode() == BuildMode::viewer; }, 5000));
  EXPECT_EQ(viewer->tree(), nullptr);
  auto* error = find<QLabel>(viewer, "RenderError");
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->text().contains("nested deeper than 512 levels"));
}

// The tree gives up its lines while the editor is shown and comes back where it was
// scrolled to, with the same lines.
TEST_F(JsonViewerTest, TreeKeepsItsPlaceAcrossAnEdit) {
  Json data = Json::object();
  for (int i = 0; i < 2000; ++i) data["key" + std::to_string(i)] = i;
  pushPage(new QWidget);
  showWindow();
  JsonViewer* viewer = openViewer(data, JsonViewerUsingLoadingScreen::auto_);
  ASSERT_TRUE(waitUntil([&] { return viewer->tree() != nullptr; }, 5000));
  ColoredJsonViewer* tree = viewer->tree();
  tree->scrollToLine(1500);
  const QString shown = rowText(tree, 1500);
  EXPECT_EQ(shown, "    \"key1499\" : 1499,");

  click(viewer, "JsonViewer.edit");
  EXPECT_TRUE(tree->linesReleased());
  viewer->editorView()->editor()->repaint();
  click(viewer, "JsonViewer.discard");
  ASSERT_EQ(viewer->tree(), tree);
  EXPECT_FALSE(tree->linesReleased());
  EXPECT_EQ(tree->lineCount(), 2002);
  EXPECT_EQ(tree->topLine(), 1500);
  EXPECT_EQ(rowText(tree, 1500), shown);
  tree->viewport()->repaint();
}

TEST_F(JsonViewerTest, EnumerationTextForms) {
  EXPECT_EQ(toString(JsonViewerUsingLoadingScreen::auto_), "JsonViewerUsingLoadingScreen.auto");
  EXPECT_EQ(toString(JsonViewerUsingLoadingScreen::yes), "JsonViewerUsingLoadingScreen.yes");
  EXPECT_EQ(toString(JsonViewEditMode::edit), "JsonViewEditMode.edit");
  EXPECT_EQ(toString(JsonViewerToUse::internal), "JsonViewerToUse.internal");
  EXPECT_EQ(toString(JsonEditorToUse::codeEditor), "JsonEditorToUse.codeEditor");
  EXPECT_EQ(toString(BuildMode::viewer), "BuildMode.viewer");
}

// Data that cannot be made behind the loading page (a reply that does not read) is
// shown as the error it is, never as an empty object; the page can still be edited.
TEST_F(JsonViewerTest, DataThatCannotBeMadeShowsTheError) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    QString message;
  };
  const Case cases[] = {
      {"a reader's failure", [] { throw std::runtime_error("unexpected end of reply at byte 4096"); },
       "The JSON could not be loaded: unexpected end of reply at byte 4096"},
      {"out of memory", [] { throw std::bad_alloc(); }, "The JSON could not be loaded: std::bad_alloc"},
  };
  pushPage(new QWidget);
  showWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    auto* viewer = new JsonViewer(Json::object(), "Search doctors response", JsonViewerUsingLoadingScreen::auto_,
                                  JsonViewerToUse::internal, JsonEditorToUse::codeEditor, JsonViewEditMode::view);
    viewer->takeDataFrom([fail = c.fail]() -> std::shared_ptr<const Json> {
      fail();
      return nullptr;
    });
    showJsonViewer(navigator, viewer);
    ASSERT_TRUE(waitUntil([&] { return viewer->buildMode() == BuildMode::viewer; }, 5000));
    EXPECT_EQ(viewer->dataError(), c.message);
    EXPECT_EQ(viewer->tree(), nullptr);
    auto* error = find<QLabel>(viewer, "RenderError");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().contains(c.message)) << error->text().toStdString();
    EXPECT_TRUE(log.entries.join('\n').contains(c.message));
    // Nothing to copy: the data is not there.
    EXPECT_EQ(viewer->jsonText(), "");
    viewer->editJson();
    EXPECT_EQ(viewer->editorView()->editor()->textBytes(), "");
    click(viewer, "JsonViewer.copy");
    EXPECT_EQ(viewer->jsonText(), "");
    navigator->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A long text goes into the editor off the UI thread: the editor then holds the whole
// text, highlighted or plain by its size, and find, replace, typing, undo, save and
// discard work on it.
TEST_F(JsonViewerTest, LongTextIsLoadedIntoTheEditorOffTheUiThread) {
  Json data = Json::object();
  for (int i = 0; i < 6000; ++i)
    data["provider" + std::to_string(i)] = {{"id", i}, {"name", "Dr " + std::to_string(i)}};
  data["notes"] = std::string(200000, '\n');  // 400 kB of "\n" escapes
  pushPage(new QWidget);
  showWindow();
  int applied = 0;
  Json appliedData;
  JsonViewer* viewer = openViewer(data, JsonViewerUsingLoadingScreen::no, [&](const Json& saved) {
    ++applied;
    appliedData = saved;
  });
  const std::string whole = data.dump(2);
  ASSERT_GT(whole.size(), size_t(JsonViewer::editorLoadThreshold));

  click(viewer, "JsonViewer.edit");
  CodeEditor* editor = viewer->editorView()->editor();
  EXPECT_TRUE(viewer->editorLoading());
  EXPECT_TRUE(editor->isReadOnly());
  ASSERT_TRUE(waitUntil([&] { return !viewer->editorLoading(); }, 10000));
  EXPECT_FALSE(editor->isReadOnly());
  EXPECT_EQ(editor->textBytes(), whole);
  EXPECT_EQ(editor->lines(), static_cast<int>(std::count(whole.begin(), whole.end(), '\n')) + 1);
  EXPECT_EQ(editor->cursorLine(), 0);
  EXPECT_FALSE(editor->isUndoAvailable());
  // The written text is not kept beside the editor's copy; Copy writes it again.
  click(viewer, "JsonViewer.copy");
  EXPECT_EQ(clipboardText().toStdString(), whole);

  // Highlighted as JSON: the lexer and its folding came with the loaded document.
  editor->repaint();
  grabToPng(window.get(), "inspector-editor-loaded-off-thread");
  const long keyAt = static_cast<long>(whole.find("\"provider0\""));
  EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(keyAt + 1)),
            QsciLexerJSON::Property);
  EXPECT_NE(editor->SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, 0UL) & QsciScintillaBase::SC_FOLDLEVELHEADERFLAG,
            0);

  // Find and replace.
  CodeFindController* find = viewer->editorView()->findController();
  find->replaceMode();
  find->setFindText("\"Dr 5999\"");
  ASSERT_TRUE(find->value()->result.has_value());
  EXPECT_EQ(find->value()->result->matches.size(), 1u);
  find->setReplaceText("\"Dr Who\"");
  find->replaceAllMatches();
  EXPECT_FALSE(find->value()->result.has_value());
  find->close();
  // Typing, and undoing it.
  editor->setCursorPosition(0, 1);
  QTest::keyClicks(editor, "\"typed\": 1,");
  EXPECT_EQ(editor->textBytes().substr(0, 13), "{\"typed\": 1,\n");
  ASSERT_TRUE(editor->isUndoAvailable());
  for (int i = 0; i < 12 && editor->textBytes().substr(0, 2) != "{\n"; ++i) editor->undo();
  EXPECT_EQ(editor->textBytes().substr(0, 2), "{\n");
  QTest::keyClicks(editor, "\"typed\": 1,");

  // Save takes the edited text.
  click(viewer, "JsonViewer.save");
  ASSERT_EQ(applied, 1) << viewer->saveError().toStdString();
  EXPECT_EQ(appliedData["typed"], 1);
  EXPECT_EQ(appliedData["provider5999"]["name"], "Dr Who");
  EXPECT_EQ(appliedData["notes"], data["notes"]);

  // Discard reloads the saved text as typed (kept, so loaded from the text itself).
  click(viewer, "JsonViewer.edit");
  editor->setTextBytes("{}");
  const std::string saved = viewer->jsonText();
  click(viewer, "JsonViewer.discard");
  ASSERT_TRUE(waitUntil([&] { return !viewer->editorLoading(); }, 10000));
  EXPECT_EQ(editor->textBytes(), saved);
  click(viewer, "JsonViewer.edit");
  EXPECT_FALSE(viewer->editorLoading());
  EXPECT_EQ(editor->textBytes(), saved);
}

// Past the highlight limits the loaded text is plain (no styles), folding stays; a
// page closed while its editor loads drops the load.
TEST_F(JsonViewerTest, VeryLongTextLoadsPlainAndAClosedPageDropsItsLoad) {
  Json notes = Json::array();
  for (int i = 0; i < 250000; ++i) notes.push_back("0123456789");
  const Json data = {{"notes", std::move(notes)}};  // 4.5 MB of short lines
  ASSERT_GT(data.dump(2).size(), size_t(JsonViewer::highlightSizeLimit));
  pushPage(new QWidget);
  showWindow();
  JsonViewer* viewer = openViewer(data);
  click(viewer, "JsonViewer.edit");
  ASSERT_TRUE(waitUntil([&] { return !viewer->editorLoading(); }, 10000));
  CodeEditor* editor = viewer->editorView()->editor();
  EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH), static_cast<long>(data.dump(2).size()));
  auto* lexer = qobject_cast<QsciLexerJSON*>(editor->lexer());
  ASSERT_NE(lexer, nullptr);
  EXPECT_EQ(lexer->color(QsciLexerJSON::String), lexer->color(QsciLexerJSON::Default));
  // Kept without styles; its blocks fold by their brackets.
  EXPECT_FALSE(editor->styled());
  editor->repaint();  // as a person sees it first: the lines drawn have their fold levels
  editor->SendScintilla(QsciScintillaBase::SCI_TOGGLEFOLD, 1UL);
  editor->repaint();
  grabToPng(window.get(), "inspector-editor-plain-folded");
  EXPECT_FALSE(editor->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, 2UL));
  EXPECT_NE(editor->SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, 1UL) & QsciScintillaBase::SC_FOLDLEVELHEADERFLAG,
            0);

  QPointer<JsonViewer> second = openViewer(data);
  click(second, "JsonViewer.edit");
  ASSERT_TRUE(second->editorLoading());
  navigator->pop();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(waitUntil([&] { return second.isNull(); }, 5000));
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
}
