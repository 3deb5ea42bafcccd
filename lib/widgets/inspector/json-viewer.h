#pragma once

#include "widgets/screen.h"

#include <QColor>
#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "utilities/ordered-json.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <source_location>
#include <string>

class QLabel;
class QToolButton;

namespace corvane {

class CodeEditorView;
class ColoredJsonViewer;
struct JsonListing;

// Whether the inspector shows its loading page first: always, never, or (auto_) only
// when the indented text is longer than 100,000 characters.
enum class JsonViewerUsingLoadingScreen { yes, no, auto_ };
enum class JsonViewerToUse { internal };    // the coloured tree
enum class JsonEditorToUse { codeEditor };  // the code editor
enum class JsonViewEditMode { view, edit };
enum class BuildMode { loading, viewer };

// "JsonViewerUsingLoadingScreen.auto", "JsonViewEditMode.edit", ...
QString toString(JsonViewerUsingLoadingScreen value);
QString toString(JsonViewerToUse value);
QString toString(JsonEditorToUse value);
QString toString(JsonViewEditMode value);
QString toString(BuildMode value);

// Receives the data saved in the inspector. A screen whose reader rejects the data
// throws (std::exception with the reader's message): the inspector then shows the
// message, stays in edit mode and the screen keeps what it had.
using JsonApplyChanges = std::function<void(const Json& data)>;
// Fetches fresh data for the inspector; a failure leaves the inspector as it was.
using JsonRefreshData = std::function<QCoro::Task<Json>()>;
// Makes the data the inspector shows where making it takes long (a large reply parsed
// from its text); it is run off the UI thread, so it must read nothing but what it holds.
using JsonDataProducer = std::function<std::shared_ptr<const Json>()>;

// One class of the editor's highlight theme.
struct CodeHighlightStyle {
  std::optional<QColor> color;
  std::optional<QColor> background;
  std::optional<int> fontWeight;
  bool italic = false;
  std::optional<double> fontSize;
  QStringList fontFamilies;
};

// Text of a document as the inspector checks it before taking it: the data, or the
// reader's message with the line and column where it failed.
struct JsonParseResult {
  std::optional<Json> data;
  QString error;
  int line = 0;    // from 1; 0 when the failure has no place
  int column = 0;  // from 1, in bytes
};

// The developers' JSON inspector: a full page on one JSON object, the raw data behind
// another screen. View mode shows a coloured tree; edit mode the text in a code editor
// with JSON highlighting, line numbers, folding and find and replace. The app bar
// offers copy, refresh, edit, save and discard; its back button closes the page.
class JsonViewer : public Screen {
  Q_OBJECT
 public:
  static constexpr const char* routeName = "JSONViewer";
  // Longer indented texts show the loading page first with JsonViewerUsingLoadingScreen::auto_.
  static constexpr qsizetype loadingScreenThreshold = 100000;
  // Documents nested deeper are refused, never walked.
  static constexpr int maxDepth = 512;
  // Above these sizes the editor shows plain text (folding stays).
  static constexpr qsizetype highlightSizeLimit = 4194304;
  static constexpr qsizetype highlightLineLengthLimit = 1048576;
  static constexpr int loadingPageDelayMs = 200;
  // Longer editor texts (in bytes) are loaded into the editor without holding the UI
  // thread (written on a worker, moved into the editor's document in slices).
  static constexpr qsizetype editorLoadThreshold = 100000;

  // `responseData` is shared with the screen that opens the page and never modified
  // (none stands for an empty object).
  JsonViewer(std::shared_ptr<const Json> responseData, QString windowTitle,
             JsonViewerUsingLoadingScreen showLoadingScreen, JsonViewerToUse jsonViewerToUse,
             JsonEditorToUse jsonEditorToUse, JsonViewEditMode jsonDefaultMode, JsonApplyChanges applyChanges = {},
             JsonRefreshData refreshData = {}, QWidget* parent = nullptr);
  JsonViewer(Json responseData, QString windowTitle, JsonViewerUsingLoadingScreen showLoadingScreen,
             JsonViewerToUse jsonViewerToUse, JsonEditorToUse jsonEditorToUse, JsonViewEditMode jsonDefaultMode,
             JsonApplyChanges applyChanges = {}, JsonRefreshData refreshData = {}, QWidget* parent = nullptr);
  ~JsonViewer() override;
  // Takes the data from `producer` instead, run off the UI thread behind the loading
  // page (shown at once). Call before the page is shown.
  void takeDataFrom(JsonDataProducer producer);

  const QString windowTitle;
  const JsonViewerUsingLoadingScreen showLoadingScreen;
  const JsonViewerToUse jsonViewerToUse;
  const JsonEditorToUse jsonEditorToUse;
  const JsonViewEditMode jsonDefaultMode;
  const JsonApplyChanges applyChanges;
  const JsonRefreshData refreshData;

