#pragma once

#include "utilities/color-theme.h"
#include "utilities/text-styles.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QLineEdit;
class QPainter;
class QWidget;

namespace corvane {

// One side of a box's border; the border is drawn inside the box.
struct BorderSide {
  QColor color;
  double width = 1;
  bool operator==(const BorderSide&) const = default;
};

// A shadow under a box: the box's shape grown by `spreadRadius`, moved by `offset`.
struct BoxShadow {
  QColor color;
  QPointF offset;
  double blurRadius = 0;
  double spreadRadius = 0;
  bool operator==(const BoxShadow&) const = default;
};

// How a box looks: fill, borders (drawn inside the box), rounded corners, shadows.
// Widgets paint it with paint() in their paintEvent (a shadow reaches outside the
// box by shadowMargins(), so the widget leaves that room around the box), clip their
// content with clipPath(), or use styleSheet() for a rule without shadows.
struct BoxDecoration {
  std::optional<QColor> color;
  std::optional<BorderSide> top, right, bottom, left;
  double borderRadius = 0;
  QList<BoxShadow> shadows;

  void setBorder(const BorderSide& side) { top = right = bottom = left = side; }
  QMarginsF shadowMargins() const;
  QPainterPath clipPath(const QRectF& box) const;
  void paint(QPainter& painter, const QRectF& box) const;
  // "background-color: ...; border-bottom: ...; border-radius: ...;" (no selector).
  QString styleSheet() const;

  bool operator==(const BoxDecoration&) const = default;
};

// One state's border of a text field.
struct InputBorder {
  enum class Kind { outline, underline };
  Kind kind = Kind::outline;
  QColor color;
  double width = 1;
  double topRadius = 4;     // the corners at the top
  double bottomRadius = 4;  // the corners at the bottom
  bool operator==(const InputBorder&) const = default;
};

// How a text field looks: its label, hint, suffix control, text colours and the
// border of each state. applyTo() dresses a QLineEdit: borders and padding by style
// sheet, the hint as placeholder (the label when there is no hint), the label as its
// accessible name, the suffix control at its right end. A screen that shows the label
// above the field draws it in labelColor (floatingLabelColor while focused).
struct InputDecoration {
  QString labelText;
  QString hintText;
  QPointer<QWidget> suffixIcon;
  QColor labelColor;
  QColor floatingLabelColor;
  QColor hintColor;
  QColor helperColor;  // the help text under the field
  bool enabled = true;
  InputBorder border;  // the fallback border
  InputBorder enabledBorder;
  InputBorder focusedBorder;
  InputBorder disabledBorder;

  // Rules for `selector` in its normal, focused and disabled states.
  QString styleSheet(const QString& selector = "QLineEdit") const;
  void applyTo(QLineEdit* field) const;
};

// A palette: the named colours of the app's screens, with the text styles and
// decorations built from them. DarkColors and LightColors fill it; entries never
// change after construction.
class AppColors {
 public:
  // The entries that differ between the palettes, in the palette's order: five
  // theme colours, then 24 more.
  struct ThemeColors {
    QColor sectionHeadingBackgroundColor;
    QColor backgroundColor;
    QColor textColor;
    QColor sectionHeadingTextColor;
    QColor secondaryTextColor;
    QColor linkColor;
    QColor accentColor;
    QColor bulletTextColor;
    QColor buttonPrimaryColor;
    QColor tabIndicatorColor;
    QColor cardBackgroundColor;
    QColor cardTitleColor;
    QColor cardTextColor;
    QColor schedulingStepColor;
    QColor schedulingMenuItemColor;
    QColor appBarColor;
    QColor avatarBackgroundColor;
    QColor disabledColor;
    QColor chipTextColor;
    QColor chipBackgroundColor;
    QColor chipBorderColor;
    QColor textFieldTextColor;
    QColor textFieldBorderColor;
    QColor textFieldDisabledBorderColor;
    QColor textFieldLabelColor;
    QColor textFieldHintColor;
    QColor textFieldFloatingLabelColor;
    QColor outlineColor;
    QColor faintColor;
  };

  virtual ~AppColors() = 0;

