#pragma once

// Driving the scheduling page as a patient does: the step drop-downs, the calendar's
// days and the time cells, each tapped with the mouse.

#include "test-helpers.h"

#include "screens/scheduling/card-dropdown.h"
#include "screens/scheduling/provider-scheduling.h"
#include "screens/scheduling/time-slot-views.h"
#include "widgets/layout-measuring.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace corvane::testing {

// The visible widget of a type with the object name, or null.
template <typename T = QWidget>
T* shown(QWidget* root, const QString& name) {
  for (T* w : root->findChildren<T*>(name))
    if (w->isVisibleTo(root)) return w;
  return nullptr;
}

// Processes events until the page's step list is measured and jumped to its end after
// the last change: the page is no longer offstage and the list's scroll bar stands at
// its maximum. False when that does not happen within three seconds.
inline bool settled(ProviderScheduling* page) {
  return waitUntil(
      [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (page->selections().offstage()) return false;
        const MultiItemView* list = page->stepList();
        return !list || list->verticalScrollBar()->value() == list->verticalScrollBar()->maximum();
      },
      3000);
}

// The texts of the visible labels with the object name.
inline QStringList labelTexts(QWidget* root, const QString& name) {
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>(name))
    if (l->isVisibleTo(root)) out << l->text();
  return out;
}

// The accessible names of the visible time cells, in order.
inline QStringList slotTexts(QWidget* root) {
  QStringList out;
  for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
    if (!b->objectName().startsWith("timeSlot: ") || !b->isVisibleTo(root)) continue;
    out << b->accessibleName();
  }
  return out;
}

// Opens a step's drop-down and taps its entry at `index`, or the one spoken as
// `entryName` when one is given.
inline void chooseInDropdown(ProviderScheduling* page, const QString& name, int index, const QString& entryName = {}) {
  auto* dropdown = shown<CardDropdown>(page, name);
  ASSERT_NE(dropdown, nullptr) << name.toStdString();
  QTest::mouseClick(dropdown, Qt::LeftButton);
  ASSERT_NE(dropdown->menu(), nullptr);
  for (int i = 0; i < dropdown->count() && !entryName.isEmpty(); ++i)
    if (dropdown->menuItem(i) && dropdown->menuItem(i)->accessibleName() == entryName) index = i;
  QWidget* entry = dropdown->menuItem(index);
  ASSERT_NE(entry, nullptr) << "no entry " << index << " " << entryName.toStdString() << " in " << name.toStdString();
  QTest::mouseClick(entry, Qt::LeftButton);
  ASSERT_TRUE(settled(page));
}

inline void chooseInDropdown(ProviderScheduling* page, const QString& name, const QString& entryName) {
  chooseInDropdown(page, name, -1, entryName);
}

// The visible cell of a time.
inline QAbstractButton* slotCell(ProviderScheduling* page, const QString& text) {
  for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
    if (b->objectName().startsWith("timeSlot: ") && b->isVisibleTo(page) && b->accessibleName() == text) return b;
  return nullptr;
}

inline void tapSlot(ProviderScheduling* page, const QString& text) {
  QAbstractButton* cell = slotCell(page, text);
  ASSERT_NE(cell, nullptr) << "no time " << text.toStdString();
  QTest::mouseClick(cell, Qt::LeftButton);
  ASSERT_TRUE(settled(page));
}

// Takes the first entry of every drop-down until the date-and-time step shows.
inline void walkToTimes(ProviderScheduling* page) {
  for (const char* name : {"body.department.dropdown", "body.specialty.dropdown", "body.visitType.dropdown"}) {
    auto* dropdown = shown<CardDropdown>(page, name);
    if (dropdown && dropdown->currentIndex() < 0) chooseInDropdown(page, name, 0);
  }
  ASSERT_TRUE(page->selections().canDisplayStep(ScheduleStep::timeSlot));
}

// The date-and-time step's calendar, when shown.
inline TimeSlotCalendar* shownCalendar(ProviderScheduling* page) { return shown<TimeSlotCalendar>(page, "calendar"); }

// Taps a day's cell in the calendar.
inline void tapDay(ProviderScheduling* page, const QDate& day) {
  TimeSlotCalendar* c = shownCalendar(page);
  ASSERT_NE(c, nullptr);
  const QRect cell = c->dayRect(day);
  ASSERT_FALSE(cell.isEmpty()) << day.toString(Qt::ISODate).toStdString();
  QWidget* target = c->childAt(cell.center());
  ASSERT_NE(target, nullptr);
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(c, cell.center()));
  ASSERT_TRUE(settled(page));
}

}  // namespace corvane::testing
