// Writes the light and dark screenshots of every registered widget; see
// screenshot.h.
#include "screenshot.h"
#include "shotcheck.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "fakesecretstore.h"
#include "platform/platformhooks.h"
#include "services/settings/localsettings.h"
#include "services/text/textlookup.h"
#include "troublecodedatabase.h"
#include "ui/style/resources.h"
#include "ui/util/tooltipfitter.h"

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

int& setUpFaults()
{
    static int count = 0;
    return count;
}

// The next shot of a run shared by several programs: a count in a file, read
// and raised under the file's lock; -1 when the file cannot be used.
int claimNext(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "cannot open the queue %s\n", qPrintable(path));
        return -1;
    }
    int next = -1;
    if (::flock(fd, LOCK_EX) == 0) {
        char text[32] = {};
        const ssize_t read = ::pread(fd, text, sizeof text - 1, 0);
        next = read > 0 ? std::atoi(text) : 0;
        const std::string raised = std::to_string(next + 1);
        if (::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, raised.data(), raised.size(), 0) != static_cast<ssize_t>(raised.size()))
            next = -1;
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    if (next < 0)
        std::fprintf(stderr, "cannot use the queue %s\n", qPrintable(path));
    return next;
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

// Qt's tool tip window, when one is up.
bool toolTipShown()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->objectName() == QLatin1String("qtooltip_label"))
            return true;
    }
    return false;
}

// Grabs the widget as it is now, saves it and checks it; false on a fault.
// A tool tip a shot brought up is a window of its own, not in the widget's
// picture: the whole screen with it is written beside it, in screenPath.
bool snap(QWidget* widget, const QString& name, const QString& path, const QString& screenPath, const QSize& largest)
{
    const QPixmap picture = widget->grab();
    if (picture.isNull() || !picture.save(path)) {
        std::fprintf(stderr, "%s: cannot write %s\n", qPrintable(name), qPrintable(path));
        return false;
    }
    std::printf("%s (%dx%d)\n", qPrintable(path), picture.width(), picture.height());
    if (toolTipShown()) {
        const QPixmap screen = widget->screen()->grabWindow(0);
        if (!screen.isNull() && screen.save(screenPath))
            std::printf("%s (%dx%d, the screen)\n", qPrintable(screenPath), screen.width(), screen.height());
    }
    std::fflush(stdout);
    const QStringList faults = checkShot(widget, picture.toImage(), largest);
    for (const QString& fault : faults)
        std::printf("FAULT %s: %s\n", qPrintable(name), qPrintable(fault));
    std::fflush(stdout);
    return faults.isEmpty();
}

// Shows the widget, lets its deferred set-up run, grabs it and saves it (or
// each state its walk brings it into); the pictures taken and the faults.
void take(const Screenshot& shot, const QSize& window, const QString& folder, const QString& theme, int& taken,
          int& failures)
{
    std::unique_ptr<QWidget> widget(shot.create());
    if (!widget) {
        std::fprintf(stderr, "%s: no widget\n", qPrintable(shot.name));
        ++failures;
        return;
    }
    const bool screenOfItsOwn = shot.mainWindow && !window.isEmpty();
    const QSize size = screenOfItsOwn ? window : shot.size;
    if (!size.isEmpty())
        widget->resize(size);
    widget->show();
    (void)QTest::qWaitForWindowExposed(widget.get(), 2000);
    QTest::qWait(100);
    if (shot.prepare) {
        shot.prepare(widget.get());
        QTest::qWait(100);
    }
    const auto one = [&](const QString& name) {
        const QString path = QDir(folder).filePath(name + QLatin1Char('-') + theme + QStringLiteral(".png"));
        const QString screenPath =
            QDir(folder).filePath(name + QStringLiteral("-screen-") + theme + QStringLiteral(".png"));
        ++taken;
        if (!snap(widget.get(), name, path, screenPath, screenOfItsOwn ? window : kLargestWindow))
            ++failures;
    };
    if (shot.walk)
        shot.walk(widget.get(), [&](const QString& suffix) { one(shot.name + QLatin1Char('-') + suffix); });
    else
        one(shot.name);
}

} // namespace

int registerScreenshots(std::vector<Screenshot> shots)
{
    for (Screenshot& shot : shots)
        registry().push_back(std::move(shot));
    return static_cast<int>(registry().size());
}

void setUpFault(const std::string& text)
{
    ++setUpFaults();
    std::printf("FAULT set-up: %s\n", text.c_str());
    std::fflush(stdout);
}

void showToolTipOf(QWidget* widget)
{
    QToolTip::showText(widget->mapToGlobal(widget->rect().center()), widget->toolTip(), widget);
    QTest::qWait(50);
}

void clickButton(QWidget* window, int textId)
{
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == torvane::tr(textId))
            button->click();
    }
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
    torvane::ToolTipFitter::install();
    obd::test::loadTroubleCodeDatabase();

    QString folder = QStringLiteral(TORVANE_SCREENSHOT_DIR);
    QStringList filters;
    int language = 0;
    QSize window;
    QString queue;
    const QStringList arguments = QApplication::arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--out") && i + 1 < arguments.size()) {
            folder = arguments[++i];
        } else if (arguments[i] == QLatin1String("--language") && i + 1 < arguments.size()) {
            bool ok = false;
            language = arguments[++i].toInt(&ok);
            if (!ok) {
                std::fprintf(
                    stderr,
                    "--language takes the language code of the settings (1 Finnish, 3 German, 5 French, ...)\n");
                return 1;
            }
        } else if (arguments[i] == QLatin1String("--window") && i + 1 < arguments.size()) {
            const QStringList sides = arguments[++i].split(QLatin1Char('x'));
            if (sides.size() == 2)
                window = QSize(sides[0].toInt(), sides[1].toInt());
            if (window.isEmpty()) {
                std::fprintf(stderr, "--window takes a size such as 1024x540\n");
                return 1;
            }
        } else if (arguments[i] == QLatin1String("--queue") && i + 1 < arguments.size()) {
            queue = arguments[++i];
        } else {
            filters.append(arguments[i]);
        }
    }
    // The texts of the language code of the settings, as the program loads them.
    torvane::loadLanguage(language);
    QLocale::setDefault(torvane::localeForLanguage(language));
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }

    // Shots on the shared car first; each shot in both themes before the next.
    std::vector<Screenshot> shots = registry();
    std::stable_partition(shots.begin(), shots.end(), [](const Screenshot& shot) { return !shot.ownFacade; });
    int failures = 0;
    int taken = 0;
    int index = 0;
    int claimed = queue.isEmpty() ? 0 : claimNext(queue);
    for (const Screenshot& shot : shots) {
        if (!picked(shot, filters))
            continue;
        const int position = index++;
        if (claimed < 0)
            return 1;
        if (position != claimed)
            continue;
        for (const bool dark : {false, true}) {
            torvane::applyTheme(dark ? 2 : 1);
            app.setStyleSheet(torvane::programStyleSheet(dark));
            take(shot, window, folder, dark ? QStringLiteral("dark") : QStringLiteral("light"), taken, failures);
        }
        claimed = queue.isEmpty() ? claimed + 1 : claimNext(queue);
    }
    if (index == 0) {
        std::fprintf(stderr, "no screenshot matches\n");
        return 1;
    }
    failures += setUpFaults();
    std::printf("%d pictures, %d with faults\n", taken, failures);
    return failures == 0 ? 0 : 1;
}
