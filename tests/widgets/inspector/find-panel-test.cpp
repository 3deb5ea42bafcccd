// The editor's find and replace: the panel's size, counter, buttons and toggles, and
// the controller's search and replacement.

#include "inspector-support.h"

#include <QLabel>
#include <QLineEdit>

using namespace corvane;
using namespace corvane::testing;

// Drives the editor's find and replace from both ends: through clicks and keys in the panel, and
// through direct calls to its controller. open() must come first in a test, because it creates the
// view and sets the three pointers the helpers read. The controller's value is empty while find is
// closed, so findMode(), replaceMode() or a shortcut has to open it before options or matches are
// looked at. Results are read back from the counter label ("current/total" or "none"), the
// editor's selection and its bytes.
class FindPanelTest : public InspectorFixture {
 protected:
  // An editor view with the inspector's panel, shown as a page.
  void open(const std::string& text) {
    view = new CodeEditorView([](CodeFindController* c) { return new CodeFindPanelView(c); });
    view->editor()->setTextBytes(text);
    pushPage(view);
    showWindow();
    panel = qobject_cast<CodeFindPanelView*>(view->findPanel());
    // A failed ASSERT leaves only open(), not the test that called it; controller is then not set
    // for the new view.
    ASSERT_NE(panel, nullptr);
    controller = view->findController();
  }
  QLineEdit* findInput() { return find<QLineEdit>(panel, "CodeFindPanelView.findInput"); }
  QString counter() { return find<QLabel>(panel, "CodeFindPanelView.counter")->text(); }
  bool enabled(const QString& name) { return find<QToolButton>(panel, name)->isEnabled(); }
  // Scintilla's positions count bytes, not characters, so they can cut textBytes() directly, also
  // after non-ASCII text.
  std::string selected() {
    const long start = view->editor()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long end = view->editor()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    return view->editor()->textBytes().substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
  }

  CodeEditorView* view = nullptr;
  CodeFindPanelView* panel = nullptr;
  CodeFindController* controller = nullptr;
};

TEST_F(FindPanelTest, HeightFollowsFindAndReplace) {
  open("{\"a\": 1}");
  EXPECT_EQ(panel->preferredHeight(), 0);
  EXPECT_FALSE(panel->isVisible());
  controller->findMode();
  EXPECT_EQ(panel->preferredHeight(), 36);
  EXPECT_EQ(panel->height(), 36);
  EXPECT_FALSE(find(panel, "CodeFindPanelView.replaceRow")->isVisible());
  controller->replaceMode();
  // Find and replace are two rows of 36 each.
  EXPECT_EQ(panel->preferredHeight(), 72);
  EXPECT_TRUE(find(panel, "CodeFindPanelView.replaceRow")->isVisible());
  // The editor's text starts below the panel.
  QTest::qWait(10);
  // The wait above lets events run, so a pending layout has been applied before the position is
  // read.
  EXPECT_GE(view->editor()->geometry().top(), 72);
  click(panel, "CodeFindPanelView.close");
  // Closing empties the controller's value; it does not just hide the panel.
  EXPECT_FALSE(controller->value().has_value());
  EXPECT_EQ(panel->preferredHeight(), 0);
  EXPECT_FALSE(panel->isVisible());
}

