#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include "utilities/ordered-json.h"

#include <memory>
#include <optional>
#include <vector>

namespace corvane {

inline const QString kDefaultBrandId = "corvane";

// One health system served by the app, read from the brand configuration document.
class Brand {
 public:
  // Reads one brand object; throws on a missing or mistyped key.
  static std::shared_ptr<Brand> fromJson(const Json& json);
  Json toJson() const;

  QString id;
  QString healthSystemName;
  QString productName;
  bool enabled = true;
  int sortOrder = 999;
  QStringList domainNames;
  bool allowBrandSelector = false;
  Json themes;
  std::optional<Json> apiHosts;
  std::optional<Json> login;
  std::optional<Json> dashboard;
  std::optional<QString> environmentKey;

  // API hosts as texts (empty when the brand has none).
  QStringList apiHostList() const;

  const Json& currentTheme() const;
  const Json& currentColors() const;
  const Json& currentAssets() const;
  QColor primaryColor() const;
  // The primary colour, or `fallback` for a brand without a readable one.
  QColor primaryColorOr(const QColor& fallback) const;
  QColor linkColor() const;
  QString logoAssetPath() const;
  QString logoTextAssetPath() const;

  bool supportsBiometric() const;
  Json slideshow() const;
  QString defaultEmail() const;
  QString defaultPassword() const;
  QString techSupportHours() const;
  QString techSupportText() const;
  bool supportsRegistration() const;

  std::optional<Json> healthPlanSection() const;
  bool hasHealthPlan() const;
  std::optional<Json> discoverSection() const;
  bool hasDiscoverSection() const;
  std::optional<Json> quickActions() const;
  QStringList primaryQuickActions() const;
  Json whatsNewCards() const;
  bool showWeatherWidget() const;

  // The URL of an asset of the current theme, as the document gives it.
  std::optional<QString> getAssetUrl(const QString& key) const;
  static QString _getFileNameForAssetType(const QString& key);

  static QColor _parseColor(const QString& text);

 private:
  const Json* loginValue(const char* key) const;
  const Json* dashboardValue(const char* key) const;
};

using BrandPtr = std::shared_ptr<Brand>;

// What reading a brand document gave.
struct BrandsDocument {
  // The brands kept, in document order.
  std::vector<BrandPtr> brands;
  std::optional<QString> cdnHost;
  // Set when a brand that does not read ended the reading (the error): `brands` then
  // holds the brands before it, and the document counts as not read.
  std::optional<std::string> stoppedBy;
};

// The brand configuration: all brands of the document and the current brand.
class Brands : public std::enable_shared_from_this<Brands> {
 public:
  std::vector<BrandPtr> brandList;
  std::optional<QString> cdnHost;

  BrandPtr defaultBrand() const;
  BrandPtr currentBrand() const;
  // Sets the current brand (the environment stores its id).
  void setCurrentBrand(BrandPtr brand);
  BrandPtr findById(const QString& id) const;
  std::vector<BrandPtr> enabled() const;
  std::vector<BrandPtr> sorted() const;
  bool shouldShowBrandSelector() const;
  QStringList getEffectiveSupportedEnvironments() const;

  // Reads a document without touching any brands. A brand with a value that does not
  // read (a colour, an asset entry, a sign-in or dashboard value) is left out with a
  // console line naming it and the value; a brand without a required key or with a
  // mistyped one ends the reading, keeping the brands before it. Throws, and nothing is
  // kept, when the text is not a brand document, when the default brand is one that does
  // not read, or when a brand that does not read comes before the default brand.
  static BrandsDocument readDocument(const QByteArray& bytes);
  // Reads a document into the brands. A document that is refused changes nothing; one
  // whose reading ended early leaves the brands it kept in the list (the CDN host
  // unchanged) and throws. Never changes the current brand.
  // Throws std::runtime_error("Failed to parse brands JSON: ...").
  void loadFromJson(const QString& text);
  // Same, from bytes (no text decoding step).
  void loadFromJsonBytes(const QByteArray& bytes);

 private:
  BrandPtr currentBrand_;
};

// Brand ids and asset keys name folders and files on disk: only letters, digits, "-" and "_".
bool isSafePathComponent(const QString& text);

}  // namespace corvane
