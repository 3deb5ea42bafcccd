/*
 * Fills, shows and searches the text of a Scintilla-based editor. Text gathered in memory moves
 * slice by slice into a document held by a hidden editor, and that document's reference then
 * passes to the visible editor, which carries the old document's settings over to it. Documents
 * without styles get their fold levels from a bracket scan that runs when Scintilla asks for
 * styling. The find controller keeps matches as byte ranges, computes them again after text
 * changes and reports its state through signals, while the view ties it to the editor, a panel and
 * the shortcuts. References must be added before others are released, and settings read before the
 * document is swapped.
 */
#include "code-editor.h"

#include "widgets/inspector/json-brackets.h"
#include "widgets/page-parts.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <QSignalBlocker>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace corvane {

namespace {

// Scintilla numbers its margins from the left, so these indices are also the order in which the
// columns are drawn.
constexpr int kNumberMargin = 0;
constexpr int kFoldMargin = 1;
constexpr int kSeparatorMargin = 2;
constexpr int kTextPadding = 4;  // between the gutter and the text

// A fold marker: a square outline with a minus (open block) or a plus (folded block).
QImage foldMarker(int size, const QColor& color, bool folded) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setPen(QPen(color, 1));
  // A one-pixel outline reaches one pixel past the given width and height, hence size - 1: for
  // size 7 it covers pixels 0 to 6.
  painter.drawRect(0, 0, size - 1, size - 1);
  // For size 7 the middle is 3 and the strokes run from 2 to 4, which leaves one clear pixel
  // before the frame on either side. An odd size centres the sign exactly.
  const int mid = size / 2;
  painter.drawLine(2, mid, size - 3, mid);
  if (folded) painter.drawLine(mid, 2, mid, size - 3);
  painter.end();
  return image;
}

// A text property of the present document ("" when it has none).
QByteArray stringResult(const QsciScintillaBase* editor, unsigned int message, const char* key = nullptr) {
  // Asked with a null buffer, Scintilla returns only the length, so the message is sent twice:
  // once to size the buffer and once to fill it.
  const long length = key ? editor->SendScintilla(message, key, static_cast<const char*>(nullptr))
                          : editor->SendScintilla(message, 0UL, static_cast<void*>(nullptr));
  if (length <= 0) return {};
  // One byte more than the length, for the terminating NUL that Scintilla may write.
  QByteArray buffer(static_cast<qsizetype>(length) + 1, '\0');
  if (key)
    editor->SendScintilla(message, key, buffer.data());
  else
    editor->SendScintilla(message, 0UL, static_cast<void*>(buffer.data()));
  // Cuts at the first NUL, so that the extra byte does not become part of the result.
  buffer.truncate(static_cast<qsizetype>(qstrnlen(buffer.constData(), static_cast<size_t>(buffer.size()))));
  return buffer;
}

}  // namespace

// Only notes the expected size and the kind. The holder is a widget and has to be made on the UI
// thread, so it waits for the first moveToDocument.
CodeDocumentLoader::CodeDocumentLoader(size_t bytes, bool styled) : bytes_(bytes), styled_(styled) {}

CodeDocumentLoader::~CodeDocumentLoader() {
  // The holder frees the document with it. A loader let go on another thread (a worker
  // that still held it) has the holder deleted on the thread it belongs to.
  if (!holder_) return;
  if (QThread::currentThread() == holder_->thread())
    delete holder_;
  else
    holder_->deleteLater();
}

// Takes no lock: the caller has to finish adding before the first moveToDocument. From then on
// holder_ is set and further text is refused, as it is after a failure. An empty piece is accepted
// but not stored.
bool CodeDocumentLoader::add(const char* bytes, size_t length) {
  if (failed_ || holder_ || taken_) return false;
  if (length == 0) return true;
  try {
    pieces_.emplace_back(bytes, length);
  } catch (const std::bad_alloc&) {
    // One failed allocation ends the loader for good and frees the text gathered so far;
    // takeDocument then returns null, so a partial text is not shown.
    failed_ = true;
    pieces_.clear();
  }
  return !failed_;
}

