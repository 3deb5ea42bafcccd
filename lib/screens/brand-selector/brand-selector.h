#pragma once

#include "models/brands.h"
#include "models/environment.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace corvane {

// "Select Brand": every enabled brand with its API hosts and the environments each
// host offers. Tapping an environment row makes that brand, host and environment
// current, has the sign-in form take the brand's defaults and closes the page. The
// back control closes it without changes.
class BrandSelectorScreen : public QWidget {
  Q_OBJECT
 public:
  // `onBrandChosen` is the sign-in form's refill; without one a choice refills nothing.
  explicit BrandSelectorScreen(std::function<void()> onBrandChosen = {}, QWidget* parent = nullptr);
  ~BrandSelectorScreen() override;

  // Starts one discovery per listed brand, all at once.
  void _loadAllBrandEnvironments();
  QCoro::Task<void> _loadBrandEnvironments(BrandPtr brand);
  // Makes the brand, its environment and the host current (see the class comment).
  QCoro::Task<void> _selectBrandWithEnvironment(BrandPtr brand, discovery::Environment environment, QString host);

  // ---- state, for tests
  bool isLoading(const QString& brandId) const { return _loading.value(brandId, false); }
  std::shared_ptr<const BrandDiscovery> discovery(const QString& brandId) const { return _discoveries.value(brandId); }
  // The card of a brand (none when the brand is not listed).
  QWidget* card(const QString& brandId) const;
  // The row of a brand's host and environment.
  QWidget* row(const QString& brandId, const QString& host, const QString& key) const;

 private:
  void _buildBrandCards();
  QWidget* _buildBrandCard(const BrandPtr& brand, const BrandPtr& current);
  void _buildEnvironmentSection(const QString& brandId);
  // Tab goes from the back control through the rows as they are shown, card by card
  // (sections are built as their brands' answers come, in any order).
  void _orderFocusStops();
  QWidget* _buildHostSection(const BrandPtr& brand, const ApiHostDiscovery& host, bool lastHost);
  QCoro::Task<void> loadSelectedEnvironment();
  void closePage();

  std::function<void()> onBrandChosen_;
  QHash<QString, std::shared_ptr<const BrandDiscovery>> _discoveries;
  QHash<QString, bool> _loading;
  // The listed brands, by id.
  QHash<QString, BrandPtr> listed_;
  // The current brand's environment key, once read.
  std::optional<QString> selectedKey_;
  bool choosing_ = false;

  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* cards_ = nullptr;
};

}  // namespace corvane
