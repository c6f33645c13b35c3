// Writes the light and dark screenshots of every registered widget; see
// screenshot.h.
#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "fakesecretstore.h"
#include "platform/platformhooks.h"
#include "services/settings/localsettings.h"
#include "services/text/textlookup.h"
#include "ui/style/resources.h"

#ifndef TORVANE_SCREENSHOT_DIR
#define TORVANE_SCREENSHOT_DIR "screenshots"
#endif

namespace torvane::test {

namespace {

std::vector<Screenshot>& registry()
{
    static std::vector<Screenshot> shots;
    return shots;
}

// The program's style sheet with its colour tokens filled in for the theme,
// as the application object applies it.
QString styleSheet(bool dark)
{
    QFile file(QStringLiteral(":/file/torvane.qss"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString sheet = QString::fromUtf8(file.readAll());
    sheet.replace(QStringLiteral("tvn-button-bg"), dark ? QStringLiteral("dimgray") : QStringLiteral("white"));
    sheet.replace(QStringLiteral("tvn-info-gray"), dark ? QStringLiteral("dimgray") : QStringLiteral("#8b8b8b"));
    return sheet;
}

bool picked(const Screenshot& shot, const QStringList& filters)
{
    if (filters.isEmpty())
        return true;
    for (const QString& filter : filters) {
        if (shot.name.startsWith(filter))
            return true;
    }
    return false;
}

// Shows the widget, lets its deferred set-up run, grabs it and saves it.
bool take(const Screenshot& shot, const QString& path)
{
    std::unique_ptr<QWidget> widget(shot.create());
    if (!widget) {
        std::fprintf(stderr, "%s: no widget\n", qPrintable(shot.name));
        return false;
    }
    if (!shot.size.isEmpty())
        widget->resize(shot.size);
    widget->show();
    (void)QTest::qWaitForWindowExposed(widget.get(), 2000);
    QTest::qWait(100);
    if (shot.prepare) {
        shot.prepare(widget.get());
        QTest::qWait(100);
    }
    const QPixmap picture = widget->grab();
    if (picture.isNull() || !picture.save(path)) {
        std::fprintf(stderr, "%s: cannot write %s\n", qPrintable(shot.name), qPrintable(path));
        return false;
    }
    std::printf("%s (%dx%d)\n", qPrintable(path), picture.width(), picture.height());
    return true;
}

} // namespace

int registerScreenshots(std::vector<Screenshot> shots)
{
    for (Screenshot& shot : shots)
        registry().push_back(std::move(shot));
    return static_cast<int>(registry().size());
}

} // namespace torvane::test

int main(int argc, char** argv)
{
    using namespace torvane::test;
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Settings, data and keyring of their own: a shot never touches the user's.
    QTemporaryDir home;
    if (home.isValid()) {
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            setenv(variable, qPrintable(home.path()), 1);
    }
    // The theme is set for each shot; nothing is asked of the desktop's
    // session bus (whose client library also leaves an allocation behind
    // when the bus is missing).
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    torvane::LocalSettings::setSecretStoreFactory([] { return std::make_unique<FakeSecretStore>(); });

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OBD Torvane"));
    torvane::initResources();
    torvane::registerApplicationFonts();
    // TORVANE_SHOT_LANGUAGE=<language code of the settings> takes the shots
    // in that language (English when unset).
    const char* language = std::getenv("TORVANE_SHOT_LANGUAGE");
    torvane::loadLanguage(language ? std::atoi(language) : 0);

    QString folder = QStringLiteral(TORVANE_SCREENSHOT_DIR);
    QStringList filters;
    const QStringList arguments = QApplication::arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--out") && i + 1 < arguments.size())
            folder = arguments[++i];
        else
            filters.append(arguments[i]);
    }
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }

    // Shots on the shared car first; each shot in both themes before the next.
    std::vector<Screenshot> shots = registry();
    std::stable_partition(shots.begin(), shots.end(), [](const Screenshot& shot) { return !shot.ownFacade; });
    int failures = 0;
    int taken = 0;
    for (const Screenshot& shot : shots) {
        if (!picked(shot, filters))
            continue;
        for (const bool dark : {false, true}) {
            torvane::applyTheme(dark ? 2 : 1);
            app.setStyleSheet(styleSheet(dark));
            const QString path =
                QDir(folder).filePath(shot.name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
            if (take(shot, path))
                ++taken;
            else
                ++failures;
        }
    }
    if (taken == 0 && failures == 0) {
        std::fprintf(stderr, "no screenshot matches\n");
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