// True means that there is nothing left to do, which includes failure, so a caller that loops
// until true has to ask failed() afterwards. The first call makes the holder even when no text was
// added, which gives an empty text a document too.
bool CodeDocumentLoader::moveToDocument(size_t bytes) {
  if (failed_ || taken_) return true;
  if (!holder_) {
    holder_ = new QsciScintillaBase;
    holder_->setObjectName(QStringLiteral("CodeDocumentLoader.holder"));
    holder_->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);  // nobody follows its changes
    const long options =
        styled_ ? QsciScintillaBase::SC_DOCUMENTOPTION_DEFAULT : QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE;
    // The expected size is handed over as the space to reserve, so that the buffer need not be
    // enlarged again and again as slices arrive.
    const long document =
        holder_->SendScintilla(QsciScintillaBase::SCI_CREATEDOCUMENT, static_cast<unsigned long>(bytes_), options);
    // Scintilla reports a failed allocation through its status rather than an exception, so the
    // status is read here and after each append.
    if (!document || holder_->SendScintilla(QsciScintillaBase::SCI_GETSTATUS) != QsciScintillaBase::SC_STATUS_OK) {
      failed_ = true;
      pieces_.clear();
      return true;
    }
    // The holder takes its own reference and frees the document it was made with.
    holder_->SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL, document);
    // This has to follow SCI_SETDOCPOINTER: released earlier, the creator's reference would be the
    // last one and the document would be freed.
    holder_->SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, document);
    // Not recorded for undo: the undo history would hold a second copy of the text.
    holder_->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
  }
  size_t moved = 0;
  // With pieces of 10 and 5 bytes and a limit of 12, the first call moves all 10 and then 2 of the
  // second piece, leaves moved_ at 2 and returns false. The next call moves the remaining 3 and
  // returns true.
  while (!pieces_.empty() && moved < bytes) {
    const std::string& piece = pieces_.front();
    const size_t length = std::min(piece.size() - moved_, bytes - moved);
    holder_->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(length), piece.data() + moved_);
    if (holder_->SendScintilla(QsciScintillaBase::SCI_GETSTATUS) != QsciScintillaBase::SC_STATUS_OK) {
      failed_ = true;
      pieces_.clear();
      return true;
    }
    moved += length;
    moved_ += length;
    if (moved_ == piece.size()) {
      // Dropping each piece as soon as it is moved keeps the text from being held twice. The
      // reference `piece` is dead from here on.
      pieces_.pop_front();
      moved_ = 0;
    }
  }
  return pieces_.empty();
}

void* CodeDocumentLoader::takeDocument() {
  // Moves whatever text is left without a limit. failed_ is tested again because moveToDocument
  // also returns true when it fails.
  if (failed_ || taken_ || !moveToDocument(std::numeric_limits<size_t>::max()) || failed_) return nullptr;
  taken_ = true;
  void* document = holder_->SendScintillaPtrResult(QsciScintillaBase::SCI_GETDOCPOINTER);
  // Added before the holder is deleted, since the holder's reference would otherwise be the last.
  // This one belongs to the caller, who must release it.
  holder_->SendScintilla(QsciScintillaBase::SCI_ADDREFDOCUMENT, 0UL, document);
  delete holder_;  // lets go of its reference
  holder_ = nullptr;
  return document;
}

// The number of the cursor's line drawn over the line-number column in its own style.
class CodeEditor::FocusedLineNumber : public QWidget {
 public:
  // As a child of the viewport it shares the coordinates in which Scintilla reports its points, so
  // placeFocusedLineNumber can use them unchanged.
  explicit FocusedLineNumber(CodeEditor* editor) : QWidget(editor->viewport()), editor_(editor) {
    setObjectName("CodeEditor.focusedLineNumber");
    // Mouse events pass through to the gutter beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  int number = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const GutterStyle& g = editor_->gutter_;
    // The background is filled first because Scintilla still draws the ordinary number under this
    // widget.
    painter.fillRect(rect(), g.background);
    painter.setFont(g.focusedLineNumberFont);
    painter.setPen(g.focusedLineNumberColor);
    painter.drawText(rect().adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, QString::number(number));
  }

 private:
  CodeEditor* editor_;
};

// The base class is complete before the members are built, so viewport() can already serve as the
// parent of the number widget.
CodeEditor::CodeEditor(QWidget* parent) : QsciScintilla(parent), focusedNumber_(new FocusedLineNumber(this)) {
  setObjectName("CodeEditor");
  setAccessibleName(QStringLiteral("JSON text"));
  setUtf8(true);
  setWrapMode(WrapNone);
  setMargins(3);
  setMarginType(kNumberMargin, NumberMargin);
  setFolding(BoxedTreeFoldStyle, kFoldMargin);
  setMarginType(kSeparatorMargin, SymbolMarginColor);
  setMarginWidth(kSeparatorMargin, 1);
  SendScintilla(SCI_SETMARGINLEFT, 0UL, static_cast<long>(kTextPadding));
  // With tracking on, the scroll width grows to the widest line drawn so far. Starting from 1
  // keeps short texts from getting an empty stretch to scroll through.
  SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);

  // The width is updated first because the placing step reads it back from the margin.
  connect(this, &QsciScintilla::linesChanged, this, [this] {
    updateLineNumberWidth();
    placeFocusedLineNumber();
  });
  connect(this, &QsciScintilla::cursorPositionChanged, this, [this] { placeFocusedLineNumber(); });
  // This notice also arrives on scrolling, which moves the line on screen without moving the
  // cursor.
  connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { placeFocusedLineNumber(); });
  // Scintilla sends this only while the container does the styling, which adoptDocument arranges
  // for unstyled documents; foldBrackets returns at once for the others.
  connect(this, &QsciScintillaBase::SCN_STYLENEEDED, this, [this](int position) { foldBrackets(position); });
  updateLineNumberWidth();
}

