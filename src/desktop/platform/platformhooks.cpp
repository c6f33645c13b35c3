/*
 * Chooses between a light and a dark look and applies it to the whole Qt application. applyTheme()
 * follows an explicit choice first; otherwise isDarkTheme() asks the installed query or, without
 * one, the desktop portal, and falls back on the lightness of the desktop's own palette. That
 * palette has to be captured before the first theme replaces it, so both functions remember it
 * before they need it. The outcome is kept in an atomic flag that appliedDarkTheme() reads back.
 */
#include "platform/platformhooks.h"

#include <QApplication>
#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPalette>
#include <QStyle>
#include <QToolTip>

#include <atomic>

#include "common/tracelogger.h"
#include "platform/indicatorstyle.h"

namespace torvane {

namespace {

// The portal call blocks its caller, so this is also the longest that choosing a theme can wait
// for a portal that does not answer.
constexpr int kPortalTimeoutMs = 500;
constexpr int kDarkLightnessLimit = 128;
constexpr unsigned kPortalColorSchemeDark = 1;

std::atomic<bool> s_appliedDarkTheme{false};
std::function<bool()>& darkThemeQuery()
{
    static std::function<bool()> query;
    return query;
}

// The palette the desktop gave the program, kept from before the first theme
// was applied: afterwards the application palette is our own.
std::optional<QPalette>& desktopPalette()
{
    static std::optional<QPalette> palette;
    return palette;
}

// Only the first call stores anything. A later capture could pick up our own dark palette, whose
// window grey of 45 would make the desktop look dark from then on.
void rememberDesktopPalette()
{
    if (!desktopPalette()) {
        desktopPalette() = QGuiApplication::palette();
    }
}

QPalette darkPalette()
{
    const QColor window(45, 45, 45);
    const QColor base(30, 30, 30);
    const QColor text(230, 230, 230);
    const QColor disabledText(127, 127, 127);

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, Qt::black);
    palette.setColor(QPalette::ToolTipBase, QColor(60, 60, 60));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(53, 53, 53));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(255, 80, 80));
    palette.setColor(QPalette::Light, QColor(75, 75, 75));
    palette.setColor(QPalette::Midlight, QColor(62, 62, 62));
    palette.setColor(QPalette::Mid, QColor(40, 40, 40));
    palette.setColor(QPalette::Dark, QColor(25, 25, 25));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(86, 156, 214));
    palette.setColor(QPalette::LinkVisited, QColor(170, 130, 230));

    // setColor() without a group writes all groups, so the disabled colours must come after the
    // general ones or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, QColor(180, 180, 180));
    return palette;
}

QVariant unwrapDBusVariant(QVariant value)
{
    // Settings.Read answers the value inside one or two D-Bus variants.
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

} // namespace

QIcon windowIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/image/icon@1x.png"));
    icon.addFile(QStringLiteral(":/image/icon@2x.png"));
    icon.addFile(QStringLiteral(":/image/icon_64.png"));
    return icon;
}

// An empty result means the portal gave no usable answer, which leaves the decision to the caller;
// false is a real answer.
std::optional<bool> portalPrefersDark(const QDBusConnection& bus, int timeoutMs)
{
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    const QVariant value = unwrapDBusVariant(reply.arguments().constFirst());
    const QMetaType type = value.metaType();
    // Checked before converting, because toUInt() gives 0 for a value it cannot convert, and that
    // would pass for an answer of "not dark".
    if (type != QMetaType::fromType<uint>() && type != QMetaType::fromType<int>()) {
        return std::nullopt;
    }
    return value.toUInt() == kPortalColorSchemeDark;
}

bool desktopPrefersDark(const QDBusConnection& bus, const QPalette& desktopPalette)
{
    // Tests whether there is an answer, not what it is: a portal that says false ends the decision
    // here, and the palette is not consulted.
    if (const std::optional<bool> portal = portalPrefersDark(bus, kPortalTimeoutMs)) {
        return *portal;
    }
    // Lightness runs from 0 to 255 and the limit itself counts as light: a window grey of 45 is
    // dark, 128 is not.
    return desktopPalette.color(QPalette::Active, QPalette::Window).lightness() < kDarkLightnessLimit;
}

bool isDarkTheme()
{
    if (const auto& query = darkThemeQuery()) {
        return query();
    }
    rememberDesktopPalette();
    return desktopPrefersDark(QDBusConnection::sessionBus(), *desktopPalette());
}

// Passing an empty function removes the override, and isDarkTheme() goes back to asking the
// desktop.
void setDarkThemeQuery(std::function<bool()> query)
{
    darkThemeQuery() = std::move(query);
}

// 2 forces dark and 1 forces light; any other value follows the desktop. Returns whether dark was
// applied.
bool applyTheme(int theme)
{
    rememberDesktopPalette();
    // The application takes ownership of the style and deletes the one it replaces.
    QApplication::setStyle(new IndicatorStyle);

    bool dark = false;
    if (theme == 2) {
        dark = true;
    } else if (theme != 1) {
        dark = isDarkTheme();
    }
    LOG_INFO << "Using dark theme: " << (dark ? "yes" : "no");

    if (dark) {
        const QPalette palette = darkPalette();
        QToolTip::setPalette(palette);
        QApplication::setPalette(palette);
    } else {
        // Starts from the style's palette rather than the application's, which may still be the
        // dark one when switching back to light.
        QPalette palette = QApplication::style()->standardPalette();
        QPalette toolTip = palette;
        toolTip.setBrush(QPalette::ToolTipBase, QColor(0xF5, 0xF5, 0xF5));
        QToolTip::setPalette(toolTip);
        palette.setBrush(QPalette::AlternateBase, QColor(248, 248, 248));
        // Fusion's grey for unavailable text (190) all but vanishes on white:
        // a darker grey still reads as unavailable beside the black text, at
        // 3:1 or more on the base and the alternate rows.
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(135, 135, 135));
        QApplication::setPalette(palette);
    }
    // Holds the resolved result, not the setting: following a dark desktop stores true.
    s_appliedDarkTheme.store(dark);
    return dark;
}

bool appliedDarkTheme()
{
    return s_appliedDarkTheme.load();
}

void pollPlatformEvents()
{
}

} // namespace torvane
