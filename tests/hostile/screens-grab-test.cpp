// The configuration-error dialog and the icons, grabbed to PNG (build/screenshots/)
// and measured: no text is cut, and icons are drawn from the font built into the app.
#include "fake-platform.h"
#include "test-helpers.h"

#include "main.h"
#include "widgets/icons.h"

#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace corvane;
using namespace corvane::testing;

namespace {

// A widget shows all of its text when it is at least as tall as it needs at its width.
void expectWhole(QWidget* widget, const char* what) {
  ASSERT_TRUE(widget) << what;
  const int needed =
      widget->hasHeightForWidth() ? widget->heightForWidth(widget->width()) : widget->sizeHint().height();
  EXPECT_GE(widget->height(), needed) << what << " is cut: " << widget->height() << " < " << needed;
  EXPECT_GE(widget->width(), widget->minimumSizeHint().width()) << what;
}

}  // namespace

TEST(ConfigurationErrorDialog, ShowsEveryLineAndTheWholeExitLabel) {
  for (const QSize window : {QSize(1280, 820), QSize(800, 600), QSize(420, 400)}) {
    SCOPED_TRACE(window.width());
    std::unique_ptr<QWidget> page(makeConfigurationErrorPage());
    page->resize(window);
    page->show();
    QCoreApplication::processEvents();
    auto* dialog = page->findChild<QWidget*>("ConfigurationErrorDialog");
    ASSERT_TRUE(dialog);
    auto* content = dialog->findChild<QLabel*>("content");
    auto* title = dialog->findChild<QLabel*>("title");
    auto* exit = dialog->findChild<QPushButton*>("ExitButton");
    expectWhole(title, "the title");
    expectWhole(content, "the message");
    expectWhole(exit, "the Exit button");
    // The message wraps onto two lines at the dialog's width and both fit.
    const QFontMetrics metrics(content->font());
    const QRect text =
        metrics.boundingRect(QRect(0, 0, content->contentsRect().width(), 10000), Qt::TextWordWrap, content->text());
    EXPECT_GE(content->contentsRect().height(), text.height());
    // Everything lies inside the dialog's rounded frame.
    for (QWidget* part : {static_cast<QWidget*>(title), static_cast<QWidget*>(content), static_cast<QWidget*>(exit)}) {
      EXPECT_TRUE(dialog->rect().contains(part->geometry())) << part->objectName().toStdString();
    }
    grabToPng(page.get(), QString("configuration-error-%1x%2").arg(window.width()).arg(window.height()));
  }
}

TEST(IconFont, IsBuiltIntoTheAppAndDrawsGlyphs) {
  ASSERT_TRUE(QFile::exists(":/assets/fonts/MaterialIcons-Regular.ttf"));
  ASSERT_TRUE(Icons::available());
  const QFontMetrics metrics(Icons::font(24));
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  for (const char* name : {"fingerprint", "credit_card", "people", "business", "arrow_drop_down", "medical_services",
                           "menu", "person", "mail_outline", "calendar_today", "logout", "search"}) {
    // One glyph, not the name spelt out.
    EXPECT_LE(metrics.horizontalAdvance(QString::fromLatin1(name)), 30) << name;
    layout->addWidget(Icons::label(name, 32, QColor(0x0E, 0x5E, 0x6F)));
  }
  row.show();
  QCoreApplication::processEvents();
  const QImage image = row.grab().toImage();
  grabToPng(&row, "icons");
  // Each icon put ink in its box.
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0 && QColor(image.pixel(x, y)).blue() < 0x90) ++inked;
  EXPECT_GT(inked, 200);
}
