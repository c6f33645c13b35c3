#pragma once

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace torvane::test {

// The width a window manager's title bar needs to show a window's title
// whole. The tests run on the offscreen platform or under Xvfb without a
// window manager, so nothing draws a title bar to measure; this assumes one
// like the common ones (openbox, KWin, mutter): the title in the
// application's font made bold, centred on the whole bar, with the room of
// the window's three buttons and their gaps at both ends, ten lines of that
// font in all (openbox cuts its 8-point title in a box less than about 110
// pixels wider than the text). Qt's own allowance (the title in the regular
// font and 50 pixels) falls short of it.
inline int titleBarWidth(const QString& title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + 10 * metrics.height();
}

} // namespace torvane::test
