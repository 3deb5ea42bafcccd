#pragma once

#include "services/password-reset-service.h"
#include "utilities/app-config.h"

#include <QColor>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace corvane {

class ProgressRing;

// What the code page is opened with.
struct PasswordResetCodeArguments {
  QString method;      // "email" or "sms"
  QString identifier;  // the trimmed e-mail address or four digits
};

// A reset service of the page's own: a new plain client, the API base URL at the time
// of each request, and a returned token pair taken over by the auth session (bound to
// the API host that issued it, and only when both tokens are good).
PasswordResetService makePasswordResetService(QObject* owner = nullptr);
// The take-over that service uses: installs and stores the pair in the web context's
// auth session.
PasswordResetService::TokenInstaller sessionTokenInstaller();

namespace passwordReset {
// Colours the reset pages share with the toolkit's standard ones.
inline const QColor errorRed = QColor::fromRgba(0xFFF44336);
inline const QColor successGreen = QColor::fromRgba(0xFF4CAF50);
inline const QColor warningOrange = QColor::fromRgba(0xFFFF9800);
// The bordered box's border (shown).
inline const QColor containerBorder = QColor::fromRgba(0xFF4CAF50);

// A label in the given style; plain text only.
QLabel* label(const QString& text, const TextStyle& style, Qt::Alignment alignment = Qt::AlignHCenter);
// Gives a label the style (font and colour).
void setLabelStyle(QLabel* label, const TextStyle& style);
// A single-line field 300 wide in the palette's outline decoration, with its label
// shown above it (the returned column holds both) and, when given, a control at its
// right end.
QWidget* labelledField(QLineEdit* field, const AppColors& colors, const QString& label, const QString& hint,
                       QWidget* suffix = nullptr);
// The field's border: red while `error`, else the outline decoration's.
void setFieldError(QLineEdit* field, const AppColors& colors, bool error);
}  // namespace passwordReset

// The main button of a reset page: 250 by 50, corners of radius 20, the primary colour
// with a white label; while busy it is disabled and shows a small white ring (20 by 20)
// in place of its label.
class ResetMainButton : public QPushButton {
  Q_OBJECT
 public:
  ResetMainButton(const QString& label, const AppColors& colors, QWidget* parent = nullptr);
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }
  const QString label;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ProgressRing* ring_;
  bool busy_ = false;
};

// The frame every reset page shares: an app bar on the background colour with a back
// arrow that pops the page and the title; below it the page's content centred in a
// bordered box that scrolls when the window is too low for it. Colours are those of the
// palette active when the page is made.
class PasswordResetFrame : public QWidget {
  Q_OBJECT
 public:
  PasswordResetFrame(const QString& title, const QString& debugLabel, QWidget* parent = nullptr);
  ~PasswordResetFrame() override;

  const QString title;
  const QString debugLabel;
  QPushButton* backButton() const { return back_; }

 protected:
  const AppColors& colors() const { return *colors_; }
  // The box's column: the page adds its content here.
  QVBoxLayout* body() const { return body_; }
  // True while the page is still on the page stack.
  bool isMounted() const;

 private:
  std::unique_ptr<const AppColors> colors_;
  QPushButton* back_;
  QVBoxLayout* body_;
};

}  // namespace corvane
