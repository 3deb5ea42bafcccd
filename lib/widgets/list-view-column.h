#pragma once

#include <QList>
#include <QWidget>

namespace corvane {

// The children in a scrolling list (`listView` true) or in a column aligned at the
// start. Guarded: "Error in ListViewColumn.build: " + error.
class ListViewColumn : public QWidget {
  Q_OBJECT
 public:
  ListViewColumn(const QList<QWidget*>& children, bool listView, QWidget* parent = nullptr);
  const bool listView;
};

}  // namespace corvane
