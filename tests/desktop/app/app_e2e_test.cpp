// The whole program as a child process on a virtual X display (xvfb-run),
// with folders of its own and the fake web service on 127.0.0.1: what start
// writes, an orderly end on SIGTERM and SIGHUP, and the run script stopping
// the simulated car when the program ends.
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "fakehttpserver.h"
#include "services/account/utilities.h"
#include "services/text/textlookup.h"

using torvane::test::FakeHttpServer;

namespace {

const QString kProgram = QStringLiteral(TORVANE_PROGRAM);
// The longest wait on the program itself (its start, a request, its end). A
// few seconds on a quiet machine; a sanitizer build checks the whole heap at
// exit and, on two busy cores, takes many times that.
constexpr int kProgramWaitMs = 120000;

// The build folder the program lies in (<build>/src/desktop/obdtorvane).
QString buildFolder()
{
    QDir dir = QFileInfo(kProgram).dir();
    dir.cdUp();
    dir.cdUp();
    return dir.absolutePath();
}

// Texts of the trace log's lines ("<date> <time> <thread> <LEVEL> - <text>").
QStringList traceTexts(const QString& path)
{
    QFile file(path);
    QStringList texts;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return texts;
    static const QRegularExpression line(QStringLiteral("^\\S+ \\S+ \\S+ (DEBUG|INFO|ERROR|FATAL) - (.*)$"));
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const auto match = line.match(QString::fromUtf8(raw));
        if (match.hasMatch())
            texts << match.captured(2);
    }
    return texts;
}

// The ids of the running processes whose parent is the given one.
QList<pid_t> children(pid_t parent)
{
    QList<pid_t> result;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces.
        const int close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[0] != "Z" && fields[1].toInt() == parent)
            result << pid;
    }
    return result;
}

QString executableOf(pid_t pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
}