  const QColor sectionHeadingBackgroundColor;
  const QColor backgroundColor;
  const QColor textColor;
  const QColor sectionHeadingTextColor;
  const QColor secondaryTextColor;
  const QColor linkColor;
  const QColor accentColor;
  const QColor bulletTextColor;
  const QColor buttonPrimaryColor;
  const QColor tabIndicatorColor;
  const QColor cardBackgroundColor;
  const QColor cardTitleColor;
  const QColor cardTextColor;
  const QColor schedulingStepColor;
  const QColor schedulingMenuItemColor;
  const QColor appBarColor;
  const QColor avatarBackgroundColor;
  const QColor disabledColor;
  const QColor chipTextColor;
  const QColor chipBackgroundColor;
  const QColor chipBorderColor;
  const QColor textFieldTextColor;
  const QColor textFieldBorderColor;
  const QColor textFieldDisabledBorderColor;
  const QColor textFieldLabelColor;
  const QColor textFieldHintColor;
  const QColor textFieldFloatingLabelColor;
  const QColor outlineColor;
  const QColor faintColor;

  // The same in both palettes.
  const QColor transparentColor = QColor::fromRgba(0x00000000);
  const QColor primaryColor = QColor::fromRgba(0xFF0080BA);
  const QColor buttonPrimaryShadowBaseColor = QColor::fromRgba(0xFF9E9E9E);  // grey
  const double buttonPrimaryShadowOpacity = 0.7;
  const QColor tabSelectedColor = QColor::fromRgba(0xFFFFFFFF);
  const QColor tabUnselectedColor = QColor::fromRgba(0xB3FFFFFF);  // white at 70 %
  const QColor ratingStarColor = QColor::fromRgba(0xFFFFC107);     // amber
  const QColor textFieldFocusedBorderColor = QColor::fromRgba(0xFF0080BA);
  const QColor jsonBackgroundColor = QColor::fromRgba(0xFF1E1E1E);
  const QColor jsonStringColor = QColor::fromRgba(0xFFCE9178);
  const QColor jsonKeyColor = QColor::fromRgba(0xFF9CDCFE);
  const QColor jsonCurlyBracketColor = QColor::fromRgba(0xFFC586C0);
  const QColor jsonNullColor = QColor::fromRgba(0xFF6796E6);
  const QColor jsonBoolColor = QColor::fromRgba(0xFF6796E6);
  const QColor jsonSquareBracketColor = QColor::fromRgba(0xFF6796E6);
  const QColor jsonCommaColor = QColor::fromRgba(0xFFD4D4D4);
  const QColor jsonColonColor = QColor::fromRgba(0xFFD4D4D4);
  const QColor jsonIntColor = QColor::fromRgba(0xFFB5CEA8);
  const QColor jsonDoubleColor = QColor::fromRgba(0xFFB5CEA8);

  // Grey at opacity 0.7: the shadow of the date tile and of square avatars.
  QColor buttonPrimaryShadowColor() const;

  TextStyle textFieldStyle() const;
  TextStyle appBarTextStyle() const;
  TextStyle cardTextStyle() const;
  TextStyle jsonEditorFocusedLineNumberStyle() const;
  TextStyle jsonEditorLineNumberStyle() const;
  TextStyle calendarSelectedStyle() const;
  TextStyle calendarDisabledStyle() const;
  TextStyle calendarDefaultStyle() const;
  TextStyle calendarHeaderStyle() const;

  // The section heading background with a grey bottom border 0.5 wide inside the box.
  BoxDecoration sectionHeadingDecoration() const;
  // Outline borders (radius 4): default 2, enabled 1 in the field border colour,
  // focused 2 in the focus colour, disabled 1 in the disabled border colour.
  InputDecoration textFieldOutlineDecoration(const QString& label, const QString& hint) const;
  // The search field: label "What are you searching for?", empty hint, the given suffix
  // control, underline borders whose top corners are rounded 4, in the same colours.
  InputDecoration textFieldUnderlineDecoration(QWidget* suffixIcon) const;

 protected:
  explicit AppColors(const ThemeColors& colors);
};

class DarkColors : public AppColors {
 public:
  DarkColors();
};

class LightColors : public AppColors {
 public:
  LightColors();
};

// The current palette and the JSON inspector's two settings.
class AppConfig {
 public:
  AppConfig() = delete;

  // A new palette for the active colour theme (made dark first when it is unset).
  // Nothing is cached, so a theme change shows in everything built afterwards.
  static std::unique_ptr<const AppColors> colors();

  static constexpr int jsonViewerFontWeight = 500;
  static constexpr std::chrono::milliseconds jsonViewerSnackbarDuration{500};
};

}  // namespace corvane
