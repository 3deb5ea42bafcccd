#include "json-viewer.h"

#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "utilities/json-limits.h"
#include "utilities/worker.h"
#include "widgets/navigator.h"
#include "widgets/page-parts.h"
#include "widgets/inspector/code-editor.h"
#include "widgets/inspector/colored-json-viewer.h"
#include "widgets/icons.h"
#include "widgets/inspector/json-editor-find-replace.h"
#include "widgets/keyboard-access.h"
#include "widgets/loading-screen.h"
#include "widgets/snackbar.h"

#include <Qsci/qscilexerjson.h>

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace corvane {

namespace {

// Fixed colours of the inspector, the same in both palettes.
const QColor kPageBackground = QColor::fromRgba(0xFF1E1E1E);
const QColor kScrollThumb = QColor::fromRgba(0xFF4D4D4D);
const QColor kScrollTrack = QColor::fromRgba(0xFF1E1E1E);
const QColor kEditorText = QColor::fromRgba(0xFFFFFFFF);
const QColor kCursor = QColor::fromRgba(0xFFC0C0C0);
const QColor kSeparator = QColor::fromRgba(0x99FFFFFF);  // white at 60 %
const QColor kSelection = QColor::fromRgba(0xFF264F78);
const QColor kSnackbar = QColor::fromRgba(0xFF322F35);
const QColor kErrorText = QColor::fromRgba(0xFFFF8A80);
const QColor kRed = QColor::fromRgba(0xFFF44336);           // the toolkit's standard red
const QColor kDisabledIcon = QColor::fromRgba(0x61FFFFFF);  // white at 38 %
constexpr int kEditorFontSize = 12;
constexpr int kCursorWidth = 2;

template <typename E>
QString enumText(const char* type, E value, std::initializer_list<const char*> names) {
  return QString("%1.%2").arg(type, *(names.begin() + static_cast<int>(value)));
}

QColor blend(const QColor& over, const QColor& under) {
  const double a = over.alphaF();
  return QColor::fromRgbF(over.redF() * a + under.redF() * (1 - a), over.greenF() * a + under.greenF() * (1 - a),
                          over.blueF() * a + under.blueF() * (1 - a));
}

// The editor takes one family name: the family that the font's list resolves to here.
QFont singleFamily(QFont font) {
  const QString family = QFontInfo(font).family();
  font.setFamilies({});
  font.setFamily(family);
  return font;
}

QFont codeFont(const CodeHighlightStyle& style, const QFont& base) {
  TextStyle text;
  text.fontSize = style.fontSize;
  text.fontWeight = style.fontWeight;
  if (!style.fontFamilies.isEmpty()) text.fontFamilies = style.fontFamilies;
  QFont font = text.font(base);
  font.setStyleHint(QFont::Monospace);
  font.setItalic(style.italic);
  return singleFamily(font);
}

// Whether a container in `root` lies deeper than `limit` levels (walked without recursion).
bool nestedDeeperThan(const Json& root, int limit) {
  std::vector<std::pair<const Json*, int>> stack{{&root, 1}};
  while (!stack.empty()) {
    const auto [json, depth] = stack.back();
    stack.pop_back();
    if (!json->is_structured()) continue;
    if (depth > limit) return true;
    for (const Json& child : *json)
      if (child.is_structured()) stack.push_back({&child, depth + 1});
  }
  return false;
}

// Line and column (from 1; the column in bytes) of a byte offset.
std::pair<int, int> placeOf(const std::string& text, size_t offset) {
  offset = std::min(offset, text.size());
  int line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return {line, static_cast<int>(offset - lineStart) + 1};
}

// The part of a reader's message after its place: "[json.exception.parse_error.101]
// parse error at byte 7: the text is not valid JSON" gives "the text is not valid JSON".
QString readerDetail(const char* what) {
  QString message = QString::fromUtf8(what);
  if (message.startsWith("[json.exception.")) {
    const qsizetype end = message.indexOf("] ");
    if (end > 0) message = message.mid(end + 2);
  }
  const qsizetype detail = message.indexOf(": ");
  return detail >= 0 ? message.mid(detail + 2) : message;
}

std::string indentedText(const Json& data) { return data.dump(2, ' ', false, Json::error_handler_t::replace); }

// Counts the UTF-16 code units of the indented text as it is written, without keeping
// it, and stops as soon as the count passes a limit.
class CountingOutput : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  struct Exceeded {};
  explicit CountingOutput(qsizetype limit) : limit_(limit) {}
  void write_character(char c) override { add(&c, 1); }
  void write_characters(const char* s, std::size_t length) override { add(s, length); }

 private:
  void add(const char* s, std::size_t length) {
    units_ += JsonViewer::utf16Length(std::string_view(s, length));
    if (units_ > limit_) throw Exceeded{};
  }
  qsizetype limit_;
  qsizetype units_ = 0;
};

bool indentedLengthExceeds(const Json& data, qsizetype limit) {
  try {
    nlohmann::detail::serializer<Json> writer(std::make_shared<CountingOutput>(limit), ' ',
                                              Json::error_handler_t::replace);
    writer.dump(data, true, false, 2);
  } catch (const CountingOutput::Exceeded&) {
    return true;
  }
  return false;
}

// Measures the indented text as it is written, without keeping it: its bytes and its
// longest line.
class MeasuringOutput : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  void write_character(char c) override { write_characters(&c, 1); }
  void write_characters(const char* s, std::size_t length) override {
    const char* end = s + length;
    for (const char* at = s; at < end;) {
      const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
      if (!lineEnd) {
        line_ += static_cast<size_t>(end - at);
        break;
      }
      line_ += static_cast<size_t>(lineEnd - at);
      longest_ = std::max(longest_, line_);
      line_ = 0;
      at = lineEnd + 1;
    }
    bytes_ += length;
  }
  size_t bytes() const { return bytes_; }
  size_t longestLine() const { return std::max(longest_, line_); }

 private:
  size_t bytes_ = 0;
  size_t line_ = 0;
  size_t longest_ = 0;
};