TEST_F(FindPanelTest, CounterAndButtons) {
  open("id one, id two, id three, id four, id five");
  controller->replaceMode();
  QTest::keyClicks(findInput(), "zz");
  EXPECT_EQ(counter(), "none");
  for (const char* name : {"CodeFindPanelView.previous", "CodeFindPanelView.next", "CodeFindPanelView.replace",
                           "CodeFindPanelView.replaceAll"})
    EXPECT_FALSE(enabled(name)) << name;
  EXPECT_TRUE(enabled("CodeFindPanelView.close"));

  // keyClicks adds to what the field holds, so without clearing it the search would be for "zzid".
  findInput()->clear();
  QTest::keyClicks(findInput(), "id");
  EXPECT_EQ(counter(), "1/5");
  click(panel, "CodeFindPanelView.next");
  EXPECT_EQ(counter(), "2/5");
  EXPECT_EQ(selected(), "id");
  // "id one, " is eight bytes long, so the second match starts at 8.
  EXPECT_EQ(view->editor()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 8);
  click(panel, "CodeFindPanelView.previous");
  click(panel, "CodeFindPanelView.previous");
  // From 2/5 the first step back gives 1/5, and the second wraps round to the last match. Return
  // then wraps the other way, from 5/5 to 1/5.
  EXPECT_EQ(counter(), "5/5");
  // Return in the find field goes to the next match, with Shift to the previous one.
  QTest::keyClick(findInput(), Qt::Key_Return);
  EXPECT_EQ(counter(), "1/5");
  QTest::keyClick(findInput(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(counter(), "5/5");
}

TEST_F(FindPanelTest, OptionTogglesFlipTheirColourAndTheSearch) {
  open("Name name NAME");
  controller->findMode();
  controller->setFindText("name");
  // Case is ignored by default, so all three spellings match.
  EXPECT_EQ(counter(), "1/3");
  auto* caseToggle = find<QLabel>(panel, "CodeFindPanelView.caseSensitive");
  auto* regexToggle = find<QLabel>(panel, "CodeFindPanelView.regex");
  EXPECT_TRUE(caseToggle->styleSheet().contains("rgba(77,77,77,1)"));
  QTest::mouseClick(caseToggle, Qt::LeftButton);
  EXPECT_TRUE(controller->value()->caseSensitive);
  EXPECT_TRUE(caseToggle->styleSheet().contains("rgba(33,150,243,1)"));
  // With case respected only the middle word is left.
  EXPECT_EQ(counter(), "1/1");
  QTest::mouseClick(caseToggle, Qt::LeftButton);
  EXPECT_TRUE(caseToggle->styleSheet().contains("rgba(77,77,77,1)"));

  QTest::mouseClick(regexToggle, Qt::LeftButton);
  EXPECT_TRUE(regexToggle->styleSheet().contains("rgba(33,150,243,1)"));
  controller->setFindText("N[a-z]+e");
  // The case option is off again, so the pattern also matches "name" and "NAME". Which match is
  // current does not matter here, hence only the total is compared.
  EXPECT_TRUE(counter().endsWith("/3")) << counter().toStdString();
  // A pattern that does not compile finds nothing and says why.
  controller->setFindText("(unclosed");
  EXPECT_EQ(counter(), "none");
  EXPECT_FALSE(controller->patternError().isEmpty());
}

TEST_F(FindPanelTest, ReplaceCurrentAndAll) {
  open("{\"id\": 1, \"ID\": 2, \"id\": 3}");
  controller->replaceMode();
  controller->setFindText("id");
  controller->setReplaceText("key");
  EXPECT_EQ(counter(), "1/3");
  click(panel, "CodeFindPanelView.replace");
  EXPECT_EQ(view->editor()->textBytes(), "{\"key\": 1, \"ID\": 2, \"id\": 3}");
  // The replaced word no longer matches, so two matches remain and the selection moves on to the
  // next one, "ID".
  EXPECT_EQ(counter(), "1/2");
  EXPECT_EQ(selected(), "ID");
  click(panel, "CodeFindPanelView.replaceAll");
  // The replacement text is inserted as given: "ID" becomes "key", without taking over its
  // capitals.
  EXPECT_EQ(view->editor()->textBytes(), "{\"key\": 1, \"key\": 2, \"key\": 3}");
  EXPECT_EQ(counter(), "none");
  // One undo takes the whole replace-all back.
  view->editor()->undo();
  // The earlier single replacement is an undo step of its own and stays in place.
  EXPECT_EQ(view->editor()->textBytes(), "{\"key\": 1, \"ID\": 2, \"id\": 3}");
}

TEST_F(FindPanelTest, RegexReplaceUsesGroupsAndCountsNonAscii) {
  open("{\"名前\": \"日本\", \"n\": \"x🙂y\"}");
  controller->replaceMode();
  controller->toggleRegex();
  controller->setFindText("\"(\\w)🙂(\\w)\"");
  EXPECT_EQ(counter(), "1/1");
  // The match starts at character 18 but at byte 26, because the four characters before it that
  // are not ASCII take three bytes each. The right selection shows that positions were converted
  // between the two.
  EXPECT_EQ(selected(), "\"x🙂y\"");
  // Both ways of naming a group work, $2 and \1, even in one replacement: with the groups x and y
  // this gives "y-x".
  controller->setReplaceText("\"$2-\\1\"");
  controller->replaceAllMatches();
  EXPECT_EQ(view->editor()->textBytes(), "{\"名前\": \"日本\", \"n\": \"y-x\"}");
}

// The groups come from the match in its place: a pattern that looks at the text around
// its match (lookaround, word boundaries, line anchors) fills them in as it found them.
TEST_F(FindPanelTest, RegexReplaceReadsGroupsInTheirContext) {
  struct Case {
    const char* text;
    const char* find;
    const char* replace;
    const char* afterOne;  // after replacing the first match
    const char* afterAll;
  };
  // Matching the found text again by itself would lose these groups: for (?<=id=)(\d+) the found
  // text is just "1", with no "id=" before it. Likewise \B(cat) must skip the word standing alone,
  // and the first line "ab" stays because no line break precedes it.
  const Case cases[] = {
      {R"re({"a": "b", "cd": 1})re", R"re("(\w+)"(?=:))re", R"re("$1_x")re", R"re({"a_x": "b", "cd": 1})re",
       R"re({"a_x": "b", "cd_x": 1})re"},
      {"id=1 id=22 x=3", R"re((?<=id=)(\d+))re", R"re(<\1>)re", "id=<1> id=22 x=3", "id=<1> id=<22> x=3"},
      {"concat cat scat", R"re(\B(cat))re", "[$1]", "con[cat] cat scat", "con[cat] cat s[cat]"},
      {"ab\ncd\nef", R"re((?<=\n)^(\w)(\w)$)re", "$2$1", "ab\ndc\nef", "ab\ndc\nfe"},
      {"a1 b22", R"re(\d+)re", "<$0>", "a<1> b22", "a<1> b<22>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.find);
    open(c.text);
    controller->replaceMode();
    // toggleRegex() flips the option, so it is called only when the option is off.
    if (!controller->value()->regex) controller->toggleRegex();
    controller->setFindText(QString::fromUtf8(c.find));
    controller->setReplaceText(QString::fromUtf8(c.replace));
    // afterOne expects the first match to be replaced, so the first match has to be the current
    // one.
    ASSERT_TRUE(counter().startsWith("1/")) << counter().toStdString();
    controller->replaceMatch();
    EXPECT_EQ(view->editor()->textBytes(), c.afterOne);
    view->editor()->undo();
    // The undo changed the text under the matches. Searching again first makes replace-all work on
    // positions in the restored text.
    controller->refresh();
    controller->replaceAllMatches();
    EXPECT_EQ(view->editor()->textBytes(), c.afterAll);
  }
}

TEST_F(FindPanelTest, RegexOnAVeryLongLineDoesNotBreak) {
  open("{\"a\": \"" + std::string(2000000, 'z') + "\"}");
  controller->findMode();
  controller->toggleRegex();
  // The engine may give up on this one (its backtracking limit): no match, no crash.
  controller->setFindText("(z|y)*");
  EXPECT_TRUE(counter() == "1/1" || counter() == "none") << counter().toStdString();
  controller->setFindText(".*");
  // The pattern could also match the empty text at the end of the line; a total of one shows that
  // this is not counted.
  EXPECT_EQ(counter(), "1/1");
}

TEST_F(FindPanelTest, EditorKeysOpenAndCloseFind) {
  open("{\"a\": 1}");
  view->editor()->setFocus();
  // Key events are meant for the focused editor, and focus may arrive only after events have run.
  ASSERT_TRUE(waitUntil([&] { return view->editor()->hasFocus(); }));
  QTest::keyClick(view->editor(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(controller->value().has_value());
  EXPECT_FALSE(controller->value()->replaceMode);
  EXPECT_TRUE(findInput()->hasFocus());
  QTest::keyClicks(findInput(), "a");
  EXPECT_EQ(counter(), "1/1");
  QTest::keyClick(findInput(), Qt::Key_Escape);
  EXPECT_FALSE(controller->value().has_value());
  // Escape hands the focus back, so typing continues in the text and the next shortcut reaches the
  // editor.
  EXPECT_TRUE(view->editor()->hasFocus());
  // The platform's binding for Replace differs and may be missing; Ctrl+H stands in when the list
  // is empty.
  const QKeySequence replace =
      QKeySequence::keyBindings(QKeySequence::Replace).value(0, QKeySequence(Qt::CTRL | Qt::Key_H));
  QTest::keySequence(view->editor(), replace);
  ASSERT_TRUE(controller->value().has_value());
  EXPECT_TRUE(controller->value()->replaceMode);
}

// Typing in the editor while find is open updates the matches.
TEST_F(FindPanelTest, EditsSearchAgain) {
  open("a a");
  controller->findMode();
  controller->setFindText("a");
  EXPECT_EQ(counter(), "1/2");
  view->editor()->append(" a");
  // The edit bypasses the controller, and the new search may follow a little later, so the counter
  // is waited for. The first match stays current while the total grows from 2 to 3.
  ASSERT_TRUE(waitUntil([&] { return counter() == "1/3"; }));
}
