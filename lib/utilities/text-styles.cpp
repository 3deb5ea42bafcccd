/*
 * Turns a TextStyle into a QFont, a style sheet fragment or direct changes to a QLabel, and lays
 * one style over another. Sizes are held in pixels and pass through pixelsToPoints wherever Qt
 * receives them. For ellipsis, applyTo attaches a LabelElider that keeps the full text, and
 * setLabelText looks for that child so that later texts go through it too. The link, address and
 * specialty styles are plain TextStyle values, filled from the theme scale and the app colours
 * when constructed.
 */
#include "text-styles.h"

#include "utilities/app-config.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>

#include <algorithm>

namespace corvane {

namespace {

QString cssColor(const QColor& c) {
  return QString("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString cssFamily(const QString& family) {
  // Generic names stay bare; others are quoted.
  static const QStringList generic = {"serif", "sans-serif", "monospace", "cursive", "fantasy"};
  return generic.contains(family) ? family : "\"" + family + "\"";
}

// Keeps the whole text of an eliding label and shows what fits its width.
class LabelElider : public QObject {
 public:
  LabelElider(QLabel* label, QString fullText) : QObject(label), label_(label), fullText_(std::move(fullText)) {
    setObjectName("LabelElider");
    label->installEventFilter(this);
  }
  void setFullText(const QString& text) {
    fullText_ = text;
    elide();
  }
  // Without a usable width the whole text is set. The accessible name follows the full text while
  // it is empty or still the one set here, so a name given by other code stays.
  void elide() {
    const int width = label_->contentsRect().width() - 2 * label_->margin();
    const QString shown = width > 0 ? label_->fontMetrics().elidedText(fullText_, Qt::ElideRight, width) : fullText_;
    if (label_->text() != shown) label_->setText(shown);
    if (label_->accessibleName().isEmpty() || label_->accessibleName() == lastName_) {
      label_->setAccessibleName(fullText_);
      lastName_ = fullText_;
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)) elide();
    return false;
  }

 private:
  QLabel* label_;
  QString fullText_;
  QString lastName_;
};

// LabelElider has no Q_OBJECT, so the object name is what tells it from the label's other direct
// children; no other child may use that name.
LabelElider* eliderOf(QLabel* label) {
  return label->findChild<LabelElider*>("LabelElider", Qt::FindDirectChildrenOnly);
}

}  // namespace

// A point is 1/72 inch: 14 pixels at 96 dpi give 14 * 72 / 96 = 10.5 points. Without a GUI
// application or a screen, 96 is used.
double pixelsToPoints(double pixels) {
  double dpi = 96.0;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::primaryScreen()) {
    dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
  }
  return pixels * 72.0 / dpi;
}

// An empty family list or a size of zero or less keeps the base font's value; underline can be
// added but not removed.
QFont TextStyle::font(const QFont& base) const {
  QFont f = base;
  if (fontFamilies && !fontFamilies->isEmpty()) f.setFamilies(*fontFamilies);
  if (fontSize && *fontSize > 0) f.setPointSizeF(pixelsToPoints(*fontSize));
  if (fontWeight) f.setWeight(static_cast<QFont::Weight>(std::clamp(*fontWeight, 1, 1000)));
  if (underline) f.setUnderline(true);
  return f;
}

QString TextStyle::styleSheet() const {
  QStringList rules;
  if (color) rules << "color: " + cssColor(*color);
  if (fontSize && *fontSize > 0) rules << QString("font-size: %1pt").arg(pixelsToPoints(*fontSize), 0, 'f', 3);
  if (fontWeight) rules << QString("font-weight: %1").arg(*fontWeight);
  if (fontFamilies && !fontFamilies->isEmpty()) {
    QStringList names;
    for (const QString& family : *fontFamilies) names << cssFamily(family);
    rules << "font-family: " + names.join(", ");
  }
  if (underline) rules << "text-decoration: underline";
  return rules.isEmpty() ? QString() : rules.join("; ") + ";";
}

void TextStyle::applyTo(QLabel* label) const {
  if (!label) return;
  label->setFont(font(label->font()));
  if (color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, *color);
    palette.setColor(QPalette::Text, *color);
    label->setPalette(palette);
  }
  if (ellipsis) {
    label->setWordWrap(false);
    // Ignored lets the layout make the label narrower than its text; otherwise the text's own
    // width would act as the size hint.
    label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    LabelElider* elider = eliderOf(label);
    // Only the first call takes the label's text as the full text, since later it may already be
    // cut.
    if (!elider) elider = new LabelElider(label, label->text());
    elider->elide();
  }
}

TextStyle TextStyle::merged(const TextStyle& other) const {
  TextStyle out = *this;
  if (other.color) out.color = other.color;
  if (other.fontSize) out.fontSize = other.fontSize;
  if (other.fontWeight) out.fontWeight = other.fontWeight;
  if (other.fontFamilies) out.fontFamilies = other.fontFamilies;
  if (other.height) out.height = other.height;
  if (other.decorationColor) out.decorationColor = other.decorationColor;
  // Flags have no unset state, so they are combined: the other style can turn one on but not off.
  out.tabularFigures = tabularFigures || other.tabularFigures;
  out.underline = underline || other.underline;
  out.ellipsis = ellipsis || other.ellipsis;
  return out;
}

void setLabelText(QLabel* label, const QString& text) {
  if (!label) return;
  if (LabelElider* elider = eliderOf(label))
    elider->setFullText(text);
  else
    label->setText(text);
}

const TextTheme& TextTheme::standard() {
  static const TextTheme theme;
  return theme;
}

LinkStyle::LinkStyle(const TextTheme& theme) {
  const auto colors = AppConfig::colors();
  color = colors->linkColor;
  fontSize = theme.bodyMedium * 0.85;
  underline = true;
  decorationColor = colors->linkColor;
}

AddressStyle::AddressStyle(const TextTheme& theme, std::optional<double> lineSpacing) {
  // The assignment replaces every TextStyle field, so height has to be set after it.
  static_cast<TextStyle&>(*this) = LinkStyle(theme);
  if (lineSpacing) height = *lineSpacing;
}

SpecialtyServiceStyle::SpecialtyServiceStyle(const TextTheme& theme) {
  color = AppConfig::colors()->cardTextColor;
  fontSize = theme.bodyMedium * 0.8;
  fontWeight = 700;
}

}  // namespace corvane