bool alive(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

class ProgramE2eTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
            GTEST_SKIP() << "xvfb-run is not installed (scripts/deps)";
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(m_server.start());
        m_server.setHandler([](const FakeHttpServer::Request&) {
            return FakeHttpServer::Response::json(200, R"({"life_cycle":"up-to-date","latest_version":"5.4.0"})");
        });
        m_server.setLifetime(4 * kProgramWaitMs);
    }

    QString dataFolder() const { return m_home.filePath(QStringLiteral("data/obdtorvane")); }
    QString configFile() const { return m_home.filePath(QStringLiteral("config/obdtorvane/OBDTorvane.conf")); }
    QString pidFile() const { return m_home.filePath(QStringLiteral("pid")); }

    // Starts the command on a virtual display; its process id (the command's
    // own, not xvfb-run's), the display it runs on and that display's
    // authority file are written to the pid file.
    void start(QProcess& process, const QStringList& command, const QProcessEnvironment& extra = {})
    {
        QFile::remove(pidFile());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("TORVANE_API_BASE_URL"), m_server.url().toString());
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // Under the leak checker: libdbus keeps a buffer when no session bus
        // answers; that is the system library's, not the program's.
        QFile suppressions(m_home.filePath(QStringLiteral("lsan.supp")));
        if (suppressions.open(QIODevice::WriteOnly))
            suppressions.write("leak:libdbus-1.so\n");
        QString lsan = environment.value(QStringLiteral("LSAN_OPTIONS"));
        if (!lsan.isEmpty())
            lsan += QLatin1Char(':');
        environment.insert(QStringLiteral("LSAN_OPTIONS"),
                           lsan + QStringLiteral("suppressions=") + suppressions.fileName());
        for (const QString& key : extra.keys())
            environment.insert(key, extra.value(key));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Display numbers searched from one of this process's own, so that
        // test programs running side by side rarely race for the same one.
        QStringList arguments = {QStringLiteral("-a"),
                                 QStringLiteral("-n"),
                                 QString::number(100 + ::getpid() % 800),
                                 QStringLiteral("-s"),
                                 QStringLiteral("-screen 0 1280x800x24"),
                                 QStringLiteral("sh"),
                                 QStringLiteral("-c"),
                                 QStringLiteral("echo $$ $DISPLAY $XAUTHORITY > \"$0\"; exec \"$@\""),
                                 pidFile()};
        arguments << command;
        process.start(QStringLiteral("xvfb-run"), arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    pid_t readPid()
    {
        pid_t pid = 0;
        QTest::qWaitFor(
            [&] {
                QFile file(pidFile());
                if (file.open(QIODevice::ReadOnly)) {
                    const QList<QByteArray> words = file.readAll().simplified().split(' ');
                    pid = words.value(0).toInt();
                    m_display = QString::fromLatin1(words.value(1));
                    m_authority = QString::fromLocal8Bit(words.value(2));
                }
                return pid > 0;
            },
            kProgramWaitMs);
        return pid;
    }

    // Whether the program's main window is mapped on its display: a viewable
    // window with the program's title, larger than the splash screen
    // (480x300).
    bool mainWindowShown() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XAUTHORITY"), m_authority);
        QProcess tree;
        tree.setProcessEnvironment(environment);
        tree.start(QStringLiteral("xwininfo"),
                   {QStringLiteral("-display"), m_display, QStringLiteral("-root"), QStringLiteral("-tree")});
        if (!tree.waitForFinished(10000))
            return false;
        static const QRegularExpression window(
            QStringLiteral("^\\s*(0x[0-9a-f]+) \"OBD Torvane\":.*\\s(\\d+)x(\\d+)[+-]"),
            QRegularExpression::MultilineOption);
        for (auto it = window.globalMatch(QString::fromLocal8Bit(tree.readAllStandardOutput())); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (match.captured(2).toInt() <= 480 || match.captured(3).toInt() <= 300)
                continue;
            QProcess info;
            info.setProcessEnvironment(environment);
            info.start(QStringLiteral("xwininfo"),
                       {QStringLiteral("-display"), m_display, QStringLiteral("-id"), match.captured(1)});
            if (info.waitForFinished(10000) && info.readAllStandardOutput().contains("Map State: IsViewable"))
                return true;
        }
        return false;
    }

    // Runs the program until the life-cycle request came and, when asked,
    // its main window is shown, then sends the signal; returns the exit code.
    int runUntilSignal(int signalNumber, bool waitForWindow, const QProcessEnvironment& extra = {})
    {
        QProcess process;
        start(process, {kProgram}, extra);
        const pid_t pid = readPid();
        EXPECT_GT(pid, 0);
        const int before = m_server.requestCount();
        EXPECT_TRUE(m_server.waitForRequests(before + 1, kProgramWaitMs)) << process.readAll().constData();
        if (waitForWindow)
            EXPECT_TRUE(QTest::qWaitFor([this] { return mainWindowShown(); }, kProgramWaitMs))
                << "the main window was not shown on " << m_display.toStdString();
        EXPECT_EQ(::kill(pid, signalNumber), 0);
        EXPECT_TRUE(process.waitForFinished(kProgramWaitMs));
        m_output = process.readAll();
        if (process.exitCode() != 0)
            ADD_FAILURE() << m_output.constData();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir m_home;
    FakeHttpServer m_server;
    // The display the last program started runs on (":101"), and its
    // authority file.
    QString m_display;
    QString m_authority;
    // What the last run wrote on stdout and stderr.
    QByteArray m_output;
};

