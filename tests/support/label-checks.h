#pragma once

// Checks of a grabbed screen's texts: labels cut by too little room, and labels drawn
// over one another.

#include "utilities/color-theme.h"

#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace corvane::testing {

inline QString themeName(ColorTheme theme) { return theme == ColorTheme::light ? "light" : "dark"; }

// A label that cuts its text with "…" on purpose.
inline bool elides(const QLabel* label) {
  return label->findChild<QObject*>("LabelElider", Qt::FindDirectChildrenOnly) != nullptr;
}

// A label that draws a glyph of an icon font (its text names the icon).
inline bool iconLabel(const QLabel* label) { return label->font().family().contains("Material"); }

// Word-wrapped labels given less height than their text needs, or one-line labels
// narrower than their widest line (eliding labels excepted), leaving out the labels
// `ignored` names.
inline QStringList cutLabels(QWidget* root, const std::function<bool(const QLabel*)>& ignored = {}) {
  QStringList cut;
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(root) || label->text().isEmpty() || !label->pixmap().isNull() || elides(label)) continue;
    if (ignored && ignored(label)) continue;
    if (label->wordWrap()) {
      if (label->heightForWidth(label->width()) > label->height() + 1)
        cut << label->objectName() + ": " + label->text();
    } else {
      const QFontMetrics metrics(label->font());
      int widest = 0;
      for (const QString& line : label->text().split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
      if (widest > label->contentsRect().width() + 1) cut << label->objectName() + ": " + label->text();
    }
  }
  return cut;
}

// Pairs of visible text labels whose boxes overlap (a label inside another excepted),
// leaving out the labels `ignored` names.
inline QStringList overlappingLabels(QWidget* root, const std::function<bool(const QLabel*)>& ignored = {}) {
  QList<QLabel*> labels;
  for (QLabel* label : root->findChildren<QLabel*>())
    if (label->isVisibleTo(root) && !label->text().isEmpty() && label->pixmap().isNull()) {
      if (!ignored || !ignored(label)) labels << label;
    }
  QStringList overlaps;
  for (int i = 0; i < labels.size(); ++i) {
    const QRect a(labels[i]->mapTo(root, QPoint(0, 0)), labels[i]->size());
    for (int j = i + 1; j < labels.size(); ++j) {
      const QRect b(labels[j]->mapTo(root, QPoint(0, 0)), labels[j]->size());
      if (a.intersects(b) && !labels[i]->isAncestorOf(labels[j]) && !labels[j]->isAncestorOf(labels[i]))
        overlaps << labels[i]->text() + " / " + labels[j]->text();
    }
  }
  return overlaps;
}

}  // namespace corvane::testing
