/*
 * Holds the app's two colour palettes and turns them into text styles, box decorations and input
 * field decorations. AppConfig::colors() picks the palette for the current theme; AppColors then
 * builds each style from the palette's colours, apart from a few that are fixed for both themes. A
 * decoration is plain data until it is used: a box is either painted with a QPainter or written as
 * a style sheet, while an input decoration is written as style sheet rules and applied to a
 * QLineEdit. The helpers at the top keep borders and colours consistent between these outputs.
 */
#include "app-config.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace corvane {

namespace {

// The top byte is the alpha: 0x4D is 77 of 255, about 30 percent, and 0x42 is 66, about 26
// percent.
constexpr QRgb kGrey = 0xFF9E9E9E;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite30 = 0x4DFFFFFF;
constexpr QRgb kBlack26 = 0x42000000;

// fromRgba keeps the alpha byte. The QColor constructor that takes a QRgb ignores it, which would
// make the translucent colours opaque.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

QString cssColor(const QColor& c) {
  // Alpha is written from 0 to 255 like the other channels, so kWhite30 becomes rgba(255, 255,
  // 255, 77).
  return QString("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Style sheets take whole pixels; a hairline still shows as one pixel.
int cssWidth(double width) { return width <= 0 ? 0 : std::max(1, static_cast<int>(std::ceil(width))); }

QString cssBorder(const std::optional<BorderSide>& side) {
  // A missing side is written out as "none" so that it switches the border off when another side
  // is set.
  if (!side || side->width <= 0) return "none";
  return QString("%1px solid %2").arg(cssWidth(side->width)).arg(cssColor(side->color));
}

TextStyle makeStyle(QColor color, double size, int weight, bool tabular = false,
                    std::optional<QStringList> families = {}) {
  TextStyle style;
  style.color = color;
  style.fontSize = size;
  style.fontWeight = weight;
  style.tabularFigures = tabular;
  style.fontFamilies = std::move(families);
  return style;
}

QPainterPath roundedPath(const QRectF& rect, double radius) {
  QPainterPath path;
  if (radius > 0)
    path.addRoundedRect(rect, radius, radius);
  else
    path.addRect(rect);
  return path;
}

// The rule for one state of a field. The padding shrinks as the border widens so the
// text does not move when the field changes state.
QString fieldRule(const QString& selector, const InputBorder& b) {
  // Border and padding always add up to the same inset. For an outline, a width of 1 gives a
  // padding of 7px 11px and a width of 2 gives 6px 10px, so both sum to 8 and 12. Above those sums
  // the padding stops at 0 and the text does move.
  const int width = cssWidth(b.width);
  const QString side = width > 0 ? QString("%1px solid %2").arg(width).arg(cssColor(b.color)) : "none";
  QString rule = selector + " { ";
  if (b.kind == InputBorder::Kind::outline) {
    rule += "border: " + side + "; ";
    rule += QString("padding: %1px %2px; ").arg(std::max(0, 8 - width)).arg(std::max(0, 12 - width));
  } else {
    // "border: none" has to come first; placed after the bottom border, it would remove it again.
    // Only the bottom padding makes up for the line width, since the other sides have no border.
    rule += "border: none; border-bottom: " + side + "; ";
    rule += QString("padding: 8px 12px %1px 12px; ").arg(std::max(0, 8 - width));
  }
  // The corners are written one by one because the top and bottom radii can differ, as they do for
  // the underlined field.
  rule += QString("border-top-left-radius: %1px; border-top-right-radius: %1px; ").arg(b.topRadius);
  rule += QString("border-bottom-left-radius: %1px; border-bottom-right-radius: %1px; ").arg(b.bottomRadius);
  rule += "}";
  return rule;
}

}  // namespace

// ---- BoxDecoration ----

QMarginsF BoxDecoration::shadowMargins() const {
  // How far the shadows reach beyond the box on each side, matching the outermost layer that
  // paint() draws. A blur of 8, a spread of 2 and an offset of (0, 4) give 10 left and right, 6 at
  // the top and 14 at the bottom. Several shadows give the largest reach, not the sum, and the
  // start at 0 keeps a margin from going negative.
  QMarginsF margins;
  for (const BoxShadow& s : shadows) {
    const double reach = s.spreadRadius + s.blurRadius;
    margins.setLeft(std::max(margins.left(), reach - s.offset.x()));
    margins.setRight(std::max(margins.right(), reach + s.offset.x()));
    margins.setTop(std::max(margins.top(), reach - s.offset.y()));
    margins.setBottom(std::max(margins.bottom(), reach + s.offset.y()));
  }
  return margins;
}

// The same outline that paint() fills, so content clipped to it ends where the background does.
QPainterPath BoxDecoration::clipPath(const QRectF& box) const { return roundedPath(box, borderRadius); }

void BoxDecoration::paint(QPainter& painter, const QRectF& box) const {
  // Pen, brush, render hint and clip all change below. The matching restore() is at the end, so an
  // early return added between them would leave the caller's painter altered.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Shadows go first so that the box fill covers the part beneath it. Later shadows in the list
  // lie over earlier ones.
  for (const BoxShadow& s : shadows) {
    const QRectF shape =
        box.adjusted(-s.spreadRadius, -s.spreadRadius, s.spreadRadius, s.spreadRadius).translated(s.offset);
    // The radius grows with the spread so that the shadow's corners stay parallel to the box. A
    // box with square corners keeps a square base shape.
    const double radius = borderRadius > 0 ? borderRadius + s.spreadRadius : 0;
    if (s.blurRadius <= 0) {
      painter.fillPath(roundedPath(shape, radius), s.color);
      continue;
    }
    // A soft edge: layers that fade out over the blur distance.
    const int steps = std::max(2, static_cast<int>(std::ceil(s.blurRadius)));
    // Drawn from the largest layer inwards, each with an equal share of the alpha. A blur of 4
    // gives four layers, grown by 4, 3, 2 and 1 pixels. The outer ring is covered by one layer at
    // a quarter of the alpha, while the ring next to the shape lies under all four, so the shadow
    // darkens towards the box.
    for (int i = steps; i >= 1; --i) {
      const double grow = s.blurRadius * i / steps;
      QColor c = s.color;
      c.setAlphaF(s.color.alphaF() / steps);
      painter.fillPath(roundedPath(shape.adjusted(-grow, -grow, grow, grow), radius + grow), c);
    }
    painter.fillPath(roundedPath(shape, radius), s.color);
  }
  const QPainterPath outline = clipPath(box);
  if (color) painter.fillPath(outline, *color);

  // Only four present and equal sides can be drawn as a single stroke, which can follow rounded
  // corners. Every other mix is painted side by side below.
  const bool uniform = top && right && bottom && left && *top == *right && *top == *bottom && *top == *left;
  if (uniform && top->width > 0) {
    const double w = top->width;
    QPen pen(top->color, w);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves in by half the width to keep the stroke
    // inside the box. The radius shrinks by the same amount: with a radius of 8 and a width of 2,
    // the path has 7 and the outer edge of the stroke has 8.
    const QRectF inner = box.adjusted(w / 2, w / 2, -w / 2, -w / 2);
    if (borderRadius > 0)
      painter.drawRoundedRect(inner, std::max(0.0, borderRadius - w / 2), std::max(0.0, borderRadius - w / 2));
    else
      painter.drawRect(inner);
  } else {
    // The strips below are plain rectangles, and the clip cuts them to the rounded outline. It is
    // intersected with the clip already set, so a parent's clipping stays in force.
    painter.setClipPath(outline, Qt::IntersectClip);
    if (top && top->width > 0) painter.fillRect(QRectF(box.left(), box.top(), box.width(), top->width), top->color);
    if (bottom && bottom->width > 0) {
      painter.fillRect(QRectF(box.left(), box.bottom() - bottom->width, box.width(), bottom->width), bottom->color);
    }
    // Left and right come after top and bottom, so where two strips meet in a corner the vertical
    // one lies on top.
    if (left && left->width > 0)
      painter.fillRect(QRectF(box.left(), box.top(), left->width, box.height()), left->color);
    if (right && right->width > 0) {
      painter.fillRect(QRectF(box.right() - right->width, box.top(), right->width, box.height()), right->color);
    }
  }
  painter.restore();
}

QString BoxDecoration::styleSheet() const {
  // Gives declarations without a selector, or an empty string when nothing is set. Shadows are not
  // part of the text; only paint() draws them. Widths are rounded up here, so a side of 0.5
  // becomes 1px, whereas paint() uses the exact width.
  QStringList rules;
  if (color) rules << "background-color: " + cssColor(*color);
  // One side is enough to write all four, so that the missing ones are turned off explicitly.
  if (top || right || bottom || left) {
    rules << "border-top: " + cssBorder(top) << "border-right: " + cssBorder(right)
          << "border-bottom: " + cssBorder(bottom) << "border-left: " + cssBorder(left);
  }
  if (borderRadius > 0) rules << QString("border-radius: %1px").arg(borderRadius);
  return rules.isEmpty() ? QString() : rules.join("; ") + ";";
}

// ---- InputDecoration ----

QString InputDecoration::styleSheet(const QString& selector) const {
  // The first rule has no state and therefore applies to every state. The rules for focus and
  // disabled are more specific and override it when they match.
  return fieldRule(selector, enabledBorder) + "\n" + fieldRule(selector + ":focus", focusedBorder) + "\n" +
         fieldRule(selector + ":disabled", disabledBorder);
}

void InputDecoration::applyTo(QLineEdit* field) const {
  if (!field) return;
  field->setStyleSheet(styleSheet());
  // The hint has priority and the label stands in when there is none. The label also becomes the
  // accessible name, so screen readers still announce the field once typed text hides the
  // placeholder.
  field->setPlaceholderText(hintText.isEmpty() ? labelText : hintText);
  if (!labelText.isEmpty()) field->setAccessibleName(labelText);
  QPalette palette = field->palette();
  palette.setColor(QPalette::PlaceholderText, hintColor);
  field->setPalette(palette);
  field->setEnabled(enabled);
  if (suffixIcon) {
    // A row left by an earlier call is used again, so applying a decoration twice does not stack
    // layouts. The stretch in a new row pushes the icon to the right edge.
    auto* row = qobject_cast<QHBoxLayout*>(field->layout());
    if (!row) {
      row = new QHBoxLayout(field);
      row->setContentsMargins(0, 0, 6, 0);
      row->addStretch(1);
    }
    // From here the field owns the icon and deletes it with itself. Changing the parent hides a
    // widget, which is why show() follows.
    suffixIcon->setParent(field);
    row->addWidget(suffixIcon, 0, Qt::AlignVCenter);
    suffixIcon->show();
    const QMargins margins = field->textMargins();
    // Keeps typed text from running under the icon: one 18 pixels wide reserves 24, the 6 being
    // the row's right margin. The right margin is set, not added to, so repeated calls do not
    // widen it.
    field->setTextMargins(margins.left(), margins.top(), suffixIcon->sizeHint().width() + 6, margins.bottom());
  }
}

// ---- AppColors ----

AppColors::AppColors(const ThemeColors& c)
    : sectionHeadingBackgroundColor(c.sectionHeadingBackgroundColor),
      backgroundColor(c.backgroundColor),
      textColor(c.textColor),
      sectionHeadingTextColor(c.sectionHeadingTextColor),
      secondaryTextColor(c.secondaryTextColor),
      linkColor(c.linkColor),
      accentColor(c.accentColor),
      bulletTextColor(c.bulletTextColor),
      buttonPrimaryColor(c.buttonPrimaryColor),
      tabIndicatorColor(c.tabIndicatorColor),
      cardBackgroundColor(c.cardBackgroundColor),
      cardTitleColor(c.cardTitleColor),
      cardTextColor(c.cardTextColor),
      schedulingStepColor(c.schedulingStepColor),
      schedulingMenuItemColor(c.schedulingMenuItemColor),
      appBarColor(c.appBarColor),
      avatarBackgroundColor(c.avatarBackgroundColor),
      disabledColor(c.disabledColor),
      chipTextColor(c.chipTextColor),
      chipBackgroundColor(c.chipBackgroundColor),
      chipBorderColor(c.chipBorderColor),
      textFieldTextColor(c.textFieldTextColor),
      textFieldBorderColor(c.textFieldBorderColor),
      textFieldDisabledBorderColor(c.textFieldDisabledBorderColor),
      textFieldLabelColor(c.textFieldLabelColor),
      textFieldHintColor(c.textFieldHintColor),
      textFieldFloatingLabelColor(c.textFieldFloatingLabelColor),
      outlineColor(c.outlineColor),
      faintColor(c.faintColor) {}

AppColors::~AppColors() = default;

QColor AppColors::buttonPrimaryShadowColor() const {
  QColor c = buttonPrimaryShadowBaseColor;
  // The opacity replaces the base colour's own alpha. It has to lie between 0 and 1 to give a
  // legal alpha; 0.5 would give 128.
  c.setAlpha(static_cast<int>(std::lround(buttonPrimaryShadowOpacity * 255)));
  return c;
}

TextStyle AppColors::textFieldStyle() const { return makeStyle(textFieldTextColor, 14, 500); }

TextStyle AppColors::appBarTextStyle() const {
  // White in both themes, so any new palette needs an appBarColor on which white text can be read.
  TextStyle style = makeStyle(argb(kWhite), 14, 700);
  style.ellipsis = true;
  return style;
}

// Tabular figures give all digits the same width, so numbers in successive rows line up.
TextStyle AppColors::cardTextStyle() const { return makeStyle(cardTextColor, 14, 500, true, QStringList{"Roboto"}); }

TextStyle AppColors::jsonEditorFocusedLineNumberStyle() const {
  return makeStyle(argb(0xFFDA39CD), 12, 700, true, QStringList{"Courier New", "monospace"});
}

TextStyle AppColors::jsonEditorLineNumberStyle() const {
  // Shares size and fonts with the focused style, so a line number changes only in colour and
  // weight when its line gains focus. Both colours are fixed and do not follow the theme.
  return makeStyle(argb(0x80FFFFFF), 12, 500, true, QStringList{"Courier New", "monospace"});
}

// Selected and default days have the same size and weight and differ in colour alone; disabled
// days are also lighter.
TextStyle AppColors::calendarSelectedStyle() const { return makeStyle(argb(kWhite), 11, 800, true); }
TextStyle AppColors::calendarDisabledStyle() const { return makeStyle(secondaryTextColor, 11, 500, true); }
TextStyle AppColors::calendarDefaultStyle() const { return makeStyle(textColor, 11, 800, true); }
TextStyle AppColors::calendarHeaderStyle() const { return makeStyle(textColor, 13, 700, true); }

BoxDecoration AppColors::sectionHeadingDecoration() const {
  BoxDecoration decoration;
  decoration.color = sectionHeadingBackgroundColor;
  // A single side makes paint() take the strip branch and draw half a pixel, while the style sheet
  // shows a full one.
  decoration.bottom = BorderSide{argb(kGrey), 0.5};
  return decoration;
}

namespace {
InputDecoration fieldDecoration(const AppColors& colors, InputBorder::Kind kind, double topRadius,
                                double bottomRadius) {
  InputDecoration d;
  d.labelColor = colors.textFieldLabelColor;
  d.floatingLabelColor = colors.textFieldFloatingLabelColor;
  d.hintColor = colors.textFieldHintColor;
  d.helperColor = colors.textFieldHintColor;
  d.enabled = true;
  // Only focus widens the drawn border from 1 to 2, and fieldRule() takes the extra pixel out of
  // the padding. Label and hint texts are left to the callers.
  d.border = InputBorder{kind, colors.textFieldBorderColor, 2, topRadius, bottomRadius};
  d.enabledBorder = InputBorder{kind, colors.textFieldBorderColor, 1, topRadius, bottomRadius};
  d.focusedBorder = InputBorder{kind, colors.textFieldFocusedBorderColor, 2, topRadius, bottomRadius};
  d.disabledBorder = InputBorder{kind, colors.textFieldDisabledBorderColor, 1, topRadius, bottomRadius};
  return d;
}
}  // namespace

InputDecoration AppColors::textFieldOutlineDecoration(const QString& label, const QString& hint) const {
  InputDecoration d = fieldDecoration(*this, InputBorder::Kind::outline, 4, 4);
  d.labelText = label;
  d.hintText = hint;
  return d;
}

InputDecoration AppColors::textFieldUnderlineDecoration(QWidget* suffixIcon) const {
  // Rounded at the top only, so the line along the bottom runs straight to both ends.
  InputDecoration d = fieldDecoration(*this, InputBorder::Kind::underline, 4, 0);
  d.labelText = "What are you searching for?";
  d.hintText = "";
  // Just a pointer until applyTo() hands the icon to a field; null means no icon. Applying the
  // same decoration to a second field would move the icon there, so build one for each field.
  d.suffixIcon = suffixIcon;
  return d;
}

// ---- The palettes ----

DarkColors::DarkColors()
    : AppColors(ThemeColors{
          .sectionHeadingBackgroundColor = argb(0xFF332822),
          .backgroundColor = argb(kBlack),
          .textColor = argb(0xFFAAAAAA),
          .sectionHeadingTextColor = argb(0xFFE0E0E0),
          .secondaryTextColor = argb(0xFF666666),
          .linkColor = argb(0xFFBBBBBB),
          .accentColor = argb(0xFF666666),
          .bulletTextColor = argb(0xFFAAAAAA),
          .buttonPrimaryColor = argb(0xFF777777),
          .tabIndicatorColor = argb(0xFF666666),
          .cardBackgroundColor = argb(0xFF222222),
          .cardTitleColor = argb(0xFFEEEEEE),
          .cardTextColor = argb(0xFFAAAAAA),
          .schedulingStepColor = argb(kBlack),
          .schedulingMenuItemColor = argb(0xFF333333),
          .appBarColor = argb(0xFF333333),
          .avatarBackgroundColor = argb(kBlack),
          .disabledColor = argb(kWhite30),
          .chipTextColor = argb(kWhite),
          .chipBackgroundColor = argb(0xFF444444),
          .chipBorderColor = argb(0xFF666666),
          .textFieldTextColor = argb(0xFFBBBBBB),
          .textFieldBorderColor = argb(0xFF999999),
          .textFieldDisabledBorderColor = argb(0xFF333333),
          .textFieldLabelColor = argb(0xFF888888),
          .textFieldHintColor = argb(0xFF888888),
          .textFieldFloatingLabelColor = argb(0xFF777777),
          .outlineColor = argb(kWhite),
          .faintColor = argb(kWhite30),
      }) {}

// The fields must stay in the order in which ThemeColors declares them, or the designated
// initializers do not compile. A colour added to ThemeColors also has to be copied in the
// AppColors constructor and given a value in both palettes.
LightColors::LightColors()
    : AppColors(ThemeColors{
          .sectionHeadingBackgroundColor = argb(0xFFCCD7DD),
          .backgroundColor = argb(0xFFE0E0E0),
          .textColor = argb(kBlack),
          .sectionHeadingTextColor = argb(kBlack),
          .secondaryTextColor = argb(kGrey),
          .linkColor = argb(0xFF027DB3),
          .accentColor = argb(0xFF0080BA),
          .bulletTextColor = argb(kBlack),
          .buttonPrimaryColor = argb(0xFF0080BA),
          .tabIndicatorColor = argb(0xFF00609A),
          .cardBackgroundColor = argb(kWhite),
          .cardTitleColor = argb(0xFF0080BA),
          .cardTextColor = argb(kBlack),
          .schedulingStepColor = argb(0xFFE0E0E0),
          .schedulingMenuItemColor = argb(kWhite),
          .appBarColor = argb(0xFF0080BA),
          .avatarBackgroundColor = argb(kWhite),
          .disabledColor = argb(kBlack26),
          .chipTextColor = argb(kBlack),
          .chipBackgroundColor = argb(0xFFB7CFD9),
          .chipBorderColor = argb(kGrey),
          .textFieldTextColor = argb(0xFF444444),
          .textFieldBorderColor = argb(0xFF666666),
          .textFieldDisabledBorderColor = argb(0xFFC0C0C0),
          .textFieldLabelColor = argb(kGrey),
          .textFieldHintColor = argb(kGrey),
          .textFieldFloatingLabelColor = argb(0xFF555555),
          .outlineColor = argb(kBlack),
          .faintColor = argb(kBlack26),
      }) {}

// ---- AppConfig ----

std::unique_ptr<const AppColors> AppConfig::colors() {
  // Each call builds a new palette, which the caller owns. One that is kept does not follow a
  // later theme change, so ask again after a switch. Any theme other than dark gets the light
  // palette.
  if (currentColorTheme() == ColorTheme::dark) return std::make_unique<DarkColors>();
  return std::make_unique<LightColors>();
}

}  // namespace corvane