  // State.
  const Json& jsonData() const { return *jsonData_; }
  // What Copy copies and Discard restores: the indented text of the last load or
  // refresh, or the text of the last save exactly as typed.
  // (Written when first needed: copy, edit, discard.)
  const std::string& jsonText() const;
  BuildMode buildMode() const { return buildMode_; }
  // The mode without logging (for tests and checks).
  JsonViewEditMode currentMode() const { return currentMode_; }
  // The message of the last save that did not go through; empty otherwise.
  const QString& saveError() const { return saveError_; }

  bool useLoadingScreen() const;
  void setCurrentMode(JsonViewEditMode mode, std::source_location where = std::source_location::current());
  JsonViewEditMode getCurrentMode(std::source_location where = std::source_location::current());

  // The editor's highlight theme: highlight class name to style (a new map each time).
  static QMap<QString, CodeHighlightStyle> codeEditorTheme();
  // Parses text as the inspector's data: JSON, an object, nested at most maxDepth deep.
  static JsonParseResult parseJsonObject(const std::string& text);
  // The length of UTF-8 text in UTF-16 code units (the unit the loading rule counts).
  static qsizetype utf16Length(std::string_view text);

  // The app bar's actions.
  void discardChanges();
  bool saveChanges();
  void editJson();
  QCoro::Task<void> refreshJson();
  void copyToClipboard();

  // The view mode's tree and the edit mode's editor (the editor is made on first edit).
  ColoredJsonViewer* tree() const;
  CodeEditorView* editorView() const;
  // Whether a long text is being loaded into the editor (see editorLoadThreshold); the editor
  // is read-only and Save disabled meanwhile, and it shows the text once it is all there.
  bool editorLoading() const { return editorLoad_ != nullptr; }
  // Why the data could not be shown (nested too deep, or the data could not be made);
  // empty otherwise.
  const QString& dataError() const { return dataError_; }

 protected:
  QWidget* build() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The page passes the keyboard on to what it shows: the tree, or the editor.
  void focusInEvent(QFocusEvent* event) override;

 private:
  void addCallbacks(QWidget* loadingPage);
  QWidget* buildAppBar(JsonViewEditMode mode);
  QWidget* buildBody(JsonViewEditMode mode);
  void ensureEditor();
  // The tree in view mode, the editor in edit mode (none while loading).
  QWidget* keyboardTarget() const;
  // Puts the present text (jsonText) into the editor: short texts at once, long ones
  // through a document written off the UI thread and moved into the editor in slices.
  void loadEditorText();
  struct EditorLoad;
  void takeEditorLoad(const std::shared_ptr<EditorLoad>& load);
  // Save is enabled only while no load runs.
  void enableSaveUnlessLoading();
  void showSnackbar(const QString& text);
  void setData(std::shared_ptr<const Json> data);
  void checkDepth();
  bool isShown() const;
  // Behind the loading page the depth check and the tree's lines are made off the UI
  // thread; the tree is shown once they are ready and the page's wait is over.
  struct Preparation;
  void startPreparing(JsonDataProducer producer = {});
  void takePreparation(const std::shared_ptr<Preparation>& preparation);
  void finishLoading();

  std::shared_ptr<const Json> jsonData_;
  // Shared (read only) with a worker that loads it into the editor.
  mutable std::shared_ptr<const std::string> jsonText_;
  bool jsonTextTyped_ = false;                // jsonText_ is the text of a save as typed, not written from the data
  mutable std::optional<bool> tooDeep_;       // unknown while the check runs off the UI thread
  QString dataError_;                         // set when the data cannot be shown (nested too deep, or not made)
  std::shared_ptr<Preparation> preparation_;  // while one runs
  std::unique_ptr<JsonListing> preparedListing_;
  std::shared_ptr<EditorLoad> editorLoad_;  // while one runs
  bool loadingWaitOver_ = false;
  JsonViewEditMode currentMode_ = JsonViewEditMode::view;
  BuildMode buildMode_ = BuildMode::loading;
  QString saveError_;
  QPointer<ColoredJsonViewer> tree_;
  QPointer<CodeEditorView> editorView_;
  QPointer<QToolButton> saveButton_;  // in edit mode's app bar
  QPointer<QWidget> loadingPage_;
  bool postFrameArmed_ = false;
};

// Pushes the inspector page on the page stack that holds `context` (or is `context`;
// the app's root stack when `context` lies on none) as the route "JSONViewer".
void showJsonViewer(QWidget* context, JsonViewer* page);

}  // namespace corvane
