// The code editor's documents: a loaded unstyled document folds its blocks by their
// brackets (also after typing), and a text shown after it is styled again.

#include "inspector-support.h"

#include <Qsci/qscilexerjson.h>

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