struct TextMeasure {
  size_t bytes = 0;
  size_t longestLine = 0;
};

TextMeasure measureIndented(const Json& data) {
  auto output = std::make_shared<MeasuringOutput>();
  nlohmann::detail::serializer<Json> writer(output, ' ', Json::error_handler_t::replace);
  writer.dump(data, true, false, 2);
  return {output->bytes(), output->longestLine()};
}

// Text goes into the editor's document in pieces of this size.
constexpr size_t kEditorLoadChunk = 1 << 16;
// The text moved into the document at each turn of the UI thread's event loop.
constexpr size_t kEditorMoveSlice = size_t(1) << 20;

// Writes the indented text into a document being loaded, a piece at a time.
class LoaderOutput : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  explicit LoaderOutput(CodeDocumentLoader& loader) : loader_(loader) { buffer_.reserve(kEditorLoadChunk); }
  void write_character(char c) override {
    buffer_.push_back(c);
    if (buffer_.size() >= kEditorLoadChunk) flush();
  }
  void write_characters(const char* s, std::size_t length) override {
    if (buffer_.size() + length > kEditorLoadChunk) flush();
    if (length >= kEditorLoadChunk)
      loader_.add(s, length);
    else
      buffer_.append(s, length);
  }
  void flush() {
    loader_.add(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

 private:
  CodeDocumentLoader& loader_;
  std::string buffer_;
};

void writeIndented(const Json& data, CodeDocumentLoader& loader) {
  auto output = std::make_shared<LoaderOutput>(loader);
  nlohmann::detail::serializer<Json> writer(output, ' ', Json::error_handler_t::replace);
  writer.dump(data, true, false, 2);
  output->flush();
}

// Runs `work` on the shared pool, then `done` on the UI thread from its event loop,
// unless `context` has gone by then (its result is then dropped with it). `done` never
// runs inside this call, even when the worker has finished before it returns.
void onWorker(QObject* context, std::function<void()> work, std::function<void()> done) {
  QCoro::connect(runOnWorker(std::move(work)), context, [done = std::move(done)] { done(); });
}

// The JSON lexer's styles and the highlight classes they take their look from.
struct LexerClass {
  int style;
  const char* highlightClass;
};
constexpr LexerClass kLexerClasses[] = {
    {QsciLexerJSON::Default, "root"},         {QsciLexerJSON::Number, "number"},
    {QsciLexerJSON::String, "string"},        {QsciLexerJSON::UnclosedString, "string"},
    {QsciLexerJSON::Property, "attr"},        {QsciLexerJSON::EscapeSequence, "subst"},
    {QsciLexerJSON::CommentLine, "comment"},  {QsciLexerJSON::CommentBlock, "comment"},
    {QsciLexerJSON::Operator, "punctuation"}, {QsciLexerJSON::IRI, "link"},
    {QsciLexerJSON::IRICompact, "link"},      {QsciLexerJSON::Keyword, "literal"},
    {QsciLexerJSON::KeywordLD, "keyword"},    {QsciLexerJSON::Error, "root"},
};

// Colours the editor by the highlight theme, or (plain) all in the root style.
void applyTheme(QsciLexerJSON* lexer, bool plain) {
  const QMap<QString, CodeHighlightStyle> theme = JsonViewer::codeEditorTheme();
  const CodeHighlightStyle root = theme.value("root");
  const QFont rootFont = codeFont(root, QFont());
  lexer->setDefaultFont(rootFont);
  lexer->setDefaultColor(*root.color);
  lexer->setDefaultPaper(*root.background);
  for (const LexerClass& entry : kLexerClasses) {
    CodeHighlightStyle style = plain ? root : theme.value(entry.highlightClass);
    if (!style.color) style.color = root.color;
    if (!style.fontWeight) style.fontWeight = root.fontWeight;
    style.fontSize = root.fontSize;
    style.fontFamilies = root.fontFamilies;
    lexer->setColor(*style.color, entry.style);
    lexer->setPaper(*root.background, entry.style);
    lexer->setFont(codeFont(style, rootFont), entry.style);
  }
}

// Whether a text is small enough to highlight: at most 4 MiB, no line over 1 MiB.
bool highlightable(const std::string& text) {
  if (static_cast<qsizetype>(text.size()) > JsonViewer::highlightSizeLimit) return false;
  size_t lineStart = 0;
  while (lineStart <= text.size()) {
    size_t end = text.find('\n', lineStart);
    if (end == std::string::npos) end = text.size();
    if (static_cast<qsizetype>(end - lineStart) > JsonViewer::highlightLineLengthLimit) return false;
    lineStart = end + 1;
  }
  return true;
}

// Scroll bars with the thumb 0xFF4D4D4D on the track 0xFF1E1E1E, always drawn.
QString scrollBarStyle() {
  return QString(
             "QScrollBar { background: %1; border: none; margin: 0; }"
             "QScrollBar:vertical { width: 12px; } QScrollBar:horizontal { height: 12px; }"
             "QScrollBar::handle { background: %2; border-radius: 4px; margin: 2px; }"
             "QScrollBar::handle:vertical { min-height: 24px; }"
             "QScrollBar::handle:horizontal { min-width: 24px; }"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
             "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
      .arg(kScrollTrack.name(), kScrollThumb.name());
}

}  // namespace

QString toString(JsonViewerUsingLoadingScreen value) {
  return enumText("JsonViewerUsingLoadingScreen", value, {"yes", "no", "auto"});
}
QString toString(JsonViewerToUse value) { return enumText("JsonViewerToUse", value, {"internal"}); }
QString toString(JsonEditorToUse value) { return enumText("JsonEditorToUse", value, {"codeEditor"}); }
QString toString(JsonViewEditMode value) { return enumText("JsonViewEditMode", value, {"view", "edit"}); }
QString toString(BuildMode value) { return enumText("BuildMode", value, {"loading", "viewer"}); }

JsonViewer::JsonViewer(Json responseData, QString windowTitle_, JsonViewerUsingLoadingScreen showLoadingScreen_,
                       JsonViewerToUse jsonViewerToUse_, JsonEditorToUse jsonEditorToUse_,
                       JsonViewEditMode jsonDefaultMode_, JsonApplyChanges applyChanges_, JsonRefreshData refreshData_,
                       QWidget* parent)
    : JsonViewer(std::make_shared<const Json>(std::move(responseData)), std::move(windowTitle_), showLoadingScreen_,
                 jsonViewerToUse_, jsonEditorToUse_, jsonDefaultMode_, std::move(applyChanges_),
                 std::move(refreshData_), parent) {}

JsonViewer::JsonViewer(std::shared_ptr<const Json> responseData, QString windowTitle_,
                       JsonViewerUsingLoadingScreen showLoadingScreen_, JsonViewerToUse jsonViewerToUse_,
                       JsonEditorToUse jsonEditorToUse_, JsonViewEditMode jsonDefaultMode_,
                       JsonApplyChanges applyChanges_, JsonRefreshData refreshData_, QWidget* parent)
    : Screen("JsonViewer", "jsonViewer", parent),
      windowTitle(std::move(windowTitle_)),
      showLoadingScreen(showLoadingScreen_),
      jsonViewerToUse(jsonViewerToUse_),
      jsonEditorToUse(jsonEditorToUse_),
      jsonDefaultMode(jsonDefaultMode_),
      applyChanges(std::move(applyChanges_)),
      refreshData(std::move(refreshData_)) {
  // The page holds the keyboard only to hand it on (focusInEvent); it is no Tab stop.
  setFocusPolicy(Qt::ClickFocus);
  setAccessibleName(windowTitle);
  // Escape (or Back) closes the inspector as its back arrow does.
  setBackControl(this, QStringLiteral("JsonViewer.back"));
  fillWith(this, kPageBackground);
  jsonData_ = responseData ? std::move(responseData) : std::make_shared<const Json>(Json::object());
  setCurrentMode(jsonDefaultMode);
  // The rule counts at most 100,001 characters of the indented text, and that text
  // reaches no deeper than about 320 levels before it is that long: safe before the
  // depth check.
  buildMode_ = useLoadingScreen() ? BuildMode::loading : BuildMode::viewer;
  if (buildMode_ == BuildMode::loading)
    startPreparing();
  else
    checkDepth();
  rebuild();
}

// What a preparation hands back to the UI thread.
struct JsonViewer::Preparation {
  std::shared_ptr<const Json> data;  // made by a producer; none: the page's own
  bool tooDeep = false;
  JsonListing listing;
  QString error;  // why the data could not be made or read
};

// What a load of the editor's text hands back to the UI thread.
struct JsonViewer::EditorLoad {
  std::unique_ptr<CodeDocumentLoader> document;  // none when it failed
  bool plain = false;                            // too large to highlight
  QString error;
};

JsonViewer::~JsonViewer() = default;

const std::string& JsonViewer::jsonText() const {
  if (!jsonText_) {
    if (!tooDeep_) tooDeep_ = nestedDeeperThan(*jsonData_, maxDepth);
    jsonText_ = std::make_shared<const std::string>(*tooDeep_ ? std::string() : indentedText(*jsonData_));
  }
  return *jsonText_;
}

ColoredJsonViewer* JsonViewer::tree() const { return tree_; }
CodeEditorView* JsonViewer::editorView() const { return editorView_; }

// Takes new data; its indented text is written when first needed.
void JsonViewer::setData(std::shared_ptr<const Json> data) {
  jsonData_ = data ? std::move(data) : std::make_shared<const Json>(Json::object());
  preparation_.reset();
  preparedListing_.reset();
  checkDepth();
}

// Data nested too deep is kept but neither written out nor shown (writing it out
// would recurse as deep as it goes).
void JsonViewer::checkDepth() {
  jsonTextTyped_ = false;
  tooDeep_ = nestedDeeperThan(*jsonData_, maxDepth);
  if (*tooDeep_) {
    dataError_ = QString("The JSON is nested deeper than %1 levels and is not shown").arg(maxDepth);
    clog.warning(dataError_);
    jsonText_ = std::make_shared<const std::string>();
  } else {
    dataError_.clear();
    jsonText_.reset();
  }
}

void JsonViewer::takeDataFrom(JsonDataProducer producer) {
  if (!producer) return;
  jsonData_ = std::make_shared<const Json>(Json::object());
  jsonText_.reset();
  dataError_.clear();
  buildMode_ = BuildMode::loading;
  startPreparing(std::move(producer));
  rebuild();
}

void JsonViewer::startPreparing(JsonDataProducer producer) {
  auto preparation = std::make_shared<Preparation>();
  preparation_ = preparation;
  // The worker shares the document (read only) and its result with the page; a page
  // closed meanwhile drops the result.
  onWorker(
      this,
      [preparation, data = jsonData_, producer = std::move(producer)] {
        try {
          std::shared_ptr<const Json> document = data;
          if (producer) {
            document = producer();
            if (!document) document = std::make_shared<const Json>(Json::object());
            preparation->data = document;
          }
          preparation->tooDeep = nestedDeeperThan(*document, maxDepth);
          if (!preparation->tooDeep) preparation->listing = JsonListing::of(*document);
        } catch (...) {
          // Shown in place of the tree, never as if the data were empty.
          preparation->error = errorText(std::current_exception());
          preparation->data.reset();
          preparation->listing = {};
        }
      },
      [this, preparation] { takePreparation(preparation); });
}

void JsonViewer::takePreparation(const std::shared_ptr<Preparation>& preparation) {
  if (preparation != preparation_) return;  // for data since replaced
  preparation_.reset();
  if (preparation->data) {
    jsonData_ = preparation->data;
    jsonText_.reset();
  }
  tooDeep_ = preparation->tooDeep;
  if (!preparation->error.isEmpty()) {
    // The data could not be made (a reply that does not read): the page says so, and
    // there is no text to copy or edit.
    dataError_ = "The JSON could not be loaded: " + preparation->error;
    clog.error(dataError_);
    jsonText_ = std::make_shared<const std::string>();
  } else if (preparation->tooDeep) {
    dataError_ = QString("The JSON is nested deeper than %1 levels and is not shown").arg(maxDepth);
    clog.warning(dataError_);
    jsonText_ = std::make_shared<const std::string>();
  } else if (jsonData_->is_structured()) {
    preparedListing_ = std::make_unique<JsonListing>(std::move(preparation->listing));
  }
  finishLoading();
}

// The tree replaces the loading page once the wait is over and the preparation is done.
void JsonViewer::finishLoading() {
  if (buildMode_ != BuildMode::loading || !loadingWaitOver_ || preparation_ || !isShown()) return;
  buildMode_ = BuildMode::viewer;
  rebuild();
}

qsizetype JsonViewer::utf16Length(std::string_view text) {
  qsizetype units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;  // every character starts once
    if (byte >= 0xF0) ++units;           // four-byte characters take two units
  }
  return units;
}

