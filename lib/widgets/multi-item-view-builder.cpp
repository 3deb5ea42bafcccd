/*
 * Makes its items in one of two ways inside a guard around the construction. A plain column calls
 * the builder for each index at once, so a throw there fails the view as a whole. The lazy list
 * only receives the builder, and each later call carries its own catch, so one failing item leaves
 * the others standing.
 */
#include "multi-item-view-builder.h"

#include "utilities/app-log.h"
#include "widgets/guarded-build.h"
#include "widgets/lazy-column.h"
#include "widgets/page-parts.h"

#include <QVBoxLayout>

#include <stdexcept>

namespace corvane {

MultiItemViewBuilder::MultiItemViewBuilder(QString label, int itemCount, std::function<QWidget*(int)> itemBuilder,
                                           MultiItemViewType type, QWidget* parent)
    : QWidget(parent), debugLabel(std::move(label)), viewType(type) {
  setObjectName(debugLabel);
  auto* outer = columnLayoutOf(this);
  outer->addWidget(guardedBuild("MultiItemViewBuilder", debugLabel, [&]() -> QWidget* {
    if (viewType == MultiItemViewType::sliverList) {
      // Built later, item by item: each build keeps the guard's convention.
      auto build = [builder = std::move(itemBuilder), label = debugLabel](int i) -> QWidget* {
        // Builder and label are held by value, because the constructor's arguments are gone by the
        // time an item is built.
        try {
          return builder(i);
        } catch (const std::exception& e) {
          clog.exceptionError("Error in MultiItemViewBuilder.build (" + label + "): " + errorText(e), e,
                              StackTrace::current());
          return renderErrorView(label, errorText(e));
        }
      };
      return new LazyColumn(itemCount, std::move(build));
    }
    auto* items = new QWidget;
    auto* layout = columnLayoutOf(items);
    for (int i = 0; i < itemCount; ++i) {
      // The builder may return null; that index then simply has no row.
      if (QWidget* item = itemBuilder(i)) layout->addWidget(item);
    }
    return items;
  }));
}

}  // namespace corvane