CodeEditor::~CodeEditor() {
  if (!homeDocument_) return;
  // The widget's own bookkeeping ends with the document it was made with.
  const QSignalBlocker quiet(this);
  // Showing the home document again lets go of the loaded one. Only then is the extra reference
  // returned that adoptDocument took, so the home document stays alive through the swap.
  SendScintilla(SCI_SETDOCPOINTER, 0UL, homeDocument_);
  SendScintilla(SCI_RELEASEDOCUMENT, 0UL, homeDocument_);
}

// The document is taken before anything in the editor changes, so a failed loader leaves the
// present text as it is.
bool CodeEditor::showDocument(CodeDocumentLoader& loader) {
  void* document = loader.takeDocument();
  if (!document) return false;
  adoptDocument(document, loader.styled_);
  // The loader filled the document with undo switched off. It is switched on again here, and the
  // save point makes the new text count as unmodified.
  SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  SendScintilla(SCI_SETSAVEPOINT);
  SendScintilla(SCI_GOTOPOS, 0UL);
  // Swapping documents sends no modification notice, so both signals are emitted by hand: the
  // first adjusts the line-number column, the second makes an open find search again.
  emit linesChanged();
  emit textChanged();
  return true;
}

// A styled document is reused and only its text replaced. An unstyled one cannot gain style bytes,
// so a new document takes its place first.
void CodeEditor::showText(const std::string& text) {
  if (bracketFolding_) {
    void* document = SendScintillaPtrResult(SCI_CREATEDOCUMENT);
    if (!document) throw std::bad_alloc();
    adoptDocument(document, true);
  }
  // Not recorded for undo: the undo history would hold a second copy of the text.
  // Shown in a read-only editor too (only typing is refused there).
  const long readOnly = SendScintilla(SCI_GETREADONLY);
  // Scintilla refuses changes made by code as well while a document is read-only, so the flag is
  // lifted for this one change and then put back as it was found.
  SendScintilla(SCI_SETREADONLY, 0UL);
  SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
  setTextBytes(text);
  SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
  SendScintilla(SCI_SETREADONLY, static_cast<unsigned long>(readOnly));
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  setCursorPosition(0, 0);
}

// The order is fixed: the settings are read while the old document is still shown, then the
// documents are swapped, then the settings are written to the new one. Read after the swap, they
// would be the new document's defaults.
void CodeEditor::adoptDocument(void* document, bool styled) {
  // What Scintilla keeps with a document rather than with the view: taken over.
  const long codePage = SendScintilla(SCI_GETCODEPAGE);
  const long eolMode = SendScintilla(SCI_GETEOLMODE);
  const long tabWidth = SendScintilla(SCI_GETTABWIDTH);
  const long indent = SendScintilla(SCI_GETINDENT);
  const long useTabs = SendScintilla(SCI_GETUSETABS);
  const long readOnly = SendScintilla(SCI_GETREADONLY);
  // When several unstyled documents follow one another, language_ and lexerProperties_ keep what
  // the last styled one had, ready for the next styled one.
  if (!bracketFolding_) {
    // An unstyled document has no lexer: the styled one before it holds the language.
    language_ = stringResult(this, SCI_GETLEXERLANGUAGE);
    QList<QByteArray> names = stringResult(this, SCI_PROPERTYNAMES).split('\n');
    // The fold properties are asked for by name in case the lexer does not list them. One that it
    // does list is stored twice with the same value, and setting it twice changes nothing.
    names << "fold"
          << "fold.compact"
          << "fold.comment";
    lexerProperties_.clear();
    for (const QByteArray& name : names)
      if (!name.isEmpty()) lexerProperties_.push_back({name, stringResult(this, SCI_GETPROPERTY, name.constData())});
  }

  // Done at the first swap only. The added reference keeps the home document alive once the editor
  // lets go of it, and the destructor gives it back.
  if (!homeDocument_) {
    homeDocument_ = SendScintillaPtrResult(SCI_GETDOCPOINTER);
    SendScintilla(SCI_ADDREFDOCUMENT, 0UL, homeDocument_);
  }
  SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
  SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);  // the editor holds it now; the one before is freed
  bracketFolding_ = !styled;

  SendScintilla(SCI_SETCODEPAGE, static_cast<unsigned long>(codePage));
  SendScintilla(SCI_SETEOLMODE, static_cast<unsigned long>(eolMode));
  SendScintilla(SCI_SETTABWIDTH, static_cast<unsigned long>(tabWidth));
  SendScintilla(SCI_SETINDENT, static_cast<unsigned long>(indent));
  SendScintilla(SCI_SETUSETABS, static_cast<unsigned long>(useTabs));
  SendScintilla(SCI_SETREADONLY, static_cast<unsigned long>(readOnly));
  if (bracketFolding_) {
    // Styling is asked of the editor (SCN_STYLENEEDED), which sets only fold levels.
    SendScintilla(SCI_SETLEXER, static_cast<unsigned long>(SCLEX_CONTAINER));
    return;
  }
  // The lexer styles (and so folds) only what is drawn, as it does after a typed change.
  if (!language_.isEmpty()) SendScintilla(SCI_SETLEXERLANGUAGE, 0UL, language_.constData());
  for (const auto& [name, value] : lexerProperties_)
    if (!value.isEmpty()) SendScintilla(SCI_SETPROPERTY, name.constData(), value.constData());
}