bool JsonViewer::useLoadingScreen() const {
  switch (showLoadingScreen) {
    case JsonViewerUsingLoadingScreen::yes:
      return true;
    case JsonViewerUsingLoadingScreen::no:
      return false;
    case JsonViewerUsingLoadingScreen::auto_:
      if (jsonText_) return utf16Length(*jsonText_) > loadingScreenThreshold;
      return indentedLengthExceeds(*jsonData_, loadingScreenThreshold);
  }
  return false;
}

namespace {
// The text form of a caller's frame: its member and its place in the sources.
QString frameText(const std::source_location& where) {
  return CustomLogger::memberName(where.function_name()) + " (" +
         CustomLogger::relativeLocation(where.file_name(), where.line(), where.column()) + ")";
}
}  // namespace

void JsonViewer::setCurrentMode(JsonViewEditMode mode, std::source_location where) {
  currentMode_ = mode;
  clog.info("JsonViewerState: currentMode set to " + toString(mode) + " from " + frameText(where));
}

JsonViewEditMode JsonViewer::getCurrentMode(std::source_location where) {
  clog.info("JsonViewerState: getCurrentMode " + toString(currentMode_) + " called from " + frameText(where));
  return currentMode_;
}

QMap<QString, CodeHighlightStyle> JsonViewer::codeEditorTheme() {
  auto c = [](QRgb rgba) { return std::optional<QColor>(QColor::fromRgba(rgba)); };
  const std::optional<int> none;
  QMap<QString, CodeHighlightStyle> theme;
  theme["root"] = {c(0xFFFFFFFF), c(0xFF1E1E1E),           AppConfig::jsonViewerFontWeight,
                   false,         double(kEditorFontSize), kCodeFontFamilies};
  theme["comment"] = {c(0xFF597E49), {}, 800};
  theme["number"] = {c(0xFFB5CEA8), {}, 500};
  theme["punctuation"] = {c(0xFFC586C0), {}, 500};
  theme["attr"] = {c(0xFF9CDCFE), {}, 500};
  theme["quote"] = {c(0xFF5C6370), {}, 500, true};
  theme["doctag"] = {kRed, {}, none};
  theme["keyword"] = {c(0xFF6796E6), {}, 500};
  theme["formula"] = {kRed, {}, none};
  theme["section"] = {c(0xFFE06C75), {}, none};
  theme["name"] = {c(0xFF9CDCFE), {}, 500};
  theme["selector-tag"] = {c(0xFFE06C75), {}, none};
  theme["deletion"] = {c(0xFFE06C75), {}, none};
  theme["subst"] = {c(0xFFE06C75), {}, none};
  theme["literal"] = {c(0xFF6796E6), {}, none};
  theme["string"] = {c(0xFFCE9178), {}, none};
  theme["regexp"] = {c(0xFF98C379), {}, none};
  theme["addition"] = {c(0xFF98C379), {}, none};
  theme["attribute"] = {c(0xFF98C379), {}, none};
  theme["meta-string"] = {c(0xFF98C379), {}, none};
  theme["variable"] = {kRed, {}, none};
  theme["template-variable"] = {c(0xFFD19A66), {}, none};
  theme["type"] = {c(0xFFD19A66), {}, none};
  theme["selector-class"] = {c(0xFF9CDCFE), {}, 500};
  theme["selector-attr"] = {c(0xFFD19A66), {}, none};
  theme["selector-pseudo"] = {c(0xFFD19A66), {}, none};
  theme["symbol"] = {c(0xFF61AEEE), {}, none};
  theme["bullet"] = {c(0xFF61AEEE), {}, none};
  theme["link"] = {c(0xFF61AEEE), {}, none};
  theme["meta"] = {c(0xFF61AEEE), {}, none};
  theme["selector-id"] = {c(0xFF61AEEE), {}, none};
  theme["title"] = {c(0xFF61AEEE), {}, none};
  theme["built_in"] = {c(0xFFE6C07B), {}, none};
  theme["title.class_"] = {c(0xFFE6C07B), {}, none};
  theme["class-title"] = {c(0xFFE6C07B), {}, none};
  theme["emphasis"] = {{}, {}, none, true};
  theme["strong"] = {{}, {}, 700};
  return theme;
}

