#pragma once

// A window with the app's page stack, for opening the inspector as the app does.

#include "test-helpers.h"
#include "test-window.h"

#include "utilities/app-config.h"
#include "widgets/navigator.h"
#include "widgets/inspector/code-editor.h"
#include "widgets/inspector/colored-json-viewer.h"
#include "widgets/inspector/json-editor-find-replace.h"
#include "widgets/inspector/json-viewer.h"
#include "widgets/inspector/keyboard-shortcuts.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace corvane::testing {

// A line of the tree as its row shows it, the indentation written as the spaces whose
// width it takes.
inline QString rowText(const ColoredJsonViewer* tree, int index) {
  QString text(tree->properties().indentLength * static_cast<int>(tree->line(index).level), QLatin1Char(' '));
  for (const ColoredJsonViewer::Span& span : tree->rowSpans(index)) text += span.text;
  return text;
}

class InspectorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    activeColorTheme = ColorTheme::dark;
    window = std::make_unique<Window>(withPageStack, 800, 600);
    navigator = window->navigator;
  }
  void TearDown() override {
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    activeColorTheme.reset();
  }

  // A new window and page stack (for cases that each need their own).
  void freshWindow() {
    TearDown();
    SetUp();
  }

  // Shows the window and makes it the active one, so that focus and keys work.
  void showWindow() {
    ASSERT_TRUE(window->show());
    window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window.get(); }));
  }

  // Pushes a page as the first page of the stack.
  void pushPage(QWidget* page, const QString& name = "Screen") { navigator->push(page, name); }

  JsonViewer* openViewer(Json data, JsonViewerUsingLoadingScreen loading = JsonViewerUsingLoadingScreen::no,
                         JsonApplyChanges apply = {}, JsonRefreshData refresh = {},
                         const QString& title = "Test Data") {
    auto* page = new JsonViewer(std::move(data), title, loading, JsonViewerToUse::internal, JsonEditorToUse::codeEditor,
                                JsonViewEditMode::view, std::move(apply), std::move(refresh));
    showJsonViewer(navigator, page);
    return page;
  }

  JsonViewer* topViewer() const { return qobject_cast<JsonViewer*>(navigator->top()); }

  // A widget by name under `root`, once replaced contents are gone.
  template <typename T = QWidget>
  static T* find(QWidget* root, const QString& objectName) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return root->findChild<T*>(objectName);
  }
  static void click(QWidget* root, const QString& objectName) {
    auto* button = root->findChild<QToolButton*>(objectName);
    ASSERT_NE(button, nullptr) << objectName.toStdString();
    button->click();
  }

  std::unique_ptr<Window> window;
  Navigator* navigator = nullptr;
};

}  // namespace corvane::testing
