#pragma once

#include "screens/password-reset/password-reset-frame.h"

#include <QString>

#include <optional>

class QPushButton;

namespace corvane {

class ResetOptionBox;

// The first reset page: how the one-time code is to be sent, by e-mail or by text
// message. "Continue" opens the identifier page for the chosen method.
class PasswordResetMethodScreen : public PasswordResetFrame {
  Q_OBJECT
 public:
  explicit PasswordResetMethodScreen(QWidget* parent = nullptr);

  // "email", "sms" or none while nothing is chosen.
  const std::optional<QString>& selectedMethod() const { return _selectedMethod; }
  // Makes `method` the choice (a tap on its box).
  void select(const QString& method);

 private:
  void refresh();
  void _continue();

  std::optional<QString> _selectedMethod;
  ResetOptionBox* emailOption_;
  ResetOptionBox* smsOption_;
  QPushButton* continue_;
};

}  // namespace corvane
