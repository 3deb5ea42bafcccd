#pragma once

#include "widgets/inspector/json-viewer.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// The wrapper's optional settings (named with designated initializers).
struct KeyboardShortcutsOptions {
  bool autofocus = false;         // take the focus when first shown
  JsonApplyChanges onSetData;     // takes saved data; throws to refuse it
  JsonRefreshData onRefreshData;  // fresh data for "Refresh Data"
  JsonViewerUsingLoadingScreen showLoadingScreen = JsonViewerUsingLoadingScreen::no;
  // For data that takes long to make: gives a producer (or none, to use the getter)
  // that the inspector runs off the UI thread behind its loading page.
  std::function<JsonDataProducer()> dataProducer;
};

// Put around a screen's content so that a developer can open the JSON inspector on the
// data behind it: while the keyboard focus is inside the wrapped content, Command+T
// (the Super key off macOS), Alt+T or Control+T pushes the inspector page. The wrapper
// keeps no state; it hands the screen's title, data and hooks to the inspector.
//
//   new KeyboardShortcuts(content, "Scheduling Data for " + name,
//                         [this] { return std::optional<Json>(scheduleResponse.toJson()); },
//                         {.autofocus = true, .onSetData = [this](const Json& map) { applyJson(map); }});
class KeyboardShortcuts : public QWidget {
  Q_OBJECT
 public:
  // The screen's current data (a JSON object), or none; called once per opened inspector.
  using DataGetter = std::function<std::optional<Json>()>;
  // The same for data that the screen keeps shared: the inspector reads it without
  // copying (a large reply is then not held twice).
  using SharedDataGetter = std::function<std::shared_ptr<const Json>()>;
  // Takes data saved in the inspector; throws (std::exception) to refuse it.
  using SetData = JsonApplyChanges;
  // Fresh data for the inspector's "Refresh Data".
  using RefreshData = JsonRefreshData;

  using Options = KeyboardShortcutsOptions;

  // Which key combination opens the inspector, with the line it logs.
  struct Binding {
    enum class Key { command, alt, control };
    Key key;
    QString logLine;
  };

  KeyboardShortcuts(QWidget* child, QString title, DataGetter dataGetter, Options options = {},
                    QWidget* parent = nullptr);
  KeyboardShortcuts(QWidget* child, QString title, SharedDataGetter dataGetter, Options options = {},
                    QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  const QString title;
  const SharedDataGetter dataGetter;  // either kind of getter, as shared data
  const bool autofocus;
  const SetData onSetData;
  const RefreshData onRefreshData;
  const JsonViewerUsingLoadingScreen showLoadingScreen;
  const std::function<JsonDataProducer()> dataProducer;

  // The binding of a key with its modifiers: T with exactly one of Command, Alt or
  // Control (Shift up; Num Lock and the keypad flag are ignored); none otherwise.
  static std::optional<Binding> bindingFor(int key, Qt::KeyboardModifiers modifiers);

  // Opens the inspector on the screen's data, from `context`'s page stack.
  void showDebugJSON(QWidget* context);
  // The getter's data, or an empty object when it gives none.
  std::shared_ptr<const Json> data() const;
  // Hands data saved in the inspector to the screen: `onSetData` with the map when it is
  // set, otherwise nothing. The inspector's applyChanges; it is given the wrapper's hook
  // as it was when the inspector opened, since the screen may rebuild (and delete) the
  // wrapper while the inspector is open.
  static void notifyDataChanged(const SetData& onSetData, const Json& map);

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QPointer<QWidget> child_;
  bool shownOnce_ = false;
};

}  // namespace corvane
