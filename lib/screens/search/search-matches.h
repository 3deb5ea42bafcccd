#pragma once

// The provider search screen: a title bar with a close icon, two tabs (doctors and
// locations) and, under them, the tab shown. Each tab keeps its search while the other
// one is shown, for as long as the screen is open.

#include "models/search-base-model.h"
#include "screens/search/provider-search.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QStackedWidget;

namespace corvane {

class SearchTabStrip;

class SearchMatches : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* defaultTitle = "Provider Search";

  // `close` is the close icon's action (back to the dashboard).
  SearchMatches(QString title, ProfileImageType profileImageType, bool debug, ProviderSearchEnvironment environment,
                std::function<void(QWidget* context)> close, QWidget* parent = nullptr);
  ~SearchMatches() override;

  const QString title;
  const ProfileImageType profileImageType;
  const bool debug;

  // 0: doctors, 1: locations.
  int tabIndex() const { return tabIndex_; }
  // Shows a tab, as a tap on it does.
  void setTabIndex(int index);
  // The tabs (none for a tab that failed to build).
  ProviderSearchWidget* doctorsTab() const { return tabs_.value(0); }
  ProviderSearchWidget* locationsTab() const { return tabs_.value(1); }
  SearchTabStrip* tabStrip() const { return strip_; }
  // The close icon's action.
  void closeSearch();

  // What the tabs need, from the web context.
  static ProviderSearchEnvironment environmentFromWebContext();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildTab(ProviderSearchType type, ProviderSearchEnvironment environment);
  void onTabChange(int index);

  int tabIndex_ = 0;
  QList<QPointer<ProviderSearchWidget>> tabs_;
  SearchTabStrip* strip_ = nullptr;
  QStackedWidget* body_ = nullptr;
  std::function<void(QWidget*)> close_;
  bool focused_ = false;
};

// The tab strip: the tabs at the start, each an icon with its label, the selected one
// underlined in the palette's tab indicator colour.
class SearchTabStrip : public QWidget {
  Q_OBJECT
 public:
  struct Tab {
    QString label;
    QString iconAsset;
    QString spokenLabel;
  };
  explicit SearchTabStrip(const QList<Tab>& tabs, QWidget* parent = nullptr);

  int currentIndex() const { return current_; }
  void setCurrentIndex(int index);
  // The tab's button (for taps and tests).
  QWidget* tabAt(int index) const { return buttons_.value(index); }

 signals:
  void currentChanged(int index);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<QWidget*> buttons_;
  int current_ = 0;
};

}  // namespace corvane
