// The theme: style, palettes and the applied flag for each setting and desktop
// answer; the window icon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QProxyStyle>
#include <QSpinBox>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "logcapture.h"
#include "platform/indicatorstyle.h"
#include "platform/platformhooks.h"
#include "ui/style/statuscolors.h"

namespace torvane {
namespace {

// Checks what applyTheme changes for the whole application: the style, the application and tooltip
// palettes, the logged line, and the contrast of texts and edges. The desktop's answer is injected
// through setDarkThemeQuery, which a test must do before applyTheme when the setting follows the
// desktop. Style and palettes are global state, so the fixture returns to the light theme after
// each of its tests. The icon and event polling tests do not use the fixture.
constexpr QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

class ThemeTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Drops the injected answer first; theme 1 is light whatever the desktop says, so the next
        // test starts from a known state.
        setDarkThemeQuery({});
        applyTheme(1);
    }

    void desktopIsDark(bool dark)
    {
        // Captures the flag by value, because the query is called after this method has returned.
        setDarkThemeQuery([dark] { return dark; });
    }

    // Not the opposite of paletteLooksLight: a half-switched palette, say Window at 30 but Base at
    // 240, fails both. Both backgrounds must lie below the middle of the 0 to 255 lightness range
    // and both texts at or above it.
    static bool paletteLooksDark(const QPalette& palette)
    {
        return palette.color(QPalette::Window).lightness() < 128 && palette.color(QPalette::Base).lightness() < 128 &&
               palette.color(QPalette::WindowText).lightness() >= 128 &&
               palette.color(QPalette::Text).lightness() >= 128;
    }

    static bool paletteLooksLight(const QPalette& palette)
    {
        return palette.color(QPalette::Window).lightness() >= 128 && palette.color(QPalette::Base).lightness() >= 128 &&
               palette.color(QPalette::WindowText).lightness() < 128 && palette.color(QPalette::Text).lightness() < 128;
    }

    static void expectDarkPalettes()
    {
        const QPalette palette = QApplication::palette();
        EXPECT_TRUE(paletteLooksDark(palette));
        for (auto group : kGroups) {
            EXPECT_EQ(palette.color(group, QPalette::AlternateBase), QColor(0, 0, 0)) << group;
        }
        // Tooltips have a palette of their own, which can stay behind when the application's
        // changes.
        const QPalette toolTip = QToolTip::palette();
        EXPECT_LT(toolTip.color(QPalette::ToolTipBase).lightness(), 128);
        EXPECT_GE(toolTip.color(QPalette::ToolTipText).lightness(), 128);
    }

    static void expectLightPalettes()
    {
        const QPalette palette = QApplication::palette();
        EXPECT_TRUE(paletteLooksLight(palette));
        // Comparing with the style's own palette shows any colour left over from the dark theme.
        // AlternateBase is checked apart, as the theme sets its own value for it.
        const QPalette standard = QApplication::style()->standardPalette();
        for (auto group : kGroups) {
            EXPECT_EQ(palette.color(group, QPalette::AlternateBase), QColor(248, 248, 248)) << group;
            for (auto role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Button,
                              QPalette::ButtonText, QPalette::Highlight}) {
                // Unavailable text is ours (see below).
                if (group == QPalette::Disabled && role == QPalette::Text)
                    continue;
                EXPECT_EQ(palette.color(group, role), standard.color(group, role)) << group << " " << role;
            }
            EXPECT_EQ(QToolTip::palette().color(group, QPalette::ToolTipBase), QColor(0xF5, 0xF5, 0xF5)) << group;
            EXPECT_LT(QToolTip::palette().color(group, QPalette::ToolTipText).lightness(), 128) << group;
        }
    }
};

TEST_F(ThemeTest, SettingAndDesktopDecideTheTheme)
{
    // 1 is light and 2 is dark whatever the desktop says. 0 follows the desktop, and so do the
    // out-of-range values 5 and -1.
    const struct {
        int theme;
        bool desktopDark;
        bool dark;
    } cases[] = {
        {0, true, true},  {0, false, false}, {5, true, true},  {5, false, false}, {-1, true, true},
        {1, true, false}, {1, false, false}, {2, false, true}, {2, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "theme " << c.theme << " desktop dark " << c.desktopDark);
        desktopIsDark(c.desktopDark);
        // Created anew for each case and before applyTheme, so the exact comparison below finds
        // one info line; a missing or repeated line fails.
        obd::test::LogCapture log;
        EXPECT_EQ(applyTheme(c.theme), c.dark);
        EXPECT_EQ(appliedDarkTheme(), c.dark);
        auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
        // The cast gives null when the application style is no proxy; the assertion ends the test
        // before the pointer is used.
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->baseStyle()->name(), QStringLiteral("fusion"));
        // OK and Cancel look like every other dialog button: no icons.
        EXPECT_EQ(style->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
        // The check box border reads at 4.5:1 or more on the base.
        const QPalette palette = QApplication::palette();
        EXPECT_GE(contrastRatio(IndicatorStyle::indicatorBorder(palette), palette.color(QPalette::Base)), 4.5);
        // And at 3:1 or more on the window or a group's panel around a check
        // box or radio button.
        for (const QPalette::ColorRole around : {QPalette::Window, QPalette::Light})
            EXPECT_GE(contrastRatio(IndicatorStyle::indicatorBorder(palette), palette.color(around)), 3.0) << around;
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_INFO),
                  std::vector<std::string>{c.dark ? "Using dark theme: yes" : "Using dark theme: no"});
        if (c.dark) {
            expectDarkPalettes();
        } else {
            expectLightPalettes();
        }
    }
}

