#pragma once

// The biography side sheet: the cleaned biography document in a rich-text view that
// slides in from the right over the dimmed page. The view loads nothing (no images,
// style sheets or other resources, from the network or the disk) and runs nothing;
// its links open only through the link launcher (http, https, mailto, tel).

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

class QPropertyAnimation;

namespace corvane {

class BiographyView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit BiographyView(QWidget* parent = nullptr);

  // Resources the document asked for; none was loaded.
  const QStringList& refusedResources() const { return refusedResources_; }
  // Opens a link of the document through the link launcher; false when it is not
  // allowed or could not be opened.
  QCoro::Task<bool> openLink(QUrl url);

  // Gives nothing for any resource the document names.
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  QStringList refusedResources_;
};

class BiographySheet : public QWidget {
  Q_OBJECT
 public:
  // Covers `host` (the page); the sheet is as wide as the window divided by 1.4.
  // `document` is the cleaned HTML, or plain text when `plainText` is set.
  BiographySheet(const QString& document, QWidget* host, bool plainText = false);

  BiographyView* view() const { return view_; }
  QWidget* panel() const { return panel_; }
  // The width the sheet takes in the current window.
  int sheetWidth() const;
  bool isClosing() const { return closing_; }

  void open();
  // Slides out and deletes itself.
  void dismiss();

  static QColor barrierColor();

 signals:
  void dismissed();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The keyboard stays in the sheet while it is open: Tab walks the biography's links
  // and starts over, it never reaches the dimmed page behind.
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  QPointer<QWidget> host_;
  QWidget* panel_;
  BiographyView* view_;
  QPointer<QPropertyAnimation> animation_;
  bool closing_ = false;
};

}  // namespace corvane
