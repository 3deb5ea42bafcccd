#pragma once

#include "widgets/view-layout.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace corvane {

// `itemCount` items, item i being `itemBuilder(i)`. As a `column` all are built at once;
// as a `sliverList` (in a scroll area) an item is built when it comes into view, and
// the list is as high as all of its items (see LazyColumn). Guarded by the build-failure
// convention (guarded-build.h, component "MultiItemViewBuilder"); an item whose build
// fails shows the render-error text in its place.
class MultiItemViewBuilder : public QWidget {
  Q_OBJECT
 public:
  MultiItemViewBuilder(QString debugLabel, int itemCount, std::function<QWidget*(int)> itemBuilder,
                       MultiItemViewType viewType = MultiItemViewType::column, QWidget* parent = nullptr);
  const QString debugLabel;
  const MultiItemViewType viewType;
};

}  // namespace corvane
