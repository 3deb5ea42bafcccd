// The colour theme, the app preferences, the palettes, text styles and decorations.
#include "case-names.h"
#include "fake-platform.h"
#include "test-helpers.h"
#include "utilities/app-config.h"
#include "session/app-preferences.h"
#include "utilities/text-styles.h"
#include "web-context.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::LogCapture;
using testing::run;

// Checks how the theme preference picks a palette, and what the palettes, text styles and
// decorations hold. ThemeTest installs a fake platform and clears the global activeColorTheme
// around each of its tests, because preference objects, AppConfig::colors() and the context styles
// share that value. Theme tests seed the platform's preferences first, then load, then read. The
// palette, style and decoration tests outside the fixture build DarkColors and LightColors
// directly, so they do not depend on the active theme. Tables of cases drive the parameterised
// tests, with pointers to members naming the field or method under test.
class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = testing::installFakePlatform();
    activeColorTheme.reset();
  }
  // Cleared again here so that a theme set by the last fixture test does not reach later tests in
  // the same process.
  void TearDown() override { activeColorTheme.reset(); }
  // Kept so that a test can put stored values into the fake's preferences before anything loads
  // them.
  std::shared_ptr<testing::FakePlatform> platform;
};

// ---- ColorTheme and AppPreferences ----

TEST_F(ThemeTest, TextForms) {
  EXPECT_EQ(toString(ColorTheme::light), "ColorTheme.light");
  EXPECT_EQ(toString(ColorTheme::dark), "ColorTheme.dark");
  EXPECT_EQ(colorThemeFromString("ColorTheme.dark"), ColorTheme::dark);
  // Only the full "ColorTheme.dark" form is read back; the bare word gives no value instead of a
  // default, which leaves the fallback to the caller.
  EXPECT_EQ(colorThemeFromString("dark"), std::nullopt);
}

struct ThemeLoadCase {
  const char* name;
  QVariant stored;  // invalid: nothing stored
  ColorTheme expected;
  // True for a stored text that names no theme. A stored value that is not a text also falls back
  // to light, but without this warning.
  bool warns;
};
PRINTS_CASE_NAME(ThemeLoadCase)

class ThemeLoadTest : public ThemeTest, public ::testing::WithParamInterface<ThemeLoadCase> {};

