// The desktop's colour scheme through xdg-desktop-portal, against a fake portal
// on a private session bus that the test starts, and the palette fallback.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QPalette>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sys/prctl.h>

#include <atomic>
#include <csignal>
#include <memory>

#include "platform/platformhooks.h"

namespace torvane {
namespace {

// Checks portalPrefersDark and desktopPrefersDark over real D-Bus calls. The suite set-up starts
// the daemon, reads the address it prints and registers the settings object on the connection
// named fake-portal; the tests query from their own thread over portal-client. They steer the
// object through its atomic members. SetUp resets the answer and the call count but not the
// scheme, so a test that relies on a scheme sets it first. The last test uses a connection that
// fails to open and needs no daemon.
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The Settings interface of the portal, answering "color-scheme" the way the
// real one does (the value inside two variants), or not at all.
class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Scheme replies with a number, Text with a string in the same wrapping, Error with a D-Bus
    // error; Never sends nothing.
    enum class Answer { Scheme, Text, Error, Never };

    std::atomic<Answer> answer{Answer::Scheme};
    std::atomic<uint> scheme{0};
    std::atomic<int> calls{0};

public slots:
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        ++calls;
        if (nameSpace != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme") ||
            answer == Answer::Error) {
            // sendErrorReply also turns off the automatic reply, so the empty value returned next
            // is not sent as a second answer.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
            return {};
        }
        if (answer == Answer::Never) {
            // No reply is sent later either, so the caller waits until its own time-out ends.
            setDelayedReply(true);
            return {};
        }
        const QVariant inner = answer == Answer::Text ? QVariant(QStringLiteral("dark")) : QVariant(scheme.load());
        // The inner QDBusVariant becomes the content of the outer one: scheme 1 travels as a
        // variant holding a variant holding the unsigned integer 1.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(inner)));
    }
};

QPalette paletteWithWindow(const QColor& window)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    return palette;
}

// A private dbus-daemon for the suite, with the fake portal served from a
// thread of its own so that the blocking query of the GUI thread gets answers.
class DesktopPortalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            return;
        }
        s_dir = new QTemporaryDir;
        QFile config(s_dir->filePath(QStringLiteral("bus.conf")));
        config.open(QIODevice::WriteOnly);
        // With unix:dir the daemon picks a socket name inside the temporary directory, so the
        // address is known only once it is printed. No service directories are listed, so the bus
        // has nothing to start when the portal's name has no owner.
        config.write(
            QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                           "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                           "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                           "</policy></busconfig>\n")
                .arg(s_dir->path())
                .toUtf8());
        config.close();

        s_daemon = new QProcess;
        // The bus goes with the test program, also when the program dies.
        s_daemon->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // With --nofork the daemon stays the direct child of s_daemon, so kill() at tear-down
        // reaches it. The address goes to standard output, read below.
        s_daemon->start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                                 QStringLiteral("--print-address=1")});
        if (!s_daemon->waitForStarted(5000)) {
            return;
        }
        QElapsedTimer waited;
        waited.start();
        // Waits for a whole line, since one round of output may bring just part of the address,
        // for about 5 s at most.
        while (!s_daemon->canReadLine() && waited.elapsed() < 5000) {
            s_daemon->waitForReadyRead(100);
        }
        s_address = QString::fromUtf8(s_daemon->readLine()).trimmed();
        if (s_address.isEmpty()) {
            return;
        }

        s_portalThread = new QThread;
        s_portal = new FakePortalSettings;
        // QtDBus runs the slots in the thread the object lives in, so the move comes before the
        // object is registered.
        s_portal->moveToThread(s_portalThread);
        s_portalThread->start();
        QDBusConnection server = QDBusConnection::connectToBus(s_address, QStringLiteral("fake-portal"));
        server.registerObject(kPortalPath, s_portal, QDBusConnection::ExportAllSlots);
        server.registerService(kPortalService);
    }

    static void TearDownTestSuite()
    {
        if (s_portalThread) {
            // The connections close first so that no further calls arrive, and the thread must
            // have finished before the object living in it is deleted from here.
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
            QDBusConnection::disconnectFromBus(QStringLiteral("portal-client"));
            s_portalThread->quit();
            s_portalThread->wait();
            delete s_portal;
            delete s_portalThread;
            s_portal = nullptr;
            s_portalThread = nullptr;
        }
        // Handled apart from the portal, as the set-up can stop with a process object but no
        // portal.
        if (s_daemon) {
            s_daemon->kill();
            s_daemon->waitForFinished(5000);
            delete s_daemon;
            s_daemon = nullptr;
        }
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        // s_portal is set after the daemon has printed its address, so null covers each early
        // return of the set-up.
        if (!s_portal || !s_portal->thread()->isRunning()) {
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/deps installs it)";
        }
        s_portal->answer = FakePortalSettings::Answer::Scheme;
        s_portal->calls = 0;
    }

    static QDBusConnection client()
    {
        // connectToBus returns the existing connection when the name is already in use, so
        // repeated calls share one.
        return QDBusConnection::connectToBus(s_address, QStringLiteral("portal-client"));
    }

    static inline QTemporaryDir* s_dir = nullptr;
    static inline QProcess* s_daemon = nullptr;
    static inline QString s_address;
    static inline QThread* s_portalThread = nullptr;
    static inline FakePortalSettings* s_portal = nullptr;
};