// Works on whole lines, from the one where styling last stopped to the one holding `position`, and
// carries the nesting level from line to line. It reports the range as styled at the end, which is
// how the next request knows where to go on.
void CodeEditor::foldBrackets(long position) {
  if (!bracketFolding_) return;
  const long length = SendScintilla(SCI_GETLENGTH);
  // Styling may have stopped in the middle of a line. The scan goes back to that line's start,
  // because the line's level and any open string depend on all of it.
  long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(SendScintilla(SCI_GETENDSTYLED)));
  const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  const long lastLine = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(std::min(position, length)));
  const long end = lastLine + 1 < SendScintilla(SCI_GETLINECOUNT)
                       ? SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(lastLine + 1))
                       : length;
  // Each line's level holds the level at its start and, above it, the level after it
  // (as Scintilla's own folders keep them), so a later pass starts from the line before.
  int level = SC_FOLDLEVELBASE;
  if (line > 0) {
    const long before = SendScintilla(SCI_GETFOLDLEVEL, static_cast<unsigned long>(line - 1));
    level = static_cast<int>(before >> 16);
    // A line without a stored following level has zero in the upper half. Its own level is used
    // instead.
    if (level < SC_FOLDLEVELBASE) level = static_cast<int>(before & SC_FOLDLEVELNUMBERMASK);
  }
  // The text is read in place instead of being copied; the loop changes fold levels but not the
  // text.
  const auto* text =
      reinterpret_cast<const char*>(SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
  if (text && end > start) {
    int next = level;
    JsonBracketScanner scanner;
    for (long i = 0; i < end - start; ++i) {
      const char c = text[i];
      const int move = scanner.step(c);
      // The limits keep the level inside its number bits, so deep nesting cannot spill into the
      // flag bits and surplus closing brackets cannot go below the base.
      if (move > 0) next = std::min(next + 1, static_cast<int>(SC_FOLDLEVELNUMBERMASK));
      if (move < 0) next = std::max(next - 1, static_cast<int>(SC_FOLDLEVELBASE));
      // A CR followed by LF is not counted, so the pair ends one line, at the LF. A CR alone ends
      // a line as well.
      const bool lineEnd = c == '\n' || (c == '\r' && (i + 1 == end - start || text[i + 1] != '\n'));
      if (lineEnd || i + 1 == end - start) {
        // With the base at 0x400, a first line "{" starts at 0x400 and ends at 0x401, which packs
        // to 0x04010400 plus the header flag. The matching "}" line gives 0x04000401 and so folds
        // away with its block. A line "}, {" ends at the level where it began and gets no header
        // flag.
        int lineLevel = level | next << 16;
        if (next > level) lineLevel |= SC_FOLDLEVELHEADERFLAG;
        if (lineLevel != SendScintilla(SCI_GETFOLDLEVEL, static_cast<unsigned long>(line)))
          SendScintilla(SCI_SETFOLDLEVEL, static_cast<unsigned long>(line), static_cast<long>(lineLevel));
        ++line;
        level = next;
        scanner.endString();  // an unclosed one ends with its line
      }
    }
  }
  // This moves Scintilla's end-of-styling mark to `end`. Without it the same lines would be asked
  // for again.
  SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(start), 0L);
  SendScintilla(SCI_SETSTYLING, static_cast<unsigned long>(end - start), 0L);
}