// Unavailable rows (a sensor the car does not support) read at 3:1 or more
// on both row colours, and still lighter than the available ones.
TEST_F(ThemeTest, UnavailableTextIsReadableAndStillLooksUnavailable)
{
    for (const int theme : {1, 2}) {
        SCOPED_TRACE(theme);
        applyTheme(theme);
        const QPalette palette = QApplication::palette();
        // Disabled text is measured against the active row colours, and must stay strictly below
        // the contrast of active text on the same row.
        const QColor disabled = palette.color(QPalette::Disabled, QPalette::Text);
        for (const QPalette::ColorRole row : {QPalette::Base, QPalette::AlternateBase}) {
            const QColor under = palette.color(QPalette::Active, row);
            EXPECT_GE(contrastRatio(disabled, under), 3.0) << row;
            EXPECT_LT(contrastRatio(disabled, under),
                      contrastRatio(palette.color(QPalette::Active, QPalette::Text), under))
                << row;
        }
    }
}

// An input field is found by its edge: 3:1 or more against the window in
// both themes, for line edits, spin boxes and combo boxes, before any focus.
TEST_F(ThemeTest, InputEdgesStandOutFromTheWindow)
{
    for (const int theme : {1, 2}) {
        SCOPED_TRACE(theme);
        applyTheme(theme);
        QWidget window;
        window.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&window);
        auto* editable = new QComboBox(&window);
        editable->setEditable(true);
        const QList<QWidget*> inputs = {new QLineEdit(&window), new QSpinBox(&window), new QDoubleSpinBox(&window),
                                        new QComboBox(&window), editable};
        for (QWidget* input : inputs)
            layout->addWidget(input);
        window.resize(300, 260);
        // grab() lays out and paints the window without showing it, so no input has focus. The
        // geometry below is read afterwards, once the layout has placed the inputs.
        const QImage picture = window.grab().toImage();
        const QColor background = window.palette().color(QPalette::Window);
        for (QWidget* input : inputs) {
            // The best of the first pixels in from the left edge, halfway down.
            const QPoint middle = input->geometry().topLeft() + QPoint(0, input->height() / 2);
            double best = 1.0;
            // The edge may begin a pixel or two inside the widget, so the strongest of three
            // pixels counts: ratios of 1.0, 3.4 and 1.2 give 3.4 and pass. The start value 1.0
            // means no contrast at all.
            for (int x = 0; x < 3; ++x)
                best = std::max(best, contrastRatio(picture.pixelColor(middle + QPoint(x, 0)), background));
            EXPECT_GE(best, 3.0) << input->metaObject()->className();
        }
    }
}

TEST_F(ThemeTest, DarkThenLightLeavesNoDarkColour)
{
    // The desktop stays dark throughout, so theme 1 has to override it, and theme 0 later gets its
    // dark answer from this query.
    desktopIsDark(true);
    ASSERT_TRUE(applyTheme(2));
    expectDarkPalettes();
    EXPECT_FALSE(applyTheme(1));
    EXPECT_FALSE(appliedDarkTheme());
    expectLightPalettes();
    // And back: nothing light is left either.
    EXPECT_TRUE(applyTheme(0));
    EXPECT_TRUE(appliedDarkTheme());
    expectDarkPalettes();
}

TEST(WindowIconTest, HasTheThreeImagesOfTheArtwork)
{
    const QIcon icon = windowIcon();
    ASSERT_FALSE(icon.isNull());
    // One size for each image in the icon.
    EXPECT_EQ(icon.availableSizes().size(), 3);
    EXPECT_FALSE(icon.pixmap(64, 64).isNull());
}

TEST(PlatformEventsTest, PollingReturnsAtOnce)
{
    // Nothing is compared: the test passes when the call returns, and a call that waited for an
    // event would hang here.
    pollPlatformEvents();
}

} // namespace
} // namespace torvane
