#include "keyboard-shortcuts.h"

#include "utilities/app-log.h"
#include "widgets/page-parts.h"

#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Qt names the macOS Command key "Control" and the Control key "Meta"; elsewhere the
// Super (Windows) key, Qt's "Meta", takes the Command key's part.
#ifdef Q_OS_MACOS
constexpr Qt::KeyboardModifier kCommand = Qt::ControlModifier;
constexpr Qt::KeyboardModifier kControl = Qt::MetaModifier;
#else
constexpr Qt::KeyboardModifier kCommand = Qt::MetaModifier;
constexpr Qt::KeyboardModifier kControl = Qt::ControlModifier;
#endif

KeyboardShortcuts::SharedDataGetter shared(KeyboardShortcuts::DataGetter getter) {
  if (!getter) return {};
  return [getter = std::move(getter)]() -> std::shared_ptr<const Json> {
    std::optional<Json> data = getter();
    if (!data) return nullptr;
    return std::make_shared<const Json>(std::move(*data));
  };
}
}  // namespace

KeyboardShortcuts::KeyboardShortcuts(QWidget* child, QString title_, DataGetter dataGetter_, Options options,
                                     QWidget* parent)
    : KeyboardShortcuts(child, std::move(title_), shared(std::move(dataGetter_)), std::move(options), parent) {}

KeyboardShortcuts::KeyboardShortcuts(QWidget* child, QString title_, SharedDataGetter dataGetter_, Options options,
                                     QWidget* parent)
    : QWidget(parent),
      title(std::move(title_)),
      dataGetter(std::move(dataGetter_)),
      autofocus(options.autofocus),
      onSetData(std::move(options.onSetData)),
      onRefreshData(std::move(options.onRefreshData)),
      showLoadingScreen(options.showLoadingScreen),
      dataProducer(std::move(options.dataProducer)),
      child_(child) {
  setObjectName("KeyboardShortcuts");
  // The focus holder: a click on the wrapped content that lands on nothing focusable
  // gives the wrapper the focus.
  setFocusPolicy(Qt::ClickFocus);
  auto* layout = columnLayoutOf(this);
  if (child) layout->addWidget(child);
}

std::optional<KeyboardShortcuts::Binding> KeyboardShortcuts::bindingFor(int key, Qt::KeyboardModifiers modifiers) {
  if (key != Qt::Key_T) return std::nullopt;
  const Qt::KeyboardModifiers held =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (held == kCommand) return Binding{Binding::Key::command, "meta T key pressed"};
  if (held == Qt::AltModifier) return Binding{Binding::Key::alt, "alt T key pressed"};
  if (held == kControl) return Binding{Binding::Key::control, "control T key pressed"};
  return std::nullopt;
}

std::shared_ptr<const Json> KeyboardShortcuts::data() const {
  std::shared_ptr<const Json> data = dataGetter ? dataGetter() : nullptr;
  return data ? data : std::make_shared<const Json>(Json::object());
}

void KeyboardShortcuts::notifyDataChanged(const SetData& onSetData, const Json& map) {
  if (onSetData) onSetData(map);
}

// The one place that opens the inspector page.
void KeyboardShortcuts::showDebugJSON(QWidget* context) {
  // The page keeps its own copies of the hooks: the wrapper may be rebuilt (and
  // deleted) by its screen while the inspector is open.
  JsonApplyChanges apply;
  if (onSetData) apply = [set = onSetData](const Json& map) { notifyDataChanged(set, map); };
  JsonDataProducer producer = dataProducer ? dataProducer() : JsonDataProducer();
  auto* page = new JsonViewer(producer ? std::make_shared<const Json>(Json::object()) : data(), title,
                              showLoadingScreen, JsonViewerToUse::internal, JsonEditorToUse::codeEditor,
                              JsonViewEditMode::view, std::move(apply), onRefreshData);
  if (producer) page->takeDataFrom(std::move(producer));
  showJsonViewer(context, page);
}

// The wrapper acts when a key is about to be delivered as a possible shortcut: the
// override event goes to the focused widget and then up through its parents, so the
// innermost wrapper around the focus takes it first, before the focused widget sees
// the key press itself (a text field would otherwise type the "t"). The press that
// follows is swallowed, so that an outer wrapper never acts on it.
bool KeyboardShortcuts::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (const auto binding = bindingFor(key->key(), key->modifiers())) {
      key->accept();
      // One press opens one page: the held key's repeats open nothing.
      if (event->type() == QEvent::ShortcutOverride && !key->isAutoRepeat()) {
        clog.info(binding->logLine);
        showDebugJSON(this);
      }
      return true;
    }
  }
  return QWidget::event(event);
}

void KeyboardShortcuts::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  // After the page stack has finished showing the page (which focuses the page itself).
  // A control of the wrapped content that already has the keyboard keeps it.
  if (autofocus)
    QTimer::singleShot(0, this, [this] {
      // (The window's own focus widget: a dialog may hold the activation for now.)
      QWidget* focus = window()->focusWidget();
      if (focus && isAncestorOf(focus)) return;
      setFocus(Qt::OtherFocusReason);
    });
}

}  // namespace corvane