void CodeEditor::setGutterStyle(const GutterStyle& style) {
  gutter_ = style;
  setMarginsFont(style.lineNumberFont);
  setMarginsForegroundColor(style.lineNumberColor);
  setMarginsBackgroundColor(style.background);
  setFoldMarginColors(style.background, style.background);
  setMarginWidth(kFoldMargin, style.foldColumnWidth);
  setMarginBackgroundColor(kSeparatorMargin, style.separatorColor);
  // Fold markers as small images; the connecting lines of the tree style are left out.
  const QImage open = foldMarker(style.foldMarkerSize, style.lineNumberColor, false);
  const QImage folded = foldMarker(style.foldMarkerSize, style.lineNumberColor, true);
  // Nested block headers have markers of their own (the MID and END ones). They get the same
  // images, so a marker looks alike at any depth.
  for (int marker : {SC_MARKNUM_FOLDEROPEN, SC_MARKNUM_FOLDEROPENMID})
    SendScintilla(SCI_MARKERDEFINERGBAIMAGE, static_cast<unsigned long>(marker), open);
  for (int marker : {SC_MARKNUM_FOLDER, SC_MARKNUM_FOLDEREND})
    SendScintilla(SCI_MARKERDEFINERGBAIMAGE, static_cast<unsigned long>(marker), folded);
  for (int marker : {SC_MARKNUM_FOLDERSUB, SC_MARKNUM_FOLDERTAIL, SC_MARKNUM_FOLDERMIDTAIL})
    SendScintilla(SCI_MARKERDEFINE, static_cast<unsigned long>(marker), static_cast<long>(SC_MARK_EMPTY));
  // Zero matches no digit count, which forces the column to be measured again: the font may have
  // changed while the number of digits did not.
  lineNumberDigits_ = 0;
  updateLineNumberWidth();
  placeFocusedLineNumber();
}

// Built with the document's length rather than up to a NUL, so NUL bytes in the text are kept.
std::string CodeEditor::textBytes() const {
  const long length = SendScintilla(SCI_GETLENGTH);
  const auto* bytes = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
  return bytes ? std::string(bytes, static_cast<size_t>(length)) : std::string();
}

// SCI_SETTEXT takes a NUL-terminated string, so the text ends at its first NUL byte.
void CodeEditor::setTextBytes(const std::string& text) { SendScintilla(SCI_SETTEXT, uintptr_t(0), text.c_str()); }

// Values below 1 count as 1, and a column past the end stops at the line end: column 10 on a line
// of 4 bytes asks for start + 9 and gets start + 4. Scintilla answers -1 for a line beyond the
// text, and the cursor then stays where it is.
void CodeEditor::moveCursorTo(int line, int column) {
  const long lineIndex = std::max(0, line - 1);
  const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(lineIndex));
  if (start < 0) return;
  const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(lineIndex));
  const long position = std::clamp(start + std::max(0, column - 1), start, end);
  // Opens any folded block around the line first, so that the cursor does not land in hidden text.
  SendScintilla(SCI_ENSUREVISIBLEENFORCEPOLICY, static_cast<unsigned long>(lineIndex));
  SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(position));
}

int CodeEditor::cursorLine() const {
  const long position = SendScintilla(SCI_GETCURRENTPOS);
  return static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
}

void CodeEditor::resizeEvent(QResizeEvent* event) {
  QsciScintilla::resizeEvent(event);
  placeFocusedLineNumber();
}

void CodeEditor::updateLineNumberWidth() {
  // At least two digits are assumed, and the sample has one more as padding: up to 99 lines the
  // column is as wide as "999", from 100 lines as wide as "9999". Most edits leave the count alone
  // and return early.
  const int digits = std::max(2, static_cast<int>(QString::number(std::max(1, lines())).size()));
  if (digits == lineNumberDigits_) return;
  lineNumberDigits_ = digits;
  setMarginWidth(kNumberMargin, QString(digits + 1, QLatin1Char('9')));
}

void CodeEditor::placeFocusedLineNumber() {
  const int line = cursorLine();
  const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  const int y = static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, lineStart));
  const int height = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
  const int width = static_cast<int>(SendScintilla(SCI_GETMARGINWIDTHN, static_cast<unsigned long>(kNumberMargin)));
  const bool visible = SendScintilla(SCI_GETLINEVISIBLE, static_cast<unsigned long>(line)) != 0;
  // Hidden when the line is folded away, wholly outside the viewport or without a number column. A
  // line cut by the top edge still counts as visible: y = -5 with height 16 leaves 11 pixels.
  if (!visible || y + height <= 0 || y >= viewport()->height() || width <= 0) {
    focusedNumber_->hide();
    return;
  }
  focusedNumber_->number = line + 1;
  focusedNumber_->setGeometry(0, y, width, height);
  focusedNumber_->show();
  focusedNumber_->update();
}

// ---- CodeFindController ----

