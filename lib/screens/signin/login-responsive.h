#pragma once

#include "platform/device-info.h"
#include "session/app-preferences.h"

#include <QCoroTask>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;
class QVariantAnimation;

namespace corvane {

class BiometricAuthService;
class EnvironmentSelector;
class SlideshowHero;

// The sign-in page: the brand's hero (logo or slideshow) and the sign-in form, in
// a phone layout (below 600 wide) or a wide one. It stays at the bottom of the page
// stack for the life of the app.
class AppLoginResponsive : public QWidget {
  Q_OBJECT
 public:
  explicit AppLoginResponsive(PackageInfo packageInfo, QWidget* parent = nullptr);
  ~AppLoginResponsive() override;

  const PackageInfo packageInfo;

  // Fills both fields from the current brand's defaults.
  void setDefaults();
  // Sets the app's colour theme and redraws.
  void setTheme(ColorTheme theme);
  // Refreshes whether "Sign in with Biometric" is offered.
  QCoro::Task<void> checkBiometricAvailability();

  // The password road ("Log in") and the biometric road ("Sign in with Biometric").
  QCoro::Task<void> _performLogin();
  QCoro::Task<void> _performBiometricLogin();

  // What the screen shows, for tests.
  enum class Layout { phoneWithHero, phoneFormOnly, wide };
  Layout layoutKind() const { return layout_; }
  bool isBiometricAvailable() const { return _isBiometricAvailable; }
  bool isBusy() const { return busy_; }
  int currentSlide() const;
  // One tick of the slideshow timer (every 5 s while there are two or more slides).
  void slideshowTick();
  SlideshowHero* hero() const { return hero_; }
  QWidget* form() const { return formScroll_; }
  QLineEdit* usernameField() const { return _usernameController; }
  QLineEdit* passwordField() const { return _passwordController; }
  // The hidden environment selector around the text logo.
  EnvironmentSelector* environmentSelector() const { return environmentSelector_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void arrange();
  void buildForm();
  void setBusy(bool busy);
  // "Switch Brand" and the environment selector: disabled while a sign-in runs.
  void updateHostControls();
  void _startSlideshow();
  void updateVersionLine();
  void showMessage(const QString& message);
  // "Switch Brand": opens the brand selector and redraws once it has closed.
  void openBrandSelector();

  QLineEdit* _usernameController = nullptr;
  QLineEdit* _passwordController = nullptr;
  BiometricAuthService& _biometricService;
  bool _isBiometricAvailable = false;
  bool _rememberMe = false;
  QTimer* _slideshowTimer = nullptr;
  int slideshowCount_ = 0;

  Layout layout_ = Layout::wide;
  bool busy_ = false;
  SlideshowHero* hero_ = nullptr;
  QScrollArea* formScroll_ = nullptr;
  QWidget* formColumn_ = nullptr;
  QVBoxLayout* formLayout_ = nullptr;
  QWidget* logo_ = nullptr;
  EnvironmentSelector* environmentSelector_ = nullptr;
  QPointer<QWidget> brandSelector_;
  QLabel* registrationLine_ = nullptr;
  QLabel* supportText_ = nullptr;
  QLabel* supportHours_ = nullptr;
  QLabel* versionLine_ = nullptr;
  QCheckBox* rememberMe_ = nullptr;
  QPushButton* loginButton_ = nullptr;
  QPushButton* biometricButton_ = nullptr;
  QWidget* switchBrand_ = nullptr;
  QWidget* forgotRow_ = nullptr;
  int versionRequest_ = 0;
};

// The hero: the brand's logo on its colour, or its slides as pages.
class SlideshowHero : public QWidget {
  Q_OBJECT
 public:
  explicit SlideshowHero(QWidget* parent = nullptr);
  // Reads the current brand's slides and logo again.
  void refresh(bool phone);
  int slideCount() const;
  int currentSlide() const { return current_; }
  bool isAnimating() const;
  // Moves to a page over 500 ms (ease in and out).
  void animateToPage(int page);
  // The page shown changed (by the timer or the user's gesture).
  std::function<void(int)> onPageChanged;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void paintSlide(QPainter& painter, int index, const QRectF& area);
  struct Slide {
    QString image;
    QString heading;
    QString subtext;
  };
  QList<Slide> slides_;
  QString logoPath_;
  QColor primary_;
  bool phone_ = false;
  int current_ = 0;
  double offset_ = 0;  // the page position while animating
  QVariantAnimation* animation_;
  QPoint pressAt_;
};

}  // namespace corvane