JsonParseResult JsonViewer::parseJsonObject(const std::string& text) {
  JsonParseResult result;
  try {
    Json data = parseJsonChecked(text, maxDepth);
    if (!data.is_object()) {
      result.error = "The JSON must be an object";
      return result;
    }
    result.data = std::move(data);
  } catch (const Json::parse_error& e) {
    // The reader names the byte where it failed (counted from 1), never the text.
    if (e.byte > 0) std::tie(result.line, result.column) = placeOf(text, e.byte - 1);
    const QString place = QString("line %1, column %2").arg(result.line).arg(result.column);
    if (isNestedTooDeep(e))
      result.error = QString("The JSON is nested deeper than %1 levels (%2)").arg(maxDepth).arg(place);
    else if (e.byte > 0)
      result.error = "parse error at " + place + ": " + readerDetail(e.what());
    else
      result.error = "parse error: " + readerDetail(e.what());
  }
  return result;
}

bool JsonViewer::isShown() const { return Navigator::isMounted(this) || isVisible(); }

void JsonViewer::showSnackbar(const QString& text) {
  Snackbar::show(this, text, kSnackbar, static_cast<int>(AppConfig::jsonViewerSnackbarDuration.count()));
}

// ---- Building ----

QWidget* JsonViewer::build() {
  // The keyboard stays where it was: on the app bar's button of the same name when
  // the new bar has it, else on what the page shows (the tree or the editor).
  QWidget* focus = QApplication::focusWidget();
  if (focus && (focus == this || isAncestorOf(focus))) {
    const QString name = focus->objectName();
    QTimer::singleShot(0, this, [self = QPointer<JsonViewer>(this), name] {
      if (!self || !self->isVisible()) return;
      if (name.startsWith("JsonViewer."))
        if (auto* same = self->findChild<QWidget*>(name); same && same->isVisible()) {
          same->setFocus(Qt::OtherFocusReason);
          return;
        }
      if (QWidget* target = self->keyboardTarget(); target && target->isVisible())
        target->setFocus(Qt::OtherFocusReason);
    });
  }
  // The tree and the editor outlive builds: take them out of the old content first.
  for (QWidget* kept : {static_cast<QWidget*>(tree_.data()), static_cast<QWidget*>(editorView_.data())}) {
    if (!kept) continue;
    kept->hide();
    kept->setParent(this);
  }
  if (buildMode_ == BuildMode::loading) {
    auto* loading = new LoadingScreen("Loading JSON Viewer...", "Loading...");
    addCallbacks(loading);
    return loading;
  }
  const JsonViewEditMode contentMode = getCurrentMode();
  const JsonViewEditMode barMode = getCurrentMode();
  auto* page = new QWidget;
  page->setObjectName("JsonViewer.page");
  fillWith(page, kPageBackground);
  auto* layout = columnLayoutOf(page);
  layout->addWidget(buildAppBar(barMode));
  layout->addWidget(buildBody(contentMode), 1);
  enableSaveUnlessLoading();  // the body may have started the editor's load
  return page;
}