CodeFindController::CodeFindController(CodeEditor* editor)
    : QObject(editor), editor_(editor), refreshTimer_(new QTimer(this)) {
  // With an interval of 0 the search runs when control returns to the event loop, and restarting a
  // waiting timer does not add a second run. Many changes in one go thus cost one search.
  refreshTimer_->setSingleShot(true);
  refreshTimer_->setInterval(0);
  connect(refreshTimer_, &QTimer::timeout, this, [this] { recompute(true); });
  // Every change of the text searches again once the change is done.
  connect(editor, &QsciScintilla::textChanged, this, [this] {
    // While editing_ is set the controller is changing the text itself and searches again on its
    // own, so no search is scheduled here.
    if (value_ && !editing_) refreshTimer_->start();
  });
}

void CodeFindController::setFindText(const QString& text) {
  if (text == findText_) return;
  findText_ = text;
  // While find is closed the text is only remembered; findMode or replaceMode searches for it on
  // opening.
  if (!value_) return;
  recompute(false);
  selectCurrent();
}

// The matches do not depend on this text, so nothing is searched again.
void CodeFindController::setReplaceText(const QString& text) {
  if (text == replaceText_) return;
  replaceText_ = text;
  emit changed();
}

void CodeFindController::findMode() {
  if (!value_) value_ = FindValue{};
  value_->replaceMode = false;
  // Emits changed() before the focus request below, so listeners see the open state before they
  // are asked to focus the input.
  recompute(false);
  emit focusFindInput();
}

void CodeFindController::replaceMode() {
  if (!value_) value_ = FindValue{};
  value_->replaceMode = true;
  recompute(false);
  emit focusReplaceInput();
}

void CodeFindController::close() {
  if (!value_) return;
  // Drops the matches and the options, so find opens next time with case and regex off. The find
  // and replace texts are kept.
  value_.reset();
  refreshTimer_->stop();
  emit changed();
  if (editor_) editor_->setFocus();
}

void CodeFindController::previousMatch() {
  if (!value_ || !value_->result) return;
  Result& r = *value_->result;
  const int n = static_cast<int>(r.matches.size());
  // n is added because % keeps the sign of a negative left side: from index 0 of 5 matches this
  // gives 4. n cannot be 0, since recompute leaves no result when nothing matches.
  r.index = (r.index - 1 + n) % n;
  selectCurrent();
  emit changed();
}

void CodeFindController::nextMatch() {
  if (!value_ || !value_->result) return;
  Result& r = *value_->result;
  r.index = (r.index + 1) % static_cast<int>(r.matches.size());
  selectCurrent();
  emit changed();
}

void CodeFindController::toggleCaseSensitive() {
  if (!value_) return;
  value_->caseSensitive = !value_->caseSensitive;
  recompute(false);
  selectCurrent();
}

void CodeFindController::toggleRegex() {
  if (!value_) return;
  value_->regex = !value_->regex;
  recompute(false);
  selectCurrent();
}

void CodeFindController::refresh() {
  // A search still waiting on the timer would only repeat this one.
  refreshTimer_->stop();
  recompute(true);
}

std::vector<CodeFindController::Match> CodeFindController::search(const QRegularExpression& pattern) const {
  if (!editor_ || !value_ || findText_.isEmpty()) return {};
  return value_->regex ? regexSearch(pattern) : plainSearch();
}

std::vector<CodeFindController::Match> CodeFindController::plainSearch() const {
  const QByteArray needle = findText_.toUtf8();
  const long length = editor_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  editor_->SendScintilla(QsciScintillaBase::SCI_SETSEARCHFLAGS,
                         static_cast<unsigned long>(value_->caseSensitive ? QsciScintillaBase::SCFIND_MATCHCASE : 0));
  std::vector<Match> matches;
  long from = 0;
  while (from < length) {
    // Set again for each round, because a hit shrinks the target to the match itself.
    editor_->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), length);
    const long found = editor_->SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET,
                                              static_cast<uintptr_t>(needle.size()), needle.constData());
    if (found < 0) break;
    const long end = editor_->SendScintilla(QsciScintillaBase::SCI_GETTARGETEND);
    matches.push_back({found, end});
    // Going on after the match means that matches do not overlap: "aa" in "aaaaa" is found at 0
    // and 2. The other branch keeps an empty hit from repeating forever.
    from = end > found ? end : found + 1;
  }
  return matches;
}