TEST_F(ProgramE2eTest, StartsLogsAndEndsInOrderOnSignals)
{
    // German chosen earlier: the program's locale, not the system's.
    QDir().mkpath(QFileInfo(configFile()).path());
    {
        QFile config(configFile());
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[common]\nlanguage=3\n");
    }

    // The signal comes once the main window is up: its geometry is read back
    // below.
    EXPECT_EQ(runUntilSignal(SIGTERM, true), 0);
    // No warning of Qt's on a start (the TLS back-end once connected itself to
    // an application object that did not exist yet).
    EXPECT_FALSE(m_output.contains("QObject::connect")) << m_output.constData();
    EXPECT_TRUE(QFileInfo(dataFolder()).isDir());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(dataFolder()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u); // made by the program, private
    EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("/libobd.log")));
    const QStringList texts = traceTexts(dataFolder() + QStringLiteral("/trace.log"));
    ASSERT_GE(texts.size(), 8);
    EXPECT_EQ(texts[0], QStringLiteral("OBD Torvane version 5.4.0"));
    EXPECT_EQ(texts[1], QStringLiteral("Operating system: %1 %2").arg(torvane::osName(), torvane::osVersion()));
    EXPECT_EQ(texts[2], QStringLiteral("Qt version: %1").arg(QString::fromLatin1(qVersion())));
    EXPECT_EQ(texts[3], QStringLiteral("Locale: %1").arg(QLocale::system().name()));
    EXPECT_TRUE(texts[4].startsWith(QStringLiteral("SSL: ")) && texts[4].endsWith(QStringLiteral("(supported=true)")))
        << texts[4].toStdString();
    EXPECT_EQ(texts[5], QStringLiteral("Language: German"));
    EXPECT_EQ(
        texts[6],
        QStringLiteral("Territory: %1").arg(QLocale::territoryToString(torvane::localeForLanguage(3).territory())));
    EXPECT_EQ(texts.last(), QStringLiteral("bye"));
    EXPECT_EQ(texts.count(QStringLiteral("bye")), 1);

    QFile config(configFile());
    ASSERT_TRUE(config.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString stored = QString::fromUtf8(config.readAll());
    config.close();
    EXPECT_TRUE(stored.contains(QStringLiteral("runtimes=1\n"))) << stored.toStdString();
    const auto geometry = QRegularExpression(QStringLiteral("window_geometry=([A-Za-z0-9+/=]+)\n")).match(stored);
    ASSERT_TRUE(geometry.hasMatch()) << stored.toStdString();
    EXPECT_FALSE(QByteArray::fromBase64(geometry.captured(1).toLatin1()).isEmpty());

    // A second start writes the trace log anew; a hang-up ends it in order too.
    EXPECT_EQ(runUntilSignal(SIGHUP, false), 0);
    const QStringList second = traceTexts(dataFolder() + QStringLiteral("/trace.log"));
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(second.first(), QStringLiteral("OBD Torvane version 5.4.0"));
    EXPECT_EQ(second.count(QStringLiteral("OBD Torvane version 5.4.0")), 1);
    EXPECT_EQ(second.last(), QStringLiteral("bye"));
    // The first run's log is kept beside it.
    const QStringList first = traceTexts(dataFolder() + QStringLiteral("/trace.log.1"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.first(), QStringLiteral("OBD Torvane version 5.4.0"));
    EXPECT_EQ(first.last(), QStringLiteral("bye"));
}

TEST_F(ProgramE2eTest, ADumpOfAnEarlierCrashIsSentAtStartAndRemovedOnceAccepted)
{
    // A crash leaves a dump and its log in the data folder.
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    QProcess helper;
    helper.setChildProcessModifier([] {
        struct rlimit none {};
        ::setrlimit(RLIMIT_CORE, &none);
    });
    helper.start(QStringLiteral(TORVANE_CRASH_HELPER), {dataFolder(), QStringLiteral("segv"), QStringLiteral("3")});
    ASSERT_TRUE(helper.waitForFinished(kProgramWaitMs));
    EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);
    const QStringList dumps = QDir(dataFolder()).entryList({QStringLiteral("*.dmp")}, QDir::Files);
    ASSERT_EQ(dumps.size(), 1);
    const QString dump = dataFolder() + QLatin1Char('/') + dumps.first();
    ASSERT_TRUE(QFile::exists(dump + QStringLiteral(".log")));

    const QByteArray ingestPath = "/api/42/minidump/";
    m_server.setHandler([ingestPath](const FakeHttpServer::Request& request) {
        if (request.path() == ingestPath)
            return FakeHttpServer::Response::text(200, "{}");
        return FakeHttpServer::Response::json(200, R"({"life_cycle":"up-to-date","latest_version":"5.4.0"})");
    });
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("TORVANE_CRASH_INGEST_URL"),
                 QStringLiteral("http://127.0.0.1:%1/api/42/minidump/?sentry_key=0123456789abcdef0123456789abcdef")
                     .arg(m_server.port()));
    QProcess process;
    start(process, {kProgram}, extra);
    const pid_t pid = readPid();
    ASSERT_GT(pid, 0);
    auto posted = [&] {
        for (const FakeHttpServer::Request& request : m_server.requests()) {
            if (request.path() == ingestPath)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(posted, kProgramWaitMs)) << process.readAll().constData();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(dump) && !QFile::exists(dump + QStringLiteral(".log")); },
                                kProgramWaitMs));
    for (const FakeHttpServer::Request& request : m_server.requests()) {
        if (request.path() != ingestPath)
            continue;
        EXPECT_EQ(request.method, "POST");
        EXPECT_TRUE(request.body.contains("filename=\"" + dumps.first().toUtf8() + "\""));
        EXPECT_TRUE(request.body.contains("name=\"log\""));
        EXPECT_TRUE(request.body.contains("FATAL - Crash occurred on Linux"));
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(kProgramWaitMs));
    EXPECT_EQ(process.exitCode(), 0);
}