QWidget* JsonViewer::buildAppBar(JsonViewEditMode mode) {
  const auto colors = AppConfig::colors();
  auto* bar = new QWidget;
  bar->setObjectName("JsonViewer.appBar");
  bar->setFixedHeight(56);
  fillWith(bar, colors->appBarColor);
  auto* row = rowLayoutOf(bar, QMargins(4, 0, 4, 0));

  auto* back = appBarIconButton("arrow_back", "Back", "JsonViewer.back");
  connect(back, &QToolButton::clicked, this, [this] { popIfOnTop(this); });

  QList<QToolButton*> actions;
  if (mode == JsonViewEditMode::edit) {
    auto* discard = appBarIconButton("cancel", "Discard Changes", "JsonViewer.discard");
    connect(discard, &QToolButton::clicked, this, [this] { discardChanges(); });
    auto* save = appBarIconButton("save", "Save Changes", "JsonViewer.save");
    connect(save, &QToolButton::clicked, this, [this] { saveChanges(); });
    // Disabled while the editor loads its text: drawn faint (the style draws a white
    // icon as it is).
    QIcon icon = save->icon();
    icon.addPixmap(
        Icons::icon("save", save->iconSize().width(), kDisabledIcon).pixmap(save->iconSize(), qApp->devicePixelRatio()),
        QIcon::Disabled);
    save->setIcon(icon);
    saveButton_ = save;
    actions << discard << save;
  } else {
    auto* edit = appBarIconButton("edit", "Edit JSON", "JsonViewer.edit");
    connect(edit, &QToolButton::clicked, this, [this] { editJson(); });
    actions << edit;
  }
  if (refreshData) {
    auto* refresh = appBarIconButton("refresh", "Refresh Data", "JsonViewer.refresh");
    connect(refresh, &QToolButton::clicked, this, [this] { refreshJson(); });
    actions << refresh;
  }
  auto* copy = appBarIconButton("content_copy", "Copy to clipboard", "JsonViewer.copy");
  connect(copy, &QToolButton::clicked, this, [this] { copyToClipboard(); });
  actions << copy;

  // The title stays centred: both sides are as wide as the wider one.
  const int sideWidth = std::max<int>(40, 40 * static_cast<int>(actions.size()));
  auto* left = new QWidget;
  left->setFixedWidth(sideWidth);
  auto* leftRow = new QHBoxLayout(left);
  leftRow->setContentsMargins(0, 0, 0, 0);
  leftRow->addWidget(back);
  leftRow->addStretch(1);
  auto* right = new QWidget;
  right->setFixedWidth(sideWidth);
  auto* rightRow = rowLayoutOf(right);
  rightRow->addStretch(1);
  for (QToolButton* action : actions) rightRow->addWidget(action);

  auto* title = new QLabel;
  title->setObjectName("JsonViewer.title");
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  colors->appBarTextStyle().applyTo(title);
  setLabelText(title, mode == JsonViewEditMode::edit ? "Editing " + windowTitle : windowTitle);
  title->setAccessibleName(title->text());

  row->addWidget(left);
  row->addWidget(title, 1);
  row->addWidget(right);
  return bar;
}