namespace {

// Shared by recompute and replacementsFor, so a replacement matches with the same options as the
// search. The multiline option lets ^ and $ match at every line.
QRegularExpression findPattern(const QString& text, bool caseSensitive) {
  QRegularExpression::PatternOptions options = QRegularExpression::MultilineOption;
  if (!caseSensitive) options |= QRegularExpression::CaseInsensitiveOption;
  return QRegularExpression(text, options);
}

// UTF-8 length of the UTF-16 code units [from, to) of `text`.
long utf8Length(const QString& text, qsizetype from, qsizetype to) {
  long bytes = 0;
  for (qsizetype i = from; i < to; ++i) {
    const char16_t c = text.at(i).unicode();
    // A surrogate pair is one character of 4 bytes, so both units are consumed together; an
    // unpaired one falls to the 3-byte case. "aé€" gives 1 + 2 + 3 = 6.
    if (QChar::isHighSurrogate(c) && i + 1 < to && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
      bytes += 4;
      ++i;
    } else {
      bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
  }
  return bytes;
}

}  // namespace

std::vector<CodeFindController::Match> CodeFindController::regexSearch(const QRegularExpression& pattern) const {
  if (!pattern.isValid()) return {};
  const QString text = QString::fromUtf8(editor_->textBytes());
  std::vector<Match> matches;
  qsizetype unitAt = 0;  // a UTF-16 offset and its byte position, moved forward match by match
  long byteAt = 0;
  auto it = pattern.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedLength() == 0) continue;  // empty matches are not results
    // Counting only from the previous match keeps the whole pass linear. In "é=1, é=2" with \d,
    // the first match is unit 2 and byte 3; the next, at unit 7, adds the 5 bytes of units 3 to 6
    // to the earlier end 4 and starts at byte 9.
    const long start = byteAt + utf8Length(text, unitAt, m.capturedStart());
    const long end = start + utf8Length(text, m.capturedStart(), m.capturedEnd());
    unitAt = m.capturedEnd();
    byteAt = end;
    matches.push_back({start, end, m.capturedStart()});
  }
  return matches;
}

// Finds the matches and picks the current one but does not select it. Callers that should move the
// view call selectCurrent afterwards; the timer does not, so typing in the editor leaves the
// cursor alone.
void CodeFindController::recompute(bool keepIndex) {
  if (!value_) return;
  patternError_.clear();
  QRegularExpression pattern;
  if (value_->regex && !findText_.isEmpty()) {
    pattern = findPattern(findText_, value_->caseSensitive);
    if (!pattern.isValid()) patternError_ = pattern.errorString();
  }
  const std::optional<Result> previous = std::move(value_->result);
  std::vector<Match> matches = search(pattern);
  if (matches.empty()) {
    // No matches is stored as an absent result, not an empty list, so the other methods may index
    // the list without a check of their own.
    value_->result.reset();
  } else {
    int index = 0;
    if (keepIndex && previous) {
      // Keeps the place by number after an edit: index 4 becomes 2 when only 3 matches are left.
      index = std::min(previous->index, static_cast<int>(matches.size()) - 1);
    } else if (editor_) {
      // The first match from the cursor on (the start of the selection).
      const long from = editor_->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
      // Relies on both searches returning matches in ascending order. With starts 10, 30 and 50, a
      // selection at 30 picks index 1, and one at 60 wraps round to 0.
      auto at = std::lower_bound(matches.begin(), matches.end(), from,
                                 [](const Match& m, long position) { return m.start < position; });
      index = at == matches.end() ? 0 : static_cast<int>(at - matches.begin());
    }
    value_->result = Result{index, std::move(matches)};
  }
  emit changed();
}

void CodeFindController::selectCurrent() {
  if (!editor_ || !value_ || !value_->result) return;
  const Match& m = value_->result->matches[static_cast<size_t>(value_->result->index)];
  const long line =
      editor_->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(m.start));
  editor_->SendScintilla(QsciScintillaBase::SCI_ENSUREVISIBLEENFORCEPOLICY, static_cast<unsigned long>(line));
  // The selection now starts at the match, so a following recompute(false) begins there.
  // Lengthening the find text therefore stays on the same match while it still fits.
  editor_->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(m.start), m.end);
}

// The replace text; with regular expressions, $1 or \1 stand for the match's groups. The
// pattern matches again at each match's start in the whole text, so that lookaround, \b
// and line anchors see the same text around it as the search did.
std::vector<std::optional<std::string>> CodeFindController::replacementsFor(const std::vector<Match>& matches) const {
  if (!value_->regex) {
    return std::vector<std::optional<std::string>>(matches.size(), replaceText_.toUtf8().toStdString());
  }
  const QRegularExpression pattern = findPattern(findText_, value_->caseSensitive);
  const QString text = QString::fromUtf8(editor_->textBytes());
  std::vector<std::optional<std::string>> out;
  out.reserve(matches.size());
  for (const Match& match : matches) {
    const QRegularExpressionMatch m = pattern.match(text, match.textStart, QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchorAtOffsetMatchOption);
    // The text changed since the search: leave that place alone.
    if (!m.hasMatch() || m.capturedLength() == 0 ||
        utf8Length(text, m.capturedStart(), m.capturedEnd()) != match.end - match.start) {
      out.emplace_back();
      continue;
    }
    QString replacement;
    for (qsizetype i = 0; i < replaceText_.size(); ++i) {
      const QChar c = replaceText_.at(i);
      // Takes exactly one digit: "$12" is group 1 followed by "2", and $0 is the whole match. With
      // (\w+)=(\d+) on "a=1", the text "$2=$1" gives "1=a". A group beyond the last captured one
      // adds nothing, and a sign without a digit after it is kept as typed.
      if ((c == '$' || c == '\\') && i + 1 < replaceText_.size() && replaceText_.at(i + 1).isDigit()) {
        const int group = replaceText_.at(i + 1).digitValue();
        if (group <= m.lastCapturedIndex()) replacement += m.captured(group);
        ++i;
      } else {
        replacement += c;
      }
    }
    out.emplace_back(replacement.toUtf8().toStdString());
  }
  return out;
}

