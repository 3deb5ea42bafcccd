#pragma once

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QTimer;

namespace corvane {

// A document filled in two steps, so that a long text never holds the window: its text
// is added on any thread (a worker writes it, piece by piece, touching no widget), then
// moved into a Scintilla document on the UI thread a slice at a time (moveToDocument);
// CodeEditor::showDocument then shows the finished document at once.
class CodeDocumentLoader {
 public:
  // For about `bytes` bytes of text (more may be added). An unstyled document keeps no
  // style byte beside each byte of text (half the memory of a styled one): it is drawn
  // in the default style and its blocks fold by their brackets.
  explicit CodeDocumentLoader(size_t bytes, bool styled = true);
  // Frees the document unless an editor took it.
  ~CodeDocumentLoader();
  CodeDocumentLoader(const CodeDocumentLoader&) = delete;
  CodeDocumentLoader& operator=(const CodeDocumentLoader&) = delete;

  // Appends UTF-8 text, on any thread, before the text is moved; false when it could not
  // be taken (out of memory), and every later call is refused.
  bool add(const char* bytes, size_t length);
  bool failed() const { return failed_; }
  // On the UI thread, once all the text is added: moves up to about `bytes` more of it
  // into the document (the text moved is freed); true once all of it is there or the
  // loader has failed.
  bool moveToDocument(size_t bytes);

 private:
  friend class CodeEditor;
  // The finished document, a reference for the caller; null when the loader failed or
  // its document was taken before.
  void* takeDocument();

  size_t bytes_;
  std::deque<std::string> pieces_;  // the text not moved yet
  size_t moved_ = 0;                // of the first piece
  // A never shown editor that holds the document while it fills (made on the UI thread).
  QsciScintillaBase* holder_ = nullptr;
  bool failed_ = false;
  bool taken_ = false;
  bool styled_ = true;
};

// A code editor over QScintilla: line numbers (the cursor's line in its own style),
// a fold-marker column and a separator line in the gutter, UTF-8 text.
class CodeEditor : public QsciScintilla {
  Q_OBJECT
 public:
  struct GutterStyle {
    QFont lineNumberFont;
    QColor lineNumberColor;
    QFont focusedLineNumberFont;
    QColor focusedLineNumberColor;
    QColor background;
    QColor separatorColor;  // drawn as an opaque colour (blended on the background)
    int foldColumnWidth = 20;
    int foldMarkerSize = 7;
  };

  explicit CodeEditor(QWidget* parent = nullptr);
  ~CodeEditor() override;

  void setGutterStyle(const GutterStyle& style);

  // The whole text as UTF-8 bytes (no conversion through UTF-16).
  std::string textBytes() const;
  void setTextBytes(const std::string& text);
  // Shows a loader's document instead of the present one (what is left of its text is
  // moved first), with the same language, settings and empty undo history; the cursor at
  // the start. The loader is left empty. False (and nothing changes) when the loader
  // failed or its document was taken before.
  bool showDocument(CodeDocumentLoader& loader);
  // Shows a text instead of the present one, with an empty undo history and the cursor
  // at the start; in a styled document again when the present one is unstyled.
  void showText(const std::string& text);
  // Whether the shown document keeps styles (see CodeDocumentLoader).
  bool styled() const { return !bracketFolding_; }
  // Moves the cursor to a line and a column (both from 1, the column in bytes) and shows it.
  void moveCursorTo(int line, int column);

  // The number of the line with the cursor (from 0).
  int cursorLine() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Escape with no list or tip open is left to the page (it closes the inspector).
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class FocusedLineNumber;
  void updateLineNumberWidth();
  void placeFocusedLineNumber();
  // Shows `document` (a new reference, taken over) with the present one's settings.
  void adoptDocument(void* document, bool styled);
  // Sets the fold levels of the lines up to the one holding `position` from the
  // brackets outside strings, where the document has no styles for a lexer to read.
  void foldBrackets(long position);