QWidget* JsonViewer::buildBody(JsonViewEditMode mode) {
  auto* body = new QWidget;
  body->setObjectName("jsonViewer");
  fillWith(body, kPageBackground);
  auto* layout = columnLayoutOf(body);

  if (mode == JsonViewEditMode::edit) {
    if (!saveError_.isEmpty()) {
      auto* error = new QLabel;
      error->setObjectName("JsonViewer.saveError");
      error->setTextFormat(Qt::PlainText);
      error->setWordWrap(true);
      error->setText(saveError_);
      error->setAccessibleName(saveError_);
      error->setStyleSheet(QString("color: %1; padding: 6px 10px;").arg(kErrorText.name()));
      layout->addWidget(error);
    }
    ensureEditor();
    // The editor holds the text now: the hidden tree gives up its lines meanwhile.
    if (tree_) tree_->releaseLines();
    layout->addWidget(editorView_, 1);
    editorView_->show();
    return body;
  }

  if (!dataError_.isEmpty()) {
    delete tree_;  // a tree of the data before has nothing to show now
    layout->addWidget(Screen::renderError("JsonViewer", "jsonViewer", dataError_), 1);
    return body;
  }
  if (!tree_ || tree_->json() != jsonData_) {
    delete tree_;
    try {
      if (preparedListing_) {
        JsonListing listing = std::move(*preparedListing_);
        preparedListing_.reset();
        tree_ = new ColoredJsonViewer(jsonData_, std::move(listing), JsonViewerProperties::defaultProperties(), this);
      } else {
        tree_ = new ColoredJsonViewer(jsonData_, JsonViewerProperties::defaultProperties(), this);
      }
    } catch (const std::exception& e) {
      layout->addWidget(Screen::renderError("ColoredJsonViewer", "jsonViewer", errorText(e)), 1);
      return body;
    }
    tree_->setAccessibleName(windowTitle);
    tree_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tree_->verticalScrollBar()->setStyleSheet(scrollBarStyle());
    tree_->horizontalScrollBar()->setStyleSheet(scrollBarStyle());
  } else if (tree_->linesReleased()) {
    tree_->restoreLines(JsonListing::of(*jsonData_));
  }
  layout->addWidget(tree_, 1);
  tree_->show();
  return body;
}