TEST_F(DesktopPortalTest, ColourSchemeOfThePortalDecides)
{
    const QPalette light = paletteWithWindow(QColor(240, 240, 240));
    const QPalette dark = paletteWithWindow(QColor(30, 30, 30));
    ASSERT_TRUE(client().isConnected());
    // Of these values just 1 means dark. 0 still counts as an answer: it gives false, not nullopt,
    // so even the palette with window 30 yields light.
    const struct {
        uint scheme;
        bool dark;
    } cases[] = {{0, false}, {1, true}, {2, false}};
    for (const auto& c : cases) {
        s_portal->scheme = c.scheme;
        EXPECT_EQ(portalPrefersDark(client()), std::optional<bool>(c.dark)) << c.scheme;
        // The portal's answer wins over the palette either way.
        EXPECT_EQ(desktopPrefersDark(client(), light), c.dark) << c.scheme;
        EXPECT_EQ(desktopPrefersDark(client(), dark), c.dark) << c.scheme;
    }
    // Three cases with three queries each make 9, so each query reached the portal and no answer
    // was remembered.
    EXPECT_EQ(s_portal->calls, 9);
}

TEST_F(DesktopPortalTest, WithoutAUsableAnswerThePaletteDecides)
{
    const QPalette light = paletteWithWindow(QColor(200, 200, 200));
    const QPalette dark = paletteWithWindow(QColor(60, 60, 60));
    // The string says "dark", yet it has the wrong type and must count as no answer, like the
    // error.
    for (auto answer : {FakePortalSettings::Answer::Text, FakePortalSettings::Answer::Error}) {
        s_portal->answer = answer;
        EXPECT_EQ(portalPrefersDark(client()), std::nullopt);
        EXPECT_TRUE(desktopPrefersDark(client(), dark));
        EXPECT_FALSE(desktopPrefersDark(client(), light));
    }
}

TEST_F(DesktopPortalTest, APortalThatDoesNotAnswerIsGivenUpAfterTheTimeOut)
{
    s_portal->answer = FakePortalSettings::Answer::Never;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(portalPrefersDark(client(), 100), std::nullopt);
    EXPECT_LT(elapsed.elapsed(), 2000);
    // The call did arrive, so nullopt comes from the missing reply.
    EXPECT_EQ(s_portal->calls, 1);
}

TEST_F(DesktopPortalTest, ABusWithoutThePortal)
{
    s_portal->scheme = 1;
    // Gets the connection the set-up opened, since a bus name can be released only by the
    // connection that owns it.
    QDBusConnection server = QDBusConnection::connectToBus(s_address, QStringLiteral("fake-portal"));
    ASSERT_TRUE(server.unregisterService(kPortalService));
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(portalPrefersDark(client()), std::nullopt);
    EXPECT_FALSE(desktopPrefersDark(client(), paletteWithWindow(Qt::white)));
    EXPECT_LT(elapsed.elapsed(), 500); // the bus says so at once
    EXPECT_EQ(s_portal->calls, 0);
    // Puts the name back for later tests of the suite, and shows that the same client connection
    // recovers.
    ASSERT_TRUE(server.registerService(kPortalService));
    EXPECT_EQ(portalPrefersDark(client()), std::optional<bool>(true));
}

TEST(DesktopPaletteTest, WithoutABusThePaletteDecides)
{
    const QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/torvane-bus"), QStringLiteral("no-bus"));
    ASSERT_FALSE(none.isConnected());
    EXPECT_EQ(portalPrefersDark(none), std::nullopt);
    // The limit lies between 127, still dark, and 128, already light.
    EXPECT_TRUE(desktopPrefersDark(none, paletteWithWindow(QColor(127, 127, 127))));
    EXPECT_FALSE(desktopPrefersDark(none, paletteWithWindow(QColor(128, 128, 128))));
    EXPECT_FALSE(desktopPrefersDark(none, paletteWithWindow(Qt::white)));
    EXPECT_TRUE(desktopPrefersDark(none, paletteWithWindow(Qt::black)));
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

} // namespace
} // namespace torvane

#include "desktopportal_test.moc"
