#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace corvane {

class EnvironmentDialog;

// A hidden control around the sign-in logo: `requiredTaps` taps within `timeWindow`
// open the "Select Environment" dialog, in which the current brand's environment is
// switched. Taps anywhere on the child count, transparent parts included. While the
// selector is inactive (the brand selector is offered instead) taps are not counted.
class EnvironmentSelector : public QWidget {
  Q_OBJECT
 public:
  // Milliseconds on a clock that never goes back (tests pass their own).
  using Clock = std::function<qint64()>;

  EnvironmentSelector(int requiredTaps, std::chrono::milliseconds timeWindow,
                      std::function<void()> onEnvironmentChanged, QWidget* parent = nullptr);
  ~EnvironmentSelector() override;

  const int requiredTaps;
  const std::chrono::milliseconds timeWindow;
  // Run after a choice, while the selector is still shown.
  const std::function<void()> onEnvironmentChanged;

  // The view that receives the taps; replaces (and deletes) the previous one.
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }
  void setActive(bool active) { active_ = active; }
  bool isActive() const { return active_; }
  void setClock(Clock clock) { clock_ = std::move(clock); }

  // One tap: counts it and opens the dialog on the last tap of a quick series.
  void _handleTap();
  int tapCount() const { return _tapCount; }
  // The open dialog, if any.
  EnvironmentDialog* dialog() const { return dialog_; }

  // Applies a choice from the dialog: stores the key for the current brand, points
  // the API base URL at the brand's first API host, then confirms.
  QCoro::Task<void> _selectEnvironment(QString key);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void childEvent(QChildEvent* event) override;
  // The dialog closes when the selector leaves the screen.
  void hideEvent(QHideEvent* event) override;

 private:
  void _showEnvironmentDialog();

  QVBoxLayout* layout_;
  QPointer<QWidget> child_;
  bool active_ = true;
  bool pressed_ = false;
  Clock clock_;
  int _tapCount = 0;
  std::optional<qint64> _firstTapTime;
  QPointer<EnvironmentDialog> dialog_;
};

// The "Select Environment" dialog: one row per environment the app offers, the
// current one marked, and "Cancel". A click outside does not close it.
class EnvironmentDialog : public QDialog {
  Q_OBJECT
 public:
  explicit EnvironmentDialog(QWidget* parent);
  ~EnvironmentDialog() override;

  // Called with the key of the tapped row.
  std::function<void(QString)> onSelect;

  // The row of a key (none when the dialog shows no such row).
  QWidget* row(const QString& key) const;
  // The key shown as current, once known.
  std::optional<QString> currentKey() const { return currentKey_; }
  // Covers the parent's window (the dark backdrop) with the card in its middle.
  void coverWindow();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QCoro::Task<void> loadCurrentKey();
  void _buildEnvironmentOptions();
  void styleRows();

  QWidget* card_ = nullptr;
  QVBoxLayout* options_ = nullptr;
  std::optional<QString> currentKey_;
};

}  // namespace corvane
