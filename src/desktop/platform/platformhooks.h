#pragma once

// What the program takes from the desktop: the window icon, the desktop's
// dark or light preference and the style with its palettes, and the hook for
// Bluetooth stacks that need their events pumped.

#include <QIcon>

#include <functional>
#include <optional>

class QDBusConnection;
class QPalette;

namespace torvane {

// The program's window icon (the 1x, 2x and 64-pixel images of the artwork).
QIcon windowIcon();

// Whether the desktop prefers a dark theme: the xdg-desktop-portal's
// "org.freedesktop.appearance" "color-scheme" on the session bus (1 is dark),
// asked with a 500 ms limit; without a bus or a portal answer, the lightness
// of the desktop's own palette (a window colour below 128 is dark).
bool isDarkTheme();

// Sets the "fusion" style and the palettes of a theme setting (0 follow the
// desktop, 1 light, 2 dark; any other value follows the desktop), logs
// "Using dark theme: yes" or "no", remembers the result for appliedDarkTheme()
// and returns it. Dark installs a full dark palette, light the style's
// standard palette, so switching leaves no colour of the other behind.
// GUI thread only.
bool applyTheme(int theme);

// Whether the theme applied last is dark. Pages, widgets and panels read this
// to pick their colours; none asks the desktop itself.
bool appliedDarkTheme();

// Returns at once: Qt's Bluetooth runs on the Qt event loop here, so there is
// nothing to pump.
void pollPlatformEvents();

// --- Seams of the desktop query, for tests ---

// The portal's answer on a bus: true dark, false light, nothing when the bus
// is not connected, the portal does not answer within the time-out or answers
// something that is not a colour scheme.
std::optional<bool> portalPrefersDark(const QDBusConnection& bus, int timeoutMs = 500);
// The portal's answer on the bus, else the palette's lightness.
bool desktopPrefersDark(const QDBusConnection& bus, const QPalette& desktopPalette);
// Replaces the desktop query behind isDarkTheme(); an empty function restores it.
void setDarkThemeQuery(std::function<bool()> query);

} // namespace torvane
