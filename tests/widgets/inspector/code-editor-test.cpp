// The code editor's documents: a loaded unstyled document folds its blocks by their
// brackets (also after typing), and a text shown after it is styled again.

#include "inspector-support.h"

#include <Qsci/qscilexerjson.h>

#include <QApplication>
#include <QPointer>

#include <memory>
#include <thread>

using namespace corvane;
using namespace corvane::testing;

class CodeEditorDocuments : public InspectorFixture {
 protected:
  void SetUp() override {
    InspectorFixture::SetUp();
    editor = new CodeEditor;
    editor->setLexer(new QsciLexerJSON(editor));
    editor->setFolding(QsciScintilla::BoxedTreeFoldStyle, 1);
    pushPage(editor);
    showWindow();
  }
  void load(const std::string& text, bool styled) {
    CodeDocumentLoader loader(text.size(), styled);
    ASSERT_TRUE(loader.add(text.data(), text.size()));
    ASSERT_TRUE(editor->showDocument(loader));
  }
  // Lines' fold levels (from 0) and whether they head a block, once drawn to the end.
  std::vector<std::pair<int, bool>> levels() {
    editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    std::vector<std::pair<int, bool>> out;
    for (int line = 0; line < editor->lines(); ++line) {
      const long level = editor->SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line));
      out.push_back(
          {static_cast<int>((level & QsciScintillaBase::SC_FOLDLEVELNUMBERMASK) - QsciScintillaBase::SC_FOLDLEVELBASE),
           (level & QsciScintillaBase::SC_FOLDLEVELHEADERFLAG) != 0});
    }
    return out;
  }
  bool lineVisible(int line) {
    return editor->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line)) != 0;
  }

  CodeEditor* editor = nullptr;
};

TEST_F(CodeEditorDocuments, AnUnstyledDocumentFoldsByItsBrackets) {
  // Brackets in strings (escaped quotes too) and an unclosed string count for nothing.
  const std::string text =
      "{\n"                      // 0
      "  \"a\": [\n"             // 1
      "    \"} ] \\\" {\",\n"    // 2
      "    {\"b\": 1}\n"         // 3
      "  ],\n"                   // 4
      "  \"c\": \"unclosed [\n"  // 5
      "  \"d\": {\n"             // 6
      "    \"e\": null\n"        // 7
      "  }\n"                    // 8
      "}";                       // 9
  load(text, false);
  EXPECT_FALSE(editor->styled());
  EXPECT_EQ(editor->textBytes(), text);
  // No style bytes are kept: every character reads as the default style.
  EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 4UL), 0);
  const std::vector<std::pair<int, bool>> expected = {{0, true},  {1, true}, {2, false}, {2, false}, {2, false},
                                                      {1, false}, {1, true}, {2, false}, {2, false}, {1, false}};
  EXPECT_EQ(levels(), expected);

  // The block folds and opens from its head.
  editor->SendScintilla(QsciScintillaBase::SCI_TOGGLEFOLD, 1UL);
  EXPECT_FALSE(lineVisible(2));
  EXPECT_FALSE(lineVisible(4));
  EXPECT_TRUE(lineVisible(5));
  editor->SendScintilla(QsciScintillaBase::SCI_TOGGLEFOLD, 1UL);
  EXPECT_TRUE(lineVisible(2));

  // Typed brackets move the levels of the lines after them.
  editor->setCursorPosition(7, 9);
  QTest::keyClicks(editor, "[");
  EXPECT_EQ(levels()[7], std::make_pair(2, true));
  EXPECT_EQ(levels()[8], std::make_pair(3, false));
  EXPECT_TRUE(editor->isUndoAvailable());
}

TEST_F(CodeEditorDocuments, ATextShownAfterAnUnstyledDocumentIsStyledAgain) {
  load("{\n  \"a\": 1\n}", false);
  ASSERT_FALSE(editor->styled());
  editor->setReadOnly(true);
  editor->showText("{\n  \"key\": [1]\n}");
  EXPECT_TRUE(editor->styled());
  EXPECT_EQ(editor->textBytes(), "{\n  \"key\": [1]\n}") << "shown in a read-only editor too";
  EXPECT_TRUE(editor->isReadOnly()) << "the editor's state goes with it";
  EXPECT_FALSE(editor->isUndoAvailable());
  EXPECT_EQ(levels()[0], std::make_pair(0, true));
  EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 5UL), QsciLexerJSON::Property);
  // A styled document loaded after it keeps the lexer too.
  load("{\"k\": 2}", false);
  load("{\"k\": 2}", true);
  EXPECT_TRUE(editor->styled());
  editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
  EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 2UL), QsciLexerJSON::Property);
}

// A document's text is added on a worker and moved into the document on the UI thread a
// slice at a time: the shown text is the one added, byte for byte (a character or a line
// break cut between two slices or two pieces too), with no undo history; the document
// is taken once.
TEST_F(CodeEditorDocuments, ALoadedDocumentHoldsTheTextMovedInSlices) {
  std::string text = "{\r\n  \"caf\xC3\xA9\": [\r\n";
  for (int i = 0; i < 2000; ++i) text += "    \"\xE2\x82\xAC " + std::to_string(i) + "\",\r\n";
  text += "    0\r\n  ]\r\n}";
  for (const bool styled : {true, false}) {
    SCOPED_TRACE(styled);
    CodeDocumentLoader loader(text.size(), styled);
    bool added = false;
    // Pieces of odd sizes, on another thread, as the inspector's worker adds them.
    std::thread worker([&] {
      for (size_t at = 0; at < text.size(); at += 997)
        if (!loader.add(text.data() + at, std::min<size_t>(997, text.size() - at))) return;
      added = true;
    });
    worker.join();
    ASSERT_TRUE(added);
    int slices = 1;
    while (!loader.moveToDocument(4093)) ++slices;
    EXPECT_EQ(slices, static_cast<int>((text.size() + 4092) / 4093));
    EXPECT_FALSE(loader.failed());
    EXPECT_FALSE(loader.add("x", 1)) << "nothing is added once the text moves";
    ASSERT_TRUE(editor->showDocument(loader));
    EXPECT_EQ(editor->textBytes(), text);
    EXPECT_EQ(editor->styled(), styled);
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETDOCUMENTOPTIONS),
              styled ? QsciScintillaBase::SC_DOCUMENTOPTION_DEFAULT : QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE);
    EXPECT_EQ(editor->lines(), 2005);
    EXPECT_FALSE(editor->isUndoAvailable());
    EXPECT_FALSE(editor->showDocument(loader)) << "the document was taken";
    EXPECT_EQ(editor->textBytes(), text);
  }
}

// A loader let go before an editor took its document frees it, also when the last
// holder is a worker thread.
TEST_F(CodeEditorDocuments, ALoaderLetGoFreesItsDocument) {
  auto loader = std::make_shared<CodeDocumentLoader>(16);
  ASSERT_TRUE(loader->add("{\"a\": 1}", 8));
  ASSERT_FALSE(loader->moveToDocument(4));  // half of it
  QPointer<QWidget> holder;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == "CodeDocumentLoader.holder") holder = top;
  ASSERT_TRUE(holder);
  EXPECT_FALSE(holder->isVisible());
  std::thread([held = std::move(loader)]() mutable { held.reset(); }).join();
  EXPECT_TRUE(holder) << "deleted on its own thread, not on the worker";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(holder);
  editor->setTextBytes("{}");
  EXPECT_EQ(editor->textBytes(), "{}");
}
