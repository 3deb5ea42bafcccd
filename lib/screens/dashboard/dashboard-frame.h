#pragma once

// The patient dashboard's frame around its scrolling page: the app bar, the drawer and
// the bottom "Get Care" bar of narrower windows, and the sidebar of wide ones. Each one
// is given the brand, the palette and what its controls do.

#include "models/brands.h"
#include "utilities/app-config.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace corvane {

// What the navigation items lead to. "Get Care" opens the provider search; the other
// items before "Sign Out" have nowhere to go yet.
struct DashboardNavigation {
  std::function<void()> getCare;
  std::function<void()> signOut;
};

// A filled panel, painted without style sheets so that none reaches its children.
class DashboardPanel : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardPanel(QColor color, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor color_;
};

// The app bar: the menu button (only when `openMenu` is given), the brand's logo and
// product name, and the profile and messages buttons, which have nothing to open yet.
class DashboardAppBar : public DashboardPanel {
  Q_OBJECT
 public:
  DashboardAppBar(const BrandPtr& brand, const AppColors& colors, std::function<void()> openMenu,
                  QWidget* parent = nullptr);
};

// The drawer of narrower windows: a header with the brand's logo and product name,
// then the navigation items. Every item closes the drawer (`close`) before it acts.
class DashboardDrawer : public DashboardPanel {
  Q_OBJECT
 public:
  static constexpr int kWidth = 304;
  DashboardDrawer(const BrandPtr& brand, const AppColors& colors, DashboardNavigation navigation,
                  std::function<void()> close, QWidget* parent = nullptr);
};

// The sidebar of wide windows: the navigation items, "Get Care" always selected.
class DashboardSidebar : public DashboardPanel {
  Q_OBJECT
 public:
  static constexpr int kWidth = 240;
  DashboardSidebar(const AppColors& colors, DashboardNavigation navigation, QWidget* parent = nullptr);
};

// The strip along the bottom edge of narrower windows with its "Get Care" button.
class DashboardGetCareBar : public DashboardPanel {
  Q_OBJECT
 public:
  static constexpr int kHeight = 56;
  DashboardGetCareBar(const BrandPtr& brand, const AppColors& colors, std::function<void()> getCare,
                      QWidget* parent = nullptr);

 private:
  static QColor colorOf(const BrandPtr& brand, const AppColors& colors);
};

}  // namespace corvane