void CodeFindController::replaceMatch() {
  if (!editor_ || !value_ || !value_->result) return;
  // A copy, because the search that follows replaces the list.
  const Match m = value_->result->matches[static_cast<size_t>(value_->result->index)];
  const std::optional<std::string> replacement = replacementsFor({m}).front();
  if (!replacement) {
    refresh();
    return;
  }
  editing_ = true;
  editor_->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(m.start), m.end);
  editor_->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<uintptr_t>(replacement->size()),
                         replacement->c_str());
  editing_ = false;
  // Go on with the next match after the replaced text.
  const long after = m.start + static_cast<long>(replacement->size());
  // The cursor goes behind the new text, and recompute(false) starts from it. Replacing bytes 10
  // to 13 with 5 bytes continues at 15, so a replacement that contains the find text is not the
  // next match straight away.
  editor_->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(after), after);
  recompute(false);
  selectCurrent();
}

void CodeFindController::replaceAllMatches() {
  if (!editor_ || !value_ || !value_->result) return;
  const std::vector<Match> matches = value_->result->matches;
  // All replacements are worked out before the first edit, since textStart refers to the text as
  // it was searched.
  const std::vector<std::optional<std::string>> replacements = replacementsFor(matches);
  editing_ = true;
  // Groups the edits so that a single undo takes back the whole replacement.
  editor_->beginUndoAction();
  // From the last match back, so that the positions before each one stay as they were.
  for (size_t i = matches.size(); i-- > 0;) {
    if (!replacements[i]) continue;
    const std::string& replacement = *replacements[i];
    editor_->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(matches[i].start),
                           matches[i].end);
    editor_->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<uintptr_t>(replacement.size()),
                           replacement.c_str());
  }
  editor_->endUndoAction();
  editing_ = false;
  refreshTimer_->stop();
  recompute(false);
}

void CodeEditor::keyPressEvent(QKeyEvent* event) {
  // An ignored key event goes on to the parent widget. With a list or call tip open, Escape goes
  // to Scintilla instead, which closes it.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !isListActive() && !isCallTipActive()) {
    event->ignore();
    return;
  }
  QsciScintilla::keyPressEvent(event);
}

// ---- CodeEditorView ----

CodeEditorView::CodeEditorView(const FindBuilder& findBuilder, QWidget* parent)
    : QWidget(parent), editor_(new CodeEditor(this)), findController_(new CodeFindController(editor_)) {
  setObjectName("CodeEditorView");
  auto* layout = columnLayoutOf(this);
  // The builder may be empty or return null; the view then has no panel, while the shortcuts still
  // drive the controller.
  if (findBuilder) findPanel_ = findBuilder(findController_);
  if (findPanel_) layout->addWidget(findPanel_);
  layout->addWidget(editor_, 1);

  auto bind = [this](QList<QKeySequence> keys, auto action) {
    auto* shortcut = new QShortcut(this);
    shortcut->setKeys(keys);
    // The keys work with the focus in the text or in the panel, but not elsewhere in the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, findController_, action);
    return shortcut;
  };
  QList<QKeySequence> replaceKeys = QKeySequence::keyBindings(QKeySequence::Replace);
  if (replaceKeys.isEmpty()) replaceKeys << QKeySequence(Qt::CTRL | Qt::Key_H);
  bind(QKeySequence::keyBindings(QKeySequence::Find), &CodeFindController::findMode);
  bind(replaceKeys, &CodeFindController::replaceMode);
  bind(QKeySequence::keyBindings(QKeySequence::FindNext), &CodeFindController::nextMatch);
  bind(QKeySequence::keyBindings(QKeySequence::FindPrevious), &CodeFindController::previousMatch);
  QShortcut* escape = bind({QKeySequence(Qt::Key_Escape)}, &CodeFindController::close);
  // An enabled shortcut would take Escape before the editor could pass it on to its parent, so it
  // is active only while find is open.
  escape->setEnabled(false);
  connect(findController_, &CodeFindController::changed, escape,
          [this, escape] { escape->setEnabled(findController_->value().has_value()); });
}

}  // namespace corvane
