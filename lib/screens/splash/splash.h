#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace corvane {

// The first page: the brand's text logo and the version, fading in; 500 ms after
// it was created it replaces itself with the sign-in page.
class SplashScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SplashScreen(QWidget* parent = nullptr);
  ~SplashScreen() override;

 private:
  void _initializeApp();
  QGraphicsOpacityEffect* _fadeEffect;
  QPropertyAnimation* _animationController;
};

}  // namespace corvane
