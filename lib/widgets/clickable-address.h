#pragma once

#include "models/common-models.h"
#include "widgets/view-layout.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace corvane {

struct ClickableAddressOptions {
  CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::start;
  bool includeLocationName = true;    // the multi-line text begins with the location name
  std::optional<double> lineSpacing;  // line height of the multi-line text, as a factor of the size
  bool multiLine = false;             // the address parts on lines, or the one-line text
  double padding = 2;                 // space above the view
};

// An address that opens directions in the maps application when tapped: a location
// pin and the address text in the address style, announced as one element labelled
// `semanticLabel`. Lines without text are left out. Without the one-line text the
// single-line form shows the address parts on one line.
class ClickableAddress : public QWidget {
  Q_OBJECT
 public:
  ClickableAddress(Address address, ClickableAddressOptions options = {}, QString semanticLabel = {},
                   QWidget* parent = nullptr);

  const Address address;
  const ClickableAddressOptions options;
  const QString semanticLabel;

  // The text lines shown.
  QStringList lines() const;
  // The tap: opens the address's directions link. False (and the error "Could not
  // launch " + link in the log) when it cannot be opened; false without a link.
  QCoro::Task<bool> openDirections();
};

}  // namespace corvane