void JsonViewer::ensureEditor() {
  if (editorView_) return;
  editorView_ =
      new CodeEditorView([](CodeFindController* controller) { return new CodeFindPanelView(controller); }, this);
  fillWith(editorView_, kPageBackground);
  CodeEditor* editor = editorView_->editor();
  const QMap<QString, CodeHighlightStyle> theme = codeEditorTheme();
  const QFont font = codeFont(theme.value("root"), editor->font());
  editor->setFont(font);
  editor->setPaper(kPageBackground);
  editor->setColor(kEditorText);
  editor->setCaretForegroundColor(kCursor);
  editor->setCaretWidth(kCursorWidth);
  editor->setSelectionBackgroundColor(kSelection);
  editor->verticalScrollBar()->setStyleSheet(scrollBarStyle());
  editor->horizontalScrollBar()->setStyleSheet(scrollBarStyle());
  editor->resetSelectionForegroundColor();
  auto* lexer = new QsciLexerJSON(editor);
  lexer->setHighlightComments(true);
  lexer->setHighlightEscapeSequences(true);
  applyTheme(lexer, false);
  editor->setLexer(lexer);
  editor->setFolding(QsciScintilla::BoxedTreeFoldStyle, 1);

  const auto colors = AppConfig::colors();
  const TextStyle numbers = colors->jsonEditorLineNumberStyle();
  const TextStyle focused = colors->jsonEditorFocusedLineNumberStyle();
  CodeEditor::GutterStyle gutter;
  QFont numberBase = font;
  numberBase.setStyleHint(QFont::Monospace);
  gutter.lineNumberFont = singleFamily(numbers.font(numberBase));
  gutter.lineNumberColor = blend(numbers.color.value_or(Qt::white), kPageBackground);
  gutter.focusedLineNumberFont = singleFamily(focused.font(numberBase));
  gutter.focusedLineNumberColor = focused.color.value_or(Qt::white);
  gutter.background = kPageBackground;
  gutter.separatorColor = blend(kSeparator, kPageBackground);
  editor->setGutterStyle(gutter);
  loadEditorText();
}

void JsonViewer::loadEditorText() {
  if (!editorView_) return;  // made with the current text on first edit
  editorLoad_.reset();       // a load still running was for an older text: its result is dropped
  CodeEditor* editor = editorView_->editor();
  auto* lexer = qobject_cast<QsciLexerJSON*>(editor->lexer());

  // The text to load: the one kept (as typed at a save), or written from the data.
  std::shared_ptr<const std::string> text = jsonText_;
  std::shared_ptr<const Json> data;
  if (!text) {
    if (!tooDeep_) tooDeep_ = nestedDeeperThan(*jsonData_, maxDepth);
    if (!*tooDeep_ && indentedLengthExceeds(*jsonData_, editorLoadThreshold))
      data = jsonData_;
    else
      text = std::make_shared<const std::string>(*tooDeep_ ? std::string() : indentedText(*jsonData_));
  }
  // The written text is not kept beside the editor's copy: it is written again when
  // Copy or Discard needs it. The text as typed at a save is kept, and so is the empty
  // text of data that cannot be shown.
  if (!jsonTextTyped_ && dataError_.isEmpty()) jsonText_.reset();

  if (text && static_cast<qsizetype>(text->size()) <= editorLoadThreshold) {
    if (lexer) applyTheme(lexer, !highlightable(*text));
    editor->setReadOnly(false);
    editor->showText(*text);
    enableSaveUnlessLoading();
    return;
  }

  // A long text is made ready on a worker (written there from the data when it is not
  // kept) and moved into a document of its own on the UI thread a slice at a time; the
  // editor shows it whole once it is there. Nothing is typed into the text shown meanwhile.
  editor->setReadOnly(true);
  auto load = std::make_shared<EditorLoad>();
  editorLoad_ = load;
  enableSaveUnlessLoading();
  onWorker(
      this,
      [load, text = std::move(text), data = std::move(data)] {
        try {
          if (text) {
            load->plain = !highlightable(*text);
            // A text too large to highlight goes without styles (half the memory).
            load->document = std::make_unique<CodeDocumentLoader>(text->size(), !load->plain);
            for (size_t at = 0; at < text->size(); at += kEditorLoadChunk)
              load->document->add(text->data() + at, std::min(kEditorLoadChunk, text->size() - at));
          } else {
            const TextMeasure measure = measureIndented(*data);
            load->plain = measure.bytes > static_cast<size_t>(highlightSizeLimit) ||
                          measure.longestLine > static_cast<size_t>(highlightLineLengthLimit);
            load->document = std::make_unique<CodeDocumentLoader>(measure.bytes, !load->plain);
            writeIndented(*data, *load->document);
          }
          if (load->document->failed()) throw std::bad_alloc();
        } catch (...) {
          load->error = errorText(std::current_exception());
          load->document.reset();
        }
      },
      [this, load] { takeEditorLoad(load); });
}

