#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QWidget;

namespace corvane {

// A text style: only the properties that are set override the surrounding style
// (the widget's own font and colour), the way a style inherits in the app's UI.
//
// Sizes are logical pixels; weights use the 100..900 scale (400 regular, 500 medium,
// 700 bold), which is also QFont's scale.
//
// How screens use it:
//   style.applyTo(label);              // font, colour, underline, ellipsis
//   label->setFont(style.font(label->font()));
//   QString css = style.styleSheet();  // "color: ...; font-size: ...; ..." for a rule
// `tabularFigures` and `height` are carried for code that draws text itself: Qt 6.4
// has no font-feature switch (the app's fonts draw digits at one width already) and
// labels have no line-height property (use rich text "line-height" when needed).
struct TextStyle {
  std::optional<QColor> color;
  std::optional<double> fontSize;
  std::optional<int> fontWeight;
  std::optional<QStringList> fontFamilies;  // first available wins
  std::optional<double> height;             // line height as a factor of the size
  bool tabularFigures = false;              // the "tnum" feature
  bool underline = false;
  std::optional<QColor> decorationColor;  // the underline's colour (text colour when unset)
  bool ellipsis = false;                  // one line, cut with "…" where it overflows

  // `base` with this style's font properties applied.
  QFont font(const QFont& base = QFont()) const;
  // A style sheet fragment of the set properties (no selector, no braces).
  QString styleSheet() const;
  // Sets the label's font and text colour; with `ellipsis` the label keeps one line and
  // cuts its text to its width (change its text with setLabelText afterwards).
  void applyTo(QLabel* label) const;
  // This style with `other`'s set properties laid over it.
  TextStyle merged(const TextStyle& other) const;

  bool operator==(const TextStyle&) const = default;
};

// Sets a label's text; an eliding label (TextStyle::ellipsis) keeps the whole text and
// shows as much as fits.
void setLabelText(QLabel* label, const QString& text);

// Logical pixels as a QFont point size (Qt sizes fonts in points).
double pixelsToPoints(double pixels);

// The toolkit theme's type scale (Material 3) that styles are scaled from. The app
// runs with the standard scale; views that take a text theme use it unless given one.
struct TextTheme {
  double displayLarge = 57, displayMedium = 45, displaySmall = 36;
  double headlineLarge = 32, headlineMedium = 28, headlineSmall = 24;
  double titleLarge = 22, titleMedium = 16, titleSmall = 14;
  double bodyLarge = 16, bodyMedium = 14, bodySmall = 12;
  double labelLarge = 14, labelMedium = 12, labelSmall = 11;
  int titleWeight = 500;  // titleMedium, titleSmall
  int labelWeight = 500;  // labelLarge, labelMedium, labelSmall

  static const TextTheme& standard();
};

// Link text: AppColors::linkColor, 0.85 times the body-medium size, underlined in the link colour.
struct LinkStyle : TextStyle {
  explicit LinkStyle(const TextTheme& theme = TextTheme::standard());
};

// An address: as LinkStyle, with the line height `lineSpacing` when it is given.
struct AddressStyle : TextStyle {
  explicit AddressStyle(const TextTheme& theme = TextTheme::standard(),
                        std::optional<double> lineSpacing = std::nullopt);
};

// A specialty or service line: AppColors::cardTextColor, 0.8 times the body-medium size, weight 700.
struct SpecialtyServiceStyle : TextStyle {
  explicit SpecialtyServiceStyle(const TextTheme& theme = TextTheme::standard());
};

}  // namespace corvane