  GutterStyle gutter_;
  FocusedLineNumber* focusedNumber_;
  // The document the editor was made with, kept while a loaded one is shown: the
  // widget's own bookkeeping refers to it until the end.
  void* homeDocument_ = nullptr;
  // The language and lexer properties of the styled documents, taken over by the next.
  QByteArray language_;
  QList<std::pair<QByteArray, QByteArray>> lexerProperties_;
  bool bracketFolding_ = false;  // the shown document is unstyled
  int lineNumberDigits_ = 0;
};

// The search of a code editor: the find text, the options, the replace text and the
// matches with the current one. It does next, previous, replace and replace-all;
// a find panel shows its state and calls these operations. Plain text is searched by
// the editor; regular expressions by Qt's PCRE2 engine (no recursion on long lines).
class CodeFindController : public QObject {
  Q_OBJECT
 public:
  struct Match {
    long start = 0;  // byte positions in the editor
    long end = 0;
    // With regular expressions, the start in UTF-16 units of the searched text, where the
    // replacement matches again (with the text around it) to read the groups.
    qsizetype textStart = 0;
  };
  struct Result {
    int index = 0;  // the current match
    std::vector<Match> matches;
  };
  // What the panel shows; absent while find is closed.
  struct FindValue {
    bool caseSensitive = false;
    bool regex = false;
    bool replaceMode = false;
    std::optional<Result> result;  // absent when nothing matches
  };

  explicit CodeFindController(CodeEditor* editor);

  const std::optional<FindValue>& value() const { return value_; }
  const QString& findText() const { return findText_; }
  const QString& replaceText() const { return replaceText_; }
  // Set while the regular expression does not compile.
  const QString& patternError() const { return patternError_; }

  void setFindText(const QString& text);
  void setReplaceText(const QString& text);

  // Opens find (or leaves replace mode); the find input takes the focus.
  void findMode();
  // Opens find with replace; the replace input takes the focus.
  void replaceMode();
  void close();
  void previousMatch();
  void nextMatch();
  void toggleCaseSensitive();
  void toggleRegex();
  void replaceMatch();
  void replaceAllMatches();

  // Searches again now (it also runs by itself after every change of the text).
  void refresh();

 signals:
  void changed();
  void focusFindInput();
  void focusReplaceInput();

 private:
  std::vector<Match> search(const QRegularExpression& pattern) const;
  std::vector<Match> plainSearch() const;
  std::vector<Match> regexSearch(const QRegularExpression& pattern) const;
  void recompute(bool keepIndex);
  void selectCurrent();
  // The replace text for each match, in the same order; absent where the text no longer
  // holds that match.
  std::vector<std::optional<std::string>> replacementsFor(const std::vector<Match>& matches) const;

  QPointer<CodeEditor> editor_;
  std::optional<FindValue> value_;
  QString findText_;
  QString replaceText_;
  QString patternError_;
  QTimer* refreshTimer_;
  bool editing_ = false;  // while the controller itself changes the text
};

// A code editor with its find controller and a find panel made by `findBuilder`, shown
// above the text (the text starts below the panel's height). Its key bindings: the
// platform's Find (Ctrl+F) opens find, Replace (Ctrl+H, or the platform's own) find and replace, Find Next and
// Find Previous (F3, Shift+F3) move between matches, Escape closes find.
class CodeEditorView : public QWidget {
  Q_OBJECT
 public:
  using FindBuilder = std::function<QWidget*(CodeFindController* controller)>;

  explicit CodeEditorView(const FindBuilder& findBuilder, QWidget* parent = nullptr);

  CodeEditor* editor() const { return editor_; }
  CodeFindController* findController() const { return findController_; }
  QWidget* findPanel() const { return findPanel_; }

 private:
  CodeEditor* editor_;
  CodeFindController* findController_;
  QWidget* findPanel_ = nullptr;
};

}  // namespace corvane