// A relative XDG_DATA_HOME is no valid base folder: the program keeps its
// data under the home folder's default, never in a folder of that name at
// the file system's root or the working folder.
TEST_F(ProgramE2eTest, ARelativeDataHomeIsIgnored)
{
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("torvane-relative-data"));
    extra.insert(QStringLiteral("HOME"), m_home.path());
    EXPECT_EQ(runUntilSignal(SIGTERM, false, extra), 0);
    EXPECT_TRUE(QFile::exists(m_home.filePath(QStringLiteral(".local/share/obdtorvane/trace.log"))));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/torvane-relative-data")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("torvane-relative-data")));
}

TEST_F(ProgramE2eTest, RunScriptStopsTheSimulatedCarWhenTheProgramEnds)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("TORVANE_RUN_SKIP_BUILD"), QStringLiteral("1"));
    extra.insert(QStringLiteral("TORVANE_SIM_PORT"), QString::number(port));
    QProcess process;
    start(process, {QStringLiteral("bash"), QStringLiteral(TORVANE_SOURCE_DIR "/scripts/run"), buildFolder()}, extra);
    const pid_t script = readPid();
    ASSERT_GT(script, 0);

    pid_t simulator = 0;
    pid_t program = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (pid_t child : children(script)) {
                const QString exe = executableOf(child);
                if (exe.endsWith(QStringLiteral("/elmsim")))
                    simulator = child;
                else if (exe == QFileInfo(kProgram).canonicalFilePath())
                    program = child;
            }
            return simulator > 0 && program > 0;
        },
        kProgramWaitMs))
        << process.readAll().constData();

    // The simulated car answers on the port while the program runs.
    QTcpSocket car;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            car.abort();
            car.connectToHost(QHostAddress::LocalHost, port);
            return car.waitForConnected(200);
        },
        10000));
    car.abort();
    ASSERT_TRUE(m_server.waitForRequests(1, kProgramWaitMs));

    ASSERT_EQ(::kill(program, SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(kProgramWaitMs));
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().constData();
    EXPECT_FALSE(alive(simulator));
    EXPECT_FALSE(alive(program));
}

} // namespace