TEST_P(ThemeLoadTest, LoadSetsThePreferenceAndTheActiveTheme) {
  const ThemeLoadCase& c = GetParam();
  // An invalid QVariant leaves the key out altogether, so the "nothing" case tests a missing entry
  // and not a stored empty one.
  if (c.stored.isValid()) platform->preferences.insert("theme", c.stored);
  // Start from the opposite theme, so that a load which leaves the active theme alone cannot pass.
  // In the "dark" case it starts as light and must end as dark.
  activeColorTheme = c.expected == ColorTheme::light ? ColorTheme::dark : ColorTheme::light;
  // Made before the load, since a capture holds only what is logged during its life.
  LogCapture log;
  AppPreferences preferences;
  // Drives the task to its end on a nested event loop and rethrows its failure, so the checks
  // below see a finished load.
  run(preferences.load());
  EXPECT_EQ(preferences.theme(), c.expected) << c.name;
  EXPECT_EQ(activeColorTheme, c.expected) << c.name;
  EXPECT_TRUE(log.logged("App preferences loaded"));
  // This message belongs to reading a theme that was not loaded, so its absence shows that theme()
  // above answered from the loaded value.
  EXPECT_FALSE(log.logged("Theme not loaded"));
  EXPECT_EQ(log.logged("Unknown theme preference"), c.warns) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Themes, ThemeLoadTest,
    ::testing::Values(ThemeLoadCase{"nothing", QVariant(), ColorTheme::light, false},
                      ThemeLoadCase{"light", QVariant("ColorTheme.light"), ColorTheme::light, false},
                      ThemeLoadCase{"dark", QVariant("ColorTheme.dark"), ColorTheme::dark, false},
                      ThemeLoadCase{"unknown text", QVariant("ColorTheme.sepia"), ColorTheme::light, true},
                      ThemeLoadCase{"not a text", QVariant(true), ColorTheme::light, false}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in a parameter name, so "not a text"
      // becomes "not_a_text". Names must still differ after this, as duplicates are refused.
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// Without a load the fallback is dark, whereas a load that finds nothing stored gives light. The
// first read also writes its fallback into activeColorTheme.
TEST_F(ThemeTest, ThemeBeforeLoadIsTheActiveThemeOrDark) {
  LogCapture log;
  AppPreferences preferences;
  EXPECT_EQ(preferences.theme(), ColorTheme::dark);
  EXPECT_EQ(activeColorTheme, ColorTheme::dark);
  EXPECT_TRUE(log.logged("Theme not loaded, using default: ColorTheme.dark"));

  activeColorTheme = ColorTheme::light;
  // A second object, so that nothing the first one may have kept from its own read can answer in
  // place of the active theme.
  AppPreferences other;
  EXPECT_EQ(other.theme(), ColorTheme::light);
}

TEST_F(ThemeTest, WebContextLoadsItsPreferences) {
  platform->preferences.insert("theme", "ColorTheme.dark");
  run(webContext().loadAppPreferences());
  EXPECT_EQ(webContext().appPreferences.theme(), ColorTheme::dark);
  EXPECT_EQ(activeColorTheme, ColorTheme::dark);
}

// ---- AppConfig::colors ----

TEST_F(ThemeTest, UnsetThemeGivesTheDarkPalette) {
  // The fixture has just cleared the theme, so this call has to pick the fallback itself. It also
  // stores it: the active theme is dark afterwards.
  const auto colors = AppConfig::colors();
  EXPECT_NE(dynamic_cast<const DarkColors*>(colors.get()), nullptr);
  EXPECT_EQ(activeColorTheme, ColorTheme::dark);
}

TEST_F(ThemeTest, PaletteFollowsTheThemeSetter) {
  AppPreferences preferences;
  // colors() takes no argument, so the setter has to reach it through the shared active theme.
  // This works on preferences that were not loaded.
  preferences.setTheme(ColorTheme::light);
  // The palette is fetched anew after each switch. The temporary that owns it lives to the end of
  // the statement, which is long enough for the comparison with null.
  EXPECT_NE(dynamic_cast<const LightColors*>(AppConfig::colors().get()), nullptr);
  preferences.setTheme(ColorTheme::dark);
  EXPECT_NE(dynamic_cast<const DarkColors*>(AppConfig::colors().get()), nullptr);
}

TEST(AppConfigTest, JsonViewerSettings) {
  EXPECT_EQ(AppConfig::jsonViewerFontWeight, 500);
  EXPECT_EQ(AppConfig::jsonViewerSnackbarDuration, std::chrono::milliseconds(500));
}

// ---- The palettes ----

struct EntryCase {
  const char* name;
  // A pointer to a member of the base class, so one row can read the same field from both
  // palettes.
  const QColor AppColors::*entry;
  // Written as 0xAARRGGBB, alpha first: 0x4DFFFFFF is white with alpha 77 of 255, about 30
  // percent.
  QRgb dark;
  QRgb light;
};
PRINTS_CASE_NAME(EntryCase)

class PaletteEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(PaletteEntryTest, HoldsTheChosenValue) {
  const EntryCase& c = GetParam();
  const DarkColors dark;
  const LightColors light;
  // rgba() includes the alpha, so translucent entries are compared in full; rgb() would report
  // them as opaque.
  EXPECT_EQ((dark.*c.entry).rgba(), c.dark) << c.name << " dark";
  EXPECT_EQ((light.*c.entry).rgba(), c.light) << c.name << " light";
}

// Takes the case's name from the member itself, so the two cannot drift apart, and the name is
// already a valid test name.
#define ENTRY(member, dark, light) \
  EntryCase { #member, &AppColors::member, dark, light }

// The dark value comes first in each row. Both values have the same type, so a swapped pair would
// compile and show up only as a failing case.
INSTANTIATE_TEST_SUITE_P(
    Palettes, PaletteEntryTest,
    ::testing::Values(
        ENTRY(sectionHeadingBackgroundColor, 0xFF332822, 0xFFCCD7DD), ENTRY(backgroundColor, 0xFF000000, 0xFFE0E0E0),
        ENTRY(textColor, 0xFFAAAAAA, 0xFF000000), ENTRY(sectionHeadingTextColor, 0xFFE0E0E0, 0xFF000000),
        ENTRY(secondaryTextColor, 0xFF666666, 0xFF9E9E9E), ENTRY(linkColor, 0xFFBBBBBB, 0xFF027DB3),
        ENTRY(accentColor, 0xFF666666, 0xFF0080BA), ENTRY(bulletTextColor, 0xFFAAAAAA, 0xFF000000),
        ENTRY(buttonPrimaryColor, 0xFF777777, 0xFF0080BA), ENTRY(tabIndicatorColor, 0xFF666666, 0xFF00609A),
        ENTRY(cardBackgroundColor, 0xFF222222, 0xFFFFFFFF), ENTRY(cardTitleColor, 0xFFEEEEEE, 0xFF0080BA),
        ENTRY(cardTextColor, 0xFFAAAAAA, 0xFF000000), ENTRY(schedulingStepColor, 0xFF000000, 0xFFE0E0E0),
        ENTRY(schedulingMenuItemColor, 0xFF333333, 0xFFFFFFFF), ENTRY(appBarColor, 0xFF333333, 0xFF0080BA),
        ENTRY(avatarBackgroundColor, 0xFF000000, 0xFFFFFFFF), ENTRY(disabledColor, 0x4DFFFFFF, 0x42000000),
        ENTRY(chipTextColor, 0xFFFFFFFF, 0xFF000000), ENTRY(chipBackgroundColor, 0xFF444444, 0xFFB7CFD9),
        ENTRY(chipBorderColor, 0xFF666666, 0xFF9E9E9E), ENTRY(textFieldTextColor, 0xFFBBBBBB, 0xFF444444),
        ENTRY(textFieldBorderColor, 0xFF999999, 0xFF666666),
        ENTRY(textFieldDisabledBorderColor, 0xFF333333, 0xFFC0C0C0), ENTRY(textFieldLabelColor, 0xFF888888, 0xFF9E9E9E),
        ENTRY(textFieldHintColor, 0xFF888888, 0xFF9E9E9E), ENTRY(textFieldFloatingLabelColor, 0xFF777777, 0xFF555555),
        ENTRY(outlineColor, 0xFFFFFFFF, 0xFF000000), ENTRY(faintColor, 0x4DFFFFFF, 0x42000000),
        // The same in both palettes.
        ENTRY(transparentColor, 0x00000000, 0x00000000), ENTRY(primaryColor, 0xFF0080BA, 0xFF0080BA),
        ENTRY(buttonPrimaryShadowBaseColor, 0xFF9E9E9E, 0xFF9E9E9E), ENTRY(tabSelectedColor, 0xFFFFFFFF, 0xFFFFFFFF),
        ENTRY(tabUnselectedColor, 0xB3FFFFFF, 0xB3FFFFFF), ENTRY(ratingStarColor, 0xFFFFC107, 0xFFFFC107),
        ENTRY(textFieldFocusedBorderColor, 0xFF0080BA, 0xFF0080BA), ENTRY(jsonBackgroundColor, 0xFF1E1E1E, 0xFF1E1E1E),
        ENTRY(jsonStringColor, 0xFFCE9178, 0xFFCE9178), ENTRY(jsonKeyColor, 0xFF9CDCFE, 0xFF9CDCFE),
        ENTRY(jsonCurlyBracketColor, 0xFFC586C0, 0xFFC586C0), ENTRY(jsonNullColor, 0xFF6796E6, 0xFF6796E6),
        ENTRY(jsonBoolColor, 0xFF6796E6, 0xFF6796E6), ENTRY(jsonSquareBracketColor, 0xFF6796E6, 0xFF6796E6),
        ENTRY(jsonCommaColor, 0xFFD4D4D4, 0xFFD4D4D4), ENTRY(jsonColonColor, 0xFFD4D4D4, 0xFFD4D4D4),
        ENTRY(jsonIntColor, 0xFFB5CEA8, 0xFFB5CEA8), ENTRY(jsonDoubleColor, 0xFFB5CEA8, 0xFFB5CEA8)),
    [](const auto& info) { return std::string(info.param.name); });

#undef ENTRY

TEST(PaletteTest, ButtonShadowIsGreyAtSeventyPercent) {
  const LightColors light;
  EXPECT_DOUBLE_EQ(light.buttonPrimaryShadowOpacity, 0.7);
  // 0.7 of 255 is 178.5, which rounds up to 179, or 0xB3, placed before the grey 9E9E9E.
  EXPECT_EQ(light.buttonPrimaryShadowColor().rgba(), 0xB39E9E9Eu);
  EXPECT_EQ(DarkColors().buttonPrimaryShadowColor(), light.buttonPrimaryShadowColor());
}

// ---- Text styles ----

struct StyleCase {
  const char* name;
  // Styles are built by methods, not stored as fields, so the row holds a pointer to a const
  // method, called through the palette in the test.
  TextStyle (AppColors::*style)() const;
  QRgb darkColor;
  QRgb lightColor;
  double size;
  int weight;
  bool tabular;
  // An empty optional means that the style names no family. That is not the same as a family list
  // with no entries.
  std::optional<QStringList> families;
  bool ellipsis;
};
PRINTS_CASE_NAME(StyleCase)

class PaletteStyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(PaletteStyleTest, BuildsTheStyleFromThePalette) {
  const StyleCase& c = GetParam();
  const DarkColors dark;
  const LightColors light;
  // The casts give both addresses one type, which the braced list needs for its element type to be
  // deduced.
  for (const AppColors* colors : {static_cast<const AppColors*>(&dark), static_cast<const AppColors*>(&light)}) {
    const TextStyle style = (colors->*c.style)();
    // The palette is told apart by its address, so this depends on the loop going over these two
    // objects and not over copies.
    const QRgb expected = colors == &dark ? c.darkColor : c.lightColor;
    // Stops the case here when no colour is set, because the next line dereferences the optional.
    ASSERT_TRUE(style.color) << c.name;
    EXPECT_EQ(style.color->rgba(), expected) << c.name;
    // An unset optional is unequal to a number, so a style that leaves out its size fails here
    // too.
    EXPECT_EQ(style.fontSize, c.size) << c.name;
    EXPECT_EQ(style.fontWeight, c.weight) << c.name;
    EXPECT_EQ(style.tabularFigures, c.tabular) << c.name;
    EXPECT_EQ(style.fontFamilies, c.families) << c.name;
    EXPECT_EQ(style.ellipsis, c.ellipsis) << c.name;
    EXPECT_FALSE(style.underline) << c.name;
  }
}

const QStringList kCode = {"Courier New", "monospace"};

// The {} in the families column gives an empty optional. The line number colour 0x80FFFFFF has
// alpha 128, the figure that the style sheet test looks for.
INSTANTIATE_TEST_SUITE_P(
    Styles, PaletteStyleTest,
    ::testing::Values(
        StyleCase{"textFieldStyle", &AppColors::textFieldStyle, 0xFFBBBBBB, 0xFF444444, 14, 500, false, {}, false},
        StyleCase{"appBarTextStyle", &AppColors::appBarTextStyle, 0xFFFFFFFF, 0xFFFFFFFF, 14, 700, false, {}, true},
        StyleCase{"cardTextStyle", &AppColors::cardTextStyle, 0xFFAAAAAA, 0xFF000000, 14, 500, true,
                  QStringList{"Roboto"}, false},
        StyleCase{"jsonEditorFocusedLineNumberStyle", &AppColors::jsonEditorFocusedLineNumberStyle, 0xFFDA39CD,
                  0xFFDA39CD, 12, 700, true, kCode, false},
        StyleCase{"jsonEditorLineNumberStyle", &AppColors::jsonEditorLineNumberStyle, 0x80FFFFFF, 0x80FFFFFF, 12, 500,
                  true, kCode, false},
        StyleCase{"calendarSelectedStyle",
                  &AppColors::calendarSelectedStyle,
                  0xFFFFFFFF,
                  0xFFFFFFFF,
                  11,
                  800,
                  true,
                  {},
                  false},
        StyleCase{"calendarDisabledStyle",
                  &AppColors::calendarDisabledStyle,
                  0xFF666666,
                  0xFF9E9E9E,
                  11,
                  500,
                  true,
                  {},
                  false},
        StyleCase{
            "calendarDefaultStyle", &AppColors::calendarDefaultStyle, 0xFFAAAAAA, 0xFF000000, 11, 800, true, {}, false},
        StyleCase{
            "calendarHeaderStyle", &AppColors::calendarHeaderStyle, 0xFFAAAAAA, 0xFF000000, 13, 700, true, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThemeTest, ContextStylesScaleTheBodyText) {
  // These styles are given only the text sizes and take their colour from the active palette, so
  // the theme must be set before they are made.
  activeColorTheme = ColorTheme::light;
  TextTheme theme;
  theme.bodyMedium = 14;

  const LinkStyle link(theme);
  // 85 percent of the body size: 14 × 0.85 = 11.9. With a body size of 20, further down, it is 17.
  EXPECT_DOUBLE_EQ(*link.fontSize, 11.9);
  EXPECT_EQ(link.color->rgba(), 0xFF027DB3u);
  EXPECT_TRUE(link.underline);
  EXPECT_EQ(link.decorationColor, link.color);
  // Left unset, so weight and line height come from the text around the link.
  EXPECT_FALSE(link.fontWeight);
  EXPECT_FALSE(link.height);

  const SpecialtyServiceStyle specialty(theme);
  // 80 percent of the body size: 14 × 0.8 = 11.2.
  EXPECT_DOUBLE_EQ(*specialty.fontSize, 11.2);
  EXPECT_EQ(specialty.fontWeight, 700);
  EXPECT_EQ(specialty.color->rgba(), 0xFF000000u);
  EXPECT_FALSE(specialty.underline);

  const AddressStyle plainAddress(theme);
  // Compared as plain TextStyle values, since the two are different derived types; without a line
  // height an address looks just like a link.
  EXPECT_EQ(static_cast<const TextStyle&>(plainAddress), static_cast<const TextStyle&>(link));
  EXPECT_FALSE(plainAddress.height) << "the line height stays the surrounding style's";
  EXPECT_EQ(AddressStyle(theme, 1.4).height, 1.4);

  theme.bodyMedium = 20;
  EXPECT_DOUBLE_EQ(*LinkStyle(theme).fontSize, 17);

  activeColorTheme = ColorTheme::dark;
  EXPECT_EQ(LinkStyle().color->rgba(), 0xFFBBBBBBu) << "styles read the palette when made";
}

TEST(TextStyleTest, InheritsWhatItDoesNotSet) {
  QLabel label("Text");
  QFont base("DejaVu Sans");
  // Size, slant and family are set to recognisable values, so the checks can tell a kept property
  // from one that was reset.
  base.setPointSizeF(20);
  base.setItalic(true);
  label.setFont(base);

  TextStyle style;
  style.fontWeight = 700;
  style.applyTo(&label);
  EXPECT_EQ(label.font().weight(), QFont::Bold);
  EXPECT_TRUE(label.font().italic());
  EXPECT_DOUBLE_EQ(label.font().pointSizeF(), 20);
  EXPECT_EQ(label.font().family(), "DejaVu Sans");

  TextStyle sized;
  sized.fontSize = 14;
  sized.color = QColor(0x11, 0x22, 0x33);
  sized.applyTo(&label);
  // Style sizes are in pixels while the font holds points, so the expected value goes through the
  // same conversion.
  EXPECT_DOUBLE_EQ(label.font().pointSizeF(), pixelsToPoints(14));
  EXPECT_EQ(label.font().weight(), QFont::Bold) << "kept from before";
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0x11, 0x22, 0x33));

  // One style sets only the weight, the other only size and colour. No field is set by both, so
  // this does not show which side would win.
  const TextStyle both = style.merged(sized);
  EXPECT_EQ(both.fontWeight, 700);
  EXPECT_EQ(both.fontSize, 14);
}

TEST(TextStyleTest, StyleSheetHasOnlyTheSetProperties) {
  EXPECT_EQ(TextStyle().styleSheet(), "");
  const QString css = DarkColors().jsonEditorLineNumberStyle().styleSheet();
  // The alpha appears as a number from 0 to 255: 0x80 is 128.
  EXPECT_TRUE(css.contains("color: rgba(255, 255, 255, 128)")) << css.toStdString();
  EXPECT_TRUE(css.contains("font-weight: 500")) << css.toStdString();
  // The name with a space is quoted, while the generic family stays bare so that it is not taken
  // for a font's name.
  EXPECT_TRUE(css.contains("font-family: \"Courier New\", monospace")) << css.toStdString();
}

TEST(TextStyleTest, EllipsisCutsTheTextToTheLabelsWidth) {
  QLabel label;
  const QString whole = "A very long title that cannot fit into a narrow app bar at all";
  label.setText(whole);
  DarkColors().appBarTextStyle().applyTo(&label);
  label.resize(120, 30);
  // Qt holds back the resize event of a hidden widget until it is shown, so the cut to 120 pixels
  // can be relied on only after this and the event processing below.
  label.show();
  QApplication::processEvents();
  EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
  EXPECT_LT(label.text().size(), whole.size());
  // The whole title stays available to screen readers although the visible text is cut.
  EXPECT_EQ(label.accessibleName(), whole);

  setLabelText(&label, "Short");
  EXPECT_EQ(label.text(), "Short");
  label.resize(1000, 30);
  // The same long text again, now with 1000 pixels of room, shows that the cut depends on the
  // width and not on the length.
  setLabelText(&label, whole);
  QApplication::processEvents();
  EXPECT_EQ(label.text(), whole);
}

// ---- Decorations ----

TEST(DecorationTest, SectionHeadingHasAThinGreyBottomBorder) {
  const LightColors light;
  const BoxDecoration decoration = light.sectionHeadingDecoration();
  EXPECT_EQ(decoration.color, light.sectionHeadingBackgroundColor);
  // An assertion, because the border is dereferenced in the next lines.
  ASSERT_TRUE(decoration.bottom);
  EXPECT_EQ(decoration.bottom->color.rgba(), 0xFF9E9E9Eu);
  EXPECT_DOUBLE_EQ(decoration.bottom->width, 0.5);
  EXPECT_FALSE(decoration.top || decoration.left || decoration.right);
  EXPECT_EQ(DarkColors().sectionHeadingDecoration().color->rgba(), 0xFF332822u);

  // Drawn inside the box: the last row is the border blended half-way, the rest the fill.
  QImage image(40, 10, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it is cleared before anything is blended onto it.
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixels are read.
    QPainter painter(&image);
    decoration.paint(painter, QRectF(0, 0, 40, 10));
  }
  EXPECT_EQ(image.pixel(20, 2), light.sectionHeadingBackgroundColor.rgba());
  // The box is 10 high, so its last row is 9. The half-pixel border only has to change the fill
  // there; the exact blend is not checked.
  EXPECT_NE(image.pixel(20, 9), light.sectionHeadingBackgroundColor.rgba());
}

struct BorderCase {
  const char* name;
  // Picks one of the decoration's four borders, so the same row can check both the outline and the
  // underline form.
  InputBorder InputDecoration::*border;
  const QColor AppColors::*color;  // nullptr: the focused colour
  double width;
};

TEST(DecorationTest, OutlineFieldBorders) {
  const BorderCase cases[] = {
      {"default", &InputDecoration::border, &AppColors::textFieldBorderColor, 2},
      {"enabled", &InputDecoration::enabledBorder, &AppColors::textFieldBorderColor, 1},
      {"focused", &InputDecoration::focusedBorder, nullptr, 2},
      {"disabled", &InputDecoration::disabledBorder, &AppColors::textFieldDisabledBorderColor, 1},
  };
  const DarkColors dark;
  const LightColors light;
  for (const AppColors* colors : {static_cast<const AppColors*>(&dark), static_cast<const AppColors*>(&light)}) {
    const InputDecoration outline = colors->textFieldOutlineDecoration("New Password", "Enter new password");
    // No clear button is passed, as only colours, texts and borders are read here.
    const InputDecoration underline = colors->textFieldUnderlineDecoration(nullptr);
    EXPECT_EQ(outline.labelText, "New Password");
    EXPECT_EQ(outline.hintText, "Enter new password");
    EXPECT_EQ(underline.labelText, "What are you searching for?");
    EXPECT_EQ(underline.hintText, "");
    for (const InputDecoration* d : {&outline, &underline}) {
      EXPECT_EQ(d->labelColor, colors->textFieldLabelColor);
      EXPECT_EQ(d->floatingLabelColor, colors->textFieldFloatingLabelColor);
      EXPECT_EQ(d->hintColor, colors->textFieldHintColor);
      EXPECT_EQ(d->helperColor, colors->textFieldHintColor);
      EXPECT_TRUE(d->enabled);
    }
    for (const BorderCase& c : cases) {
      // A null member pointer must not be applied to a palette, so the focused case takes its
      // colour by name.
      const QColor expected = c.color ? colors->*c.color : colors->textFieldFocusedBorderColor;
      const InputBorder& o = outline.*c.border;
      EXPECT_EQ(o.kind, InputBorder::Kind::outline) << c.name;
      EXPECT_EQ(o.color, expected) << c.name;
      EXPECT_EQ(o.width, c.width) << c.name;
      EXPECT_EQ(o.topRadius, 4) << c.name;
      EXPECT_EQ(o.bottomRadius, 4) << c.name;
      const InputBorder& u = underline.*c.border;
      EXPECT_EQ(u.kind, InputBorder::Kind::underline) << c.name;
      EXPECT_EQ(u.color, expected) << c.name;
      EXPECT_EQ(u.width, c.width) << c.name;
      EXPECT_EQ(u.topRadius, 4) << c.name;
      // The underline form is rounded at the top only, 4 above and 0 below, where the outline has
      // 4 at both ends.
      EXPECT_EQ(u.bottomRadius, 0) << c.name;
    }
  }
}

TEST(DecorationTest, AppliesToALineEdit) {
  const LightColors light;
  QLineEdit field;
  // Made without a parent; applyTo hands it to the field, which then deletes it as its child.
  auto* clear = new QToolButton;
  clear->setText("x");
  light.textFieldUnderlineDecoration(clear).applyTo(&field);
  // This decoration has an empty hint, so its label serves as the placeholder. The outlined field
  // below has a hint, and there the hint is shown.
  EXPECT_EQ(field.placeholderText(), "What are you searching for?");
  EXPECT_EQ(field.accessibleName(), "What are you searching for?");
  EXPECT_EQ(clear->parent(), &field);
  // The right margin keeps typed text from running under the button.
  EXPECT_GT(field.textMargins().right(), 0);
  EXPECT_TRUE(field.styleSheet().contains(":focus"));

  QLineEdit outlined;
  light.textFieldOutlineDecoration("Email", "name@example.com").applyTo(&outlined);
  EXPECT_EQ(outlined.placeholderText(), "name@example.com");
  EXPECT_EQ(outlined.palette().color(QPalette::PlaceholderText), light.textFieldHintColor);
}

}  // namespace
}  // namespace corvane