void JsonViewer::takeEditorLoad(const std::shared_ptr<EditorLoad>& load) {
  if (load != editorLoad_) return;  // for a text since replaced
  // Into the editor's document a slice per turn of the event loop.
  if (editorView_ && load->document && !load->document->moveToDocument(kEditorMoveSlice)) {
    QTimer::singleShot(0, this, [this, load] { takeEditorLoad(load); });
    return;
  }
  editorLoad_.reset();
  enableSaveUnlessLoading();
  if (!editorView_) return;
  CodeEditor* editor = editorView_->editor();
  if (!load->document || !editor->showDocument(*load->document)) {
    clog.error("The JSON text could not be loaded into the editor: " + load->error);
    // What the editor showed is an older text: it must not be saved as the new one.
    editor->showText(std::string());
    editor->setReadOnly(false);
    return;
  }
  if (auto* lexer = qobject_cast<QsciLexerJSON*>(editor->lexer())) applyTheme(lexer, load->plain);
  editor->setReadOnly(false);
}

// Save takes the editor's text: it waits until the editor holds the text being loaded.
void JsonViewer::enableSaveUnlessLoading() {
  if (saveButton_) saveButton_->setEnabled(!editorLoad_);
}

// The loading page stays for its first frame and a further 200 ms.
void JsonViewer::addCallbacks(QWidget* loadingPage) {
  loadingPage_ = loadingPage;
  loadingPage->installEventFilter(this);
}

bool JsonViewer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == loadingPage_ && event->type() == QEvent::Paint && !postFrameArmed_) {
    postFrameArmed_ = true;
    // After the frame: the paint event is still being handled here.
    QTimer::singleShot(0, this, [this] {
      if (buildMode_ != BuildMode::loading) return;
      QTimer::singleShot(loadingPageDelayMs, this, [this] {
        loadingWaitOver_ = true;
        finishLoading();
      });
    });
  }
  return Screen::eventFilter(watched, event);
}

QWidget* JsonViewer::keyboardTarget() const {
  if (buildMode_ == BuildMode::loading) return nullptr;
  if (currentMode_ == JsonViewEditMode::edit) return editorView_ ? editorView_->editor() : nullptr;
  return tree_;
}

void JsonViewer::focusInEvent(QFocusEvent* event) {
  Screen::focusInEvent(event);
  QWidget* target = keyboardTarget();
  if (target && isAncestorOf(target) && target->isVisibleTo(this)) target->setFocus(event->reason());
}

// ---- Actions ----

void JsonViewer::discardChanges() {
  showSnackbar("Discarding Changes");
  setCurrentMode(JsonViewEditMode::view);
  loadEditorText();
  saveError_.clear();
  rebuild();
}

bool JsonViewer::saveChanges() {
  // The editor still shows the text before the one being loaded (Save is disabled).
  if (editorLoad_) return false;
  showSnackbar("Saving JSON");
  if (!editorView_) return false;
  std::string text = editorView_->editor()->textBytes();
  JsonParseResult parsed = parseJsonObject(text);
  if (!parsed.data) {
    saveError_ = "Not saved: " + parsed.error;
    clog.warning("JSON not saved: " + parsed.error);
    rebuild();
    if (parsed.line > 0) editorView_->editor()->moveCursorTo(parsed.line, parsed.column);
    editorView_->editor()->setFocus();
    return false;
  }
  if (applyChanges) {
    try {
      applyChanges(*parsed.data);
    } catch (const std::exception& e) {
      // The screen's reader refused the data: the screen and the inspector keep theirs.
      saveError_ = "Not saved: " + errorText(e);
      clog.warning("JSON not taken by the screen: " + errorText(e));
      rebuild();
      return false;
    }
  }
  jsonText_ = std::make_shared<const std::string>(std::move(text));
  jsonTextTyped_ = true;
  jsonData_ = std::make_shared<const Json>(std::move(*parsed.data));
  tooDeep_ = false;  // the text was checked before it was parsed
  preparedListing_.reset();
  dataError_.clear();
  saveError_.clear();
  setCurrentMode(JsonViewEditMode::view);
  rebuild();
  return true;
}

void JsonViewer::editJson() {
  showSnackbar("Editing JSON");
  setCurrentMode(JsonViewEditMode::edit);
  rebuild();
  if (editorView_) editorView_->editor()->setFocus();
}

QCoro::Task<void> JsonViewer::refreshJson() {
  showSnackbar("Refreshing JSON");
  if (!refreshData) co_return;
  QPointer<JsonViewer> self(this);
  std::optional<Json> fresh;
  try {
    QCoro::Task<Json> task = refreshData();
    fresh = co_await std::move(task);
  } catch (const std::exception& e) {
    clog.warning("Refreshing the JSON failed: " + errorText(e));
    co_return;
  }
  // A result that arrives after the page has closed is dropped.
  if (!self || !self->isShown()) co_return;
  self->setData(std::make_shared<const Json>(std::move(*fresh)));
  self->loadEditorText();
  self->saveError_.clear();
  self->rebuild();
}

void JsonViewer::copyToClipboard() {
  showSnackbar("JSON copied to clipboard");
  QGuiApplication::clipboard()->setText(QString::fromStdString(jsonText()));
}

void showJsonViewer(QWidget* context, JsonViewer* page) {
  Navigator* navigator = qobject_cast<Navigator*>(context);
  if (!navigator && context) navigator = Navigator::of(context);
  if (!navigator) navigator = Navigator::root();
  if (!navigator) {
    clog.warning("No page stack to open the JSON inspector on");
    delete page;
    return;
  }
  navigator->push(page, JsonViewer::routeName);
}

}  // namespace corvane
