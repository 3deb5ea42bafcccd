/*
 * Stacks ready-made widgets from the top down and either hands the stack to a scroll area or shows
 * it bare. A failure while stacking is logged, and an error view takes the place of the content.
 */
#include "list-view-column.h"

#include "utilities/app-log.h"
#include "widgets/guarded-build.h"
#include "widgets/page-parts.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace corvane {

ListViewColumn::ListViewColumn(const QList<QWidget*>& children, bool list, QWidget* parent)
    : QWidget(parent), listView(list) {
  setObjectName("ListViewColumn");
  auto* outer = columnLayoutOf(this);
  QWidget* built = nullptr;
  try {
    auto* items = new QWidget;
    auto* layout = columnLayoutOf(items);
    layout->setAlignment(Qt::AlignTop);
    for (QWidget* child : children) {
      // Null children are skipped. Left alignment keeps a child at its preferred width instead of
      // stretching it across the column.
      if (child) layout->addWidget(child, 0, Qt::AlignLeft);
    }
    if (listView) {
      QScrollArea* scroll = pageScrollArea("ListViewColumn.list");
      scroll->setWidget(items);
      built = scroll;
    } else {
      built = items;
    }
  } catch (const std::exception& e) {
    clog.exceptionError("Error in ListViewColumn.build: " + errorText(e), e, StackTrace::current());
    built = renderErrorView("ListViewColumn", errorText(e));
  }
  outer->addWidget(built);
}

}  // namespace corvane
