/*
 * Runs crash dump uploads against a local fake HTTP server and judges them by the requests it saw,
 * the lines logged and the files left. The fixture points the ingest address variable at its own
 * server; tests that need one server per case set the variable again. An upload goes on after
 * detect has returned, so the detector must stay alive while a test waits for a vanished dump or a
 * failure line, and counts come after that. The variable, the application version and the request
 * deadline belong to the whole process, hence the teardown.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "app/crashdetector.h"
#include "app/crashuploader.h"
#include "fakehttpserver.h"
#include "logcapture.h"
#include "services/constants.h"
#include "services/replylimits.h"
#include "waituntil.h"

namespace torvane {
namespace {

using test::FakeHttpServer;
using test::waitUntil;

const QString kDumpName = QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.dmp");
const QByteArray kPath = "/api/42/minidump/";
const QByteArray kQuery = "sentry_key=0123456789abcdef0123456789abcdef";
// The header gives the boundary as it is; in the body each delimiter has two more dashes in front
// of it.
const QByteArray kContentType = "multipart/form-data; boundary=---------------------------7d935033608e2";
// The start of the line that a failed upload logs. Tests count it to learn that an upload has
// ended without success.
const char kFailure[] = "Failed to upload crash dump: ";

QByteArray readAll(const QString& path)
{
    // An unreadable file gives an empty array, so a test that compares contents should first make
    // sure that its reference is not empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns nothing because ASSERT_TRUE leaves the function with a plain return. A failure here ends
// only this helper; the calling test goes on and is reported as failed.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Puts the ingest override and the application version in place for a test
// and takes them back after it.
class CrashUploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_server.start());
        m_server.setLifetime(20000);
        m_server.setMaxRequests(20);
        m_server.setMaxRequestSize(8 * 1024 * 1024);
        // The version is a property of the application object that all tests share, so the old
        // value is kept for the teardown. A fixed one keeps the golden body the same from run to
        // run.
        m_version = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("5.4.0"));
        setIngest(ingestUrl());
    }
    // Runs after a failed test too, so that neither the override nor a shortened deadline reaches
    // the next test.
    void TearDown() override
    {
        qunsetenv(kCrashIngestUrlVariable);
        QCoreApplication::setApplicationVersion(m_version);
        setRequestDeadlineForTesting(0);
    }

    QString ingestUrl() const
    {
        // The first arg fills %1 with the port. The second fills %2 and %3 in a single pass, so a
        // percent sign in the path could not be mistaken for a place marker.
        return QStringLiteral("http://127.0.0.1:%1%2?%3")
            .arg(m_server.port())
            .arg(QString::fromLatin1(kPath), QString::fromLatin1(kQuery));
    }
    static void setIngest(const QString& url)
    {
        // An empty address removes the variable instead of setting it to an empty value, so the
        // test runs as if there had never been an override.
        if (url.isEmpty())
            qunsetenv(kCrashIngestUrlVariable);
        else
            qputenv(kCrashIngestUrlVariable, url.toUtf8());
    }
    QString file(const QString& name) const { return m_folder.filePath(name); }
    void addDump(const QString& name, bool withLog = true)
    {
        // The contents name the file, so each dump and each log differs from the others.
        writeFile(file(name), "MDMP dump of " + name.toUtf8());
        if (withLog)
            writeFile(file(name + QStringLiteral(".log")), "log of " + name.toUtf8());
    }
    QStringList entries() const
    {
        // Links count as files here but folders are left out, which matters to the tests that
        // plant a link or a folder named like a dump. Sorting makes the list comparable with a
        // fixed one.
        return QDir(m_folder.path()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir m_folder;
    // A new fixture object is made for each test, so queued answers and recorded requests do not
    // carry over.
    FakeHttpServer m_server;
    QString m_version;
};

TEST_F(CrashUploadTest, TheBodyIsTheGoldenOneAndThePostGoesToTheConfiguredAddress)
{
    const QString data = QStringLiteral(TORVANE_SOURCE_DIR "/tests/desktop/app/data/");
    QFile::copy(data + QStringLiteral("crashupload.dmp"), file(kDumpName));
    QFile::copy(data + QStringLiteral("crashupload.dmp.log"), file(kDumpName + QStringLiteral(".log")));
    QByteArray golden = readAll(data + QStringLiteral("crashupload_body.golden"));
    // The body names the Qt version it was sent with, which differs between machines; the golden
    // file holds a placeholder for it.
    golden.replace("@QT_VERSION@", qVersion());
    ASSERT_FALSE(golden.isEmpty());

    CrashUploader uploader{QUrl(ingestUrl())};
    // Pins the time, so that the body built on the next line can be compared byte for byte.
    uploader.setClock([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9), Qt::UTC); });
    EXPECT_EQ(uploader.buildBody(file(kDumpName), file(kDumpName + QStringLiteral(".log"))), golden);

    m_server.enqueue(FakeHttpServer::Response::text(200, "{}"));
    // The spy must be connected before the upload starts, or it could miss the signal.
    QSignalSpy finished(&uploader, &CrashUploader::finished);
    uploader.upload(file(kDumpName), file(kDumpName + QStringLiteral(".log")));
    // wait only notices signals emitted while it runs, so this also requires that upload returns
    // before it reports its end.
    ASSERT_TRUE(finished.wait(10000));
    // The signal carries the outcome and both paths, so a receiver can tell which files it
    // concerns.
    EXPECT_EQ(finished.at(0).at(0).toBool(), true);
    EXPECT_EQ(finished.at(0).at(1).toString(), file(kDumpName));
    EXPECT_EQ(finished.at(0).at(2).toString(), file(kDumpName + QStringLiteral(".log")));

    ASSERT_EQ(m_server.requestCount(), 1);
    const FakeHttpServer::Request request = m_server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path(), kPath);
    EXPECT_EQ(request.query(), kQuery);
    EXPECT_EQ(request.header("Content-Type"), kContentType);
    // The clock of the body sent is the real one: all else is the golden body.
    const int stamp = golden.indexOf("2026-03-05T14:07:09Z");
    // indexOf gives -1 when the stamp is not found, and the comparisons below would then cut at
    // the wrong place.
    ASSERT_GT(stamp, 0);
    EXPECT_EQ(request.body.left(stamp), golden.left(stamp));
    // The stamp is 20 characters long (10 for the date, T, 8 for the time, Z), so everything from
    // stamp + 20 on must match again.
    EXPECT_EQ(request.body.mid(stamp + 20), golden.mid(stamp + 20));
    EXPECT_TRUE(QDateTime::fromString(QString::fromLatin1(request.body.mid(stamp, 20)), Qt::ISODate).isValid());
}

TEST_F(CrashUploadTest, AFileHoldingTheBoundaryLineGetsAnotherBoundary)
{
    // The dump contains the usual boundary's closing delimiter. If that boundary were used, a
    // server would see the form end in the middle of the file.
    writeFile(file(QStringLiteral("a.dmp")), "dump\r\n-----------------------------7d935033608e2--\r\n");
    writeFile(file(QStringLiteral("a.dmp.log")), "log");
    m_server.enqueue(FakeHttpServer::Response::text(200, "{}"));
    CrashUploader uploader{QUrl(ingestUrl())};
    QSignalSpy finished(&uploader, &CrashUploader::finished);
    uploader.upload(file(QStringLiteral("a.dmp")), file(QStringLiteral("a.dmp.log")));
    ASSERT_TRUE(finished.wait(10000));
    const FakeHttpServer::Request request = m_server.requests().at(0);
    const QByteArray type = request.header("Content-Type");
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=")) << type.constData();
    // The first equals sign is the one after "boundary", as the assertion above has fixed the
    // start of the header.
    const QByteArray boundary = type.mid(type.indexOf('=') + 1);
    EXPECT_NE(boundary, QByteArray("---------------------------7d935033608e2"));
    // Every delimiter is the body's own, and the file is inside one part.
    EXPECT_TRUE(request.body.startsWith("--" + boundary + "\r\n"));
    EXPECT_TRUE(request.body.endsWith("\r\n--" + boundary + "--\r\n"));
    // Five delimiters open a part and the sixth closes the form. A further one would mean that the
    // file's bytes contain the new boundary too.
    EXPECT_EQ(request.body.count("--" + boundary), 6);
}

// The posts of a request whose every connection closes with no answer: Qt
// sends it again once or twice, as the timing of the close falls.
constexpr int kPostsUntilQtGivesUp = -1;

struct FolderCase {
    const char* name;
    // Sets the server up.
    std::function<void(FakeHttpServer&)> arrange;
    // What detect returns. It is true in every case here, as it tells whether a dump was found and
    // not whether it was delivered.
    bool found;
    // The number of requests the server must have seen, or the negative marker for a range of two
    // to three.
    int posts;
    // Whether the run ends with the ERROR line of a failed upload.
    bool failureLogged;
    // The names that must remain, in sorted order, as the folder is listed by name.
    QStringList left;
};

TEST_F(CrashUploadTest, AnswersThatKeepOrRemoveTheFiles)
{
    using R = FakeHttpServer::Response;
    // Only the first case removes the files. All others end in one failure line with the dump and
    // its log still there, so that the upload can be tried again.
    const std::vector<FolderCase> cases = {
        {"200 removes the dump and its log",
         [](FakeHttpServer& server) { server.enqueue(R::text(200, "{}")); },
         true,
         1,
         false,
         {}},
        {"500 keeps both",
         [](FakeHttpServer& server) { server.enqueue(R::text(500, "down")); },
         true,
         1,
         true,
         {"a.dmp", "a.dmp.log"}},
        // Qt sends a request once more, or twice, when the connection closed
        // without an answer.
        {"a closed connection keeps both",
         [](FakeHttpServer& server) {
             // Three closes are queued because Qt may post up to three times; with fewer, a late
             // post would not meet a closed connection.
             server.enqueue(R::close());
             server.enqueue(R::close());
             server.enqueue(R::close());
         },
         true,
         kPostsUntilQtGivesUp,
         true,
         {"a.dmp", "a.dmp.log"}},
        {"a stall past the transfer time-out keeps both",
         [](FakeHttpServer& server) { server.enqueue(R::hang()); },
         true,
         1,
         true,
         {"a.dmp", "a.dmp.log"}},
        {"a refused connection keeps both",
         [](FakeHttpServer& server) { server.stop(); },
         true,
         0,
         true,
         {"a.dmp", "a.dmp.log"}},
        // The service's answer is never that long: it is not read to its end.
        {"an answer past the cap keeps both",
         [](FakeHttpServer& server) { server.enqueue(R::text(200, QByteArray(kMaxAnswerBytes + 1, 'x'))); },
         true,
         1,
         true,
         {"a.dmp", "a.dmp.log"}},
        // Nor is one without a length, however fast it comes: little more than
        // the cap is taken.
        {"an answer flooded without a length keeps both",
         [](FakeHttpServer& server) {
             // The flood offers 64 times the cap, so reading it to the end would clearly exceed
             // the bound checked after the run.
             R flood = R::text(200, {});
             flood.floodBytes = 64 * kMaxAnswerBytes;
             server.enqueue(flood);
         },
         true,
         1,
         true,
         {"a.dmp", "a.dmp.log"}},
        // A byte now and then is never silence: the upload's deadline ends it.
        {"a dripping answer past the deadline keeps both",
         [](FakeHttpServer& server) {
             // At one byte every 20 ms, 400 bytes take 8 seconds. The gaps stay below the transfer
             // time-out of 300, so only the deadline of 500 can end this upload in time.
             setRequestDeadlineForTesting(500);
             R drip = R::text(200, QByteArray(400, 'x'));
             drip.dripMs = 20;
             server.enqueue(drip);
         },
         true,
         1,
         true,
         {"a.dmp", "a.dmp.log"}},
        // The dump goes to the configured service only ("localhost" is
        // another origin than 127.0.0.1, though the same server).
        {"a 307 to another origin is not followed and keeps both",
         [](FakeHttpServer& server) {
             // The 200 queued behind the redirect is a trap: if the redirect were followed, there
             // would be a second request and the files would be deleted.
             server.enqueue(R::redirect(
                 307,
                 QStringLiteral("http://localhost:%1/api/42/minidump/?sentry_key=k").arg(server.port()).toLatin1()));
             server.enqueue(R::text(200, "{}"));
         },
         true,
         1,
         true,
         {"a.dmp", "a.dmp.log"}},
        // A 302 would go on as a GET without the dump: not delivered.
        {"a same-origin 302 keeps both",
         [](FakeHttpServer& server) {
             // The queued 200 would likewise turn a followed redirect into an apparent delivery,
             // which the count of one post and the remaining files rule out.
             server.enqueue(R::redirect(302, "/api/42/minidump/moved/"));
             server.enqueue(R::text(200, "{}"));
         },
         true,
         1,
         true,
         {"a.dmp", "a.dmp.log"}},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        FakeHttpServer server;
        ASSERT_TRUE(server.start());
        // The address is built before the case is arranged, because the refused connection case
        // stops the server and the port is needed from while it was running.
        const QString url = QStringLiteral("http://127.0.0.1:%1/api/42/minidump/?sentry_key=k").arg(server.port());
        setIngest(url);
        writeFile(folder.filePath(QStringLiteral("a.dmp")), "dump");
        writeFile(folder.filePath(QStringLiteral("a.dmp.log")), "log");
        c.arrange(server);

        // The capture starts before the detector does, so no line of the upload is missed.
        obd::test::LogCapture log;
        CrashDetector detector;
        detector.setTransferTimeout(300);
        // Returns while the uploads are still under way; the waits below let them finish.
        EXPECT_EQ(detector.detect(folder.path()), c.found);
        if (c.failureLogged) {
            // Each outcome has its own sign of the end: a failure leaves the folder as it was, so
            // only the log tells, while a success empties the folder.
            EXPECT_TRUE(waitUntil([&] { return log.count(kFailure) == 1; }, 10000));
        } else {
            EXPECT_TRUE(waitUntil([&] { return QDir(folder.path()).isEmpty(); }, 10000));
        }
        // Takes back the deadline of the dripping case, so the cases after it are not cut short by
        // it.
        setRequestDeadlineForTesting(0);
        test::settle();
        if (c.posts == kPostsUntilQtGivesUp) {
            EXPECT_GE(server.requestCount(), 2);
            EXPECT_LE(server.requestCount(), 3);
        } else {
            // The number is read only after settling, so that a late extra post would be counted
            // as well.
            EXPECT_EQ(server.requestCount(), c.posts);
        }
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name), c.left);
        // Checked in every case, but meant for the flood: it shows that the client stopped taking
        // data instead of merely discarding it.
        EXPECT_LT(server.floodBytesTaken(), test::kFloodTakenBound);
    }
}

// A redirect within the service's origin that keeps the method (307, 308)
// gets the whole body again; the target's 2xx is the delivery. The redirect
// comes as soon as the head is in, while a dump of a real dump's size is still
// on its way: Qt's own following of such a post lost that race about every
// other time (the target had it all, the upload failed), so each is tried twice.
TEST_F(CrashUploadTest, ASameOriginRedirectKeepingThePostIsFollowedWithTheBody)
{
    const QByteArray dump(8 * 1024 * 1024, 'd');
    for (const int status : {307, 308, 307, 308}) {
        SCOPED_TRACE(status);
        QTemporaryDir folder;
        FakeHttpServer server;
        // The body is the 8 MiB dump plus the log and the form around it, so a limit of 8 MiB
        // would be too small.
        server.setMaxRequestSize(16 * 1024 * 1024);
        ASSERT_TRUE(server.start());
        setIngest(QStringLiteral("http://127.0.0.1:%1/api/42/minidump/?sentry_key=k").arg(server.port()));
        writeFile(folder.filePath(QStringLiteral("a.dmp")), dump);
        writeFile(folder.filePath(QStringLiteral("a.dmp.log")), "log");
        FakeHttpServer::Response redirect =
            FakeHttpServer::Response::redirect(status, "/api/42/minidump/moved/?sentry_key=k");
        redirect.beforeBody = true;
        server.enqueue(redirect);
        server.enqueue(FakeHttpServer::Response::text(200, "{}"));

        obd::test::LogCapture log;
        CrashDetector detector;
        EXPECT_TRUE(detector.detect(folder.path()));
        // Either outcome ends the wait, so a failed upload is reported at once and not after ten
        // seconds; the expectations below tell which one it was.
        EXPECT_TRUE(waitUntil([&] { return QDir(folder.path()).isEmpty() || log.count(kFailure) > 0; }, 10000));
        test::settle();
        EXPECT_TRUE(QDir(folder.path()).isEmpty());
        EXPECT_EQ(log.count(kFailure), 0);
        // Has to be an assertion, as the second request is accessed right after it.
        ASSERT_EQ(server.requestCount(), 2);
        const FakeHttpServer::Request first = server.requests().at(0);
        const FakeHttpServer::Request second = server.requests().at(1);
        EXPECT_EQ(second.method, "POST");
        EXPECT_EQ(second.path(), "/api/42/minidump/moved/");
        // The same header means the same boundary, which the body sent again depends on.
        EXPECT_EQ(second.header("Content-Type"), first.header("Content-Type"));
        EXPECT_TRUE(second.body.contains("name=\"upload_file_minidump\"; filename=\"a.dmp\"\r\n"));
        // More bytes than the dump alone, so the second post carried the whole file and not just
        // the part that was left when the redirect came.
        EXPECT_GT(second.body.size(), dump.size());
    }
}

// The log goes out with the next crash report: the address's key stays out
// of it, the host is enough.
TEST_F(CrashUploadTest, AFailureIsLoggedWithoutTheAddressKey)
{
    addDump(QStringLiteral("a.dmp"));
    m_server.enqueue(FakeHttpServer::Response::text(500, "down"));
    obd::test::LogCapture log;
    CrashDetector detector;
    EXPECT_TRUE(detector.detect(m_folder.path()));
    ASSERT_TRUE(waitUntil([&] { return log.count(kFailure) == 1; }, 10000));
    test::settle();
    bool hostNamed = false;
    for (const std::string& text : log.texts()) {
        // The name of the parameter and the start of its value are searched for separately, so a
        // line that shows only one of them fails too.
        EXPECT_EQ(text.find("sentry_key"), std::string::npos) << text;
        EXPECT_EQ(text.find("0123456789abcdef"), std::string::npos) << text;
        // Only the failure line counts for the host, since another line naming the address would
        // not explain the failure.
        if (text.find(kFailure) != std::string::npos)
            hostNamed = text.find("127.0.0.1") != std::string::npos;
    }
    EXPECT_TRUE(hostNamed);
    EXPECT_EQ(entries().size(), 2);
}

TEST_F(CrashUploadTest, ADumpWithoutItsLogIsSentAloneAndOnlyItGoes)
{
    addDump(QStringLiteral("a.dmp"), false);
    // A log whose dump is gone is never touched.
    writeFile(file(QStringLiteral("orphan.dmp.log")), "orphan");
    m_server.enqueue(FakeHttpServer::Response::text(200, "{}"));
    CrashDetector detector;
    EXPECT_TRUE(detector.detect(m_folder.path()));
    // The dump disappears only after a delivery, so its absence is the sign that the upload is
    // over.
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(file(QStringLiteral("a.dmp"))); }, 10000));
    ASSERT_EQ(m_server.requestCount(), 1);
    const QByteArray body = m_server.requests().at(0).body;
    EXPECT_TRUE(body.contains("name=\"upload_file_minidump\"; filename=\"a.dmp\""));
    // The log's part must be missing altogether; an empty one would suggest a log without content.
    EXPECT_FALSE(body.contains("name=\"log\""));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("orphan.dmp.log")});
}

TEST_F(CrashUploadTest, TwoDumpsAreTwoPostsSettledEachOnItsOwn)
{
    addDump(QStringLiteral("a.dmp"));
    // The upper-case name checks that the suffix is recognised whatever its case.
    addDump(QStringLiteral("B.DMP"));
    // The answer depends on the dump in the body and not on the order of arrival, as a queue
    // would, so the test does not rely on which dump is posted first.
    m_server.setHandler([](const FakeHttpServer::Request& request) {
        return request.body.contains("filename=\"a.dmp\"") ? FakeHttpServer::Response::text(200, "{}")
                                                           : FakeHttpServer::Response::text(503, "busy");
    });
    obd::test::LogCapture log;
    CrashDetector detector;
    EXPECT_TRUE(detector.detect(m_folder.path()));
    // One upload fails and the other succeeds, and either may end first, so both signs are awaited
    // together.
    ASSERT_TRUE(
        waitUntil([&] { return log.count(kFailure) == 1 && !QFile::exists(file(QStringLiteral("a.dmp"))); }, 10000));
    EXPECT_EQ(m_server.requestCount(), 2);
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("B.DMP"), QStringLiteral("B.DMP.log")}));
}

TEST_F(CrashUploadTest, ALinkNamedLikeADumpIsNeitherFollowedNorRemoved)
{
    writeFile(file(QStringLiteral("secret.txt")), "not a dump");
    // The link points to a file that exists and can be read, so it stays unsent because it is a
    // link and not because opening it fails.
    ASSERT_EQ(::symlink(file(QStringLiteral("secret.txt")).toLocal8Bit().constData(),
                        file(QStringLiteral("x.dmp")).toLocal8Bit().constData()),
              0);
    // A link named like a dump's log is not read for a real dump either.
    addDump(QStringLiteral("y.dmp"), false);
    ASSERT_EQ(::symlink(file(QStringLiteral("secret.txt")).toLocal8Bit().constData(),
                        file(QStringLiteral("y.dmp.log")).toLocal8Bit().constData()),
              0);
    m_server.enqueue(FakeHttpServer::Response::text(200, "{}"));
    CrashDetector detector;
    EXPECT_TRUE(detector.detect(m_folder.path()));
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(file(QStringLiteral("y.dmp"))); }, 10000));
    test::settle();
    // A single post for y.dmp: a second one would mean that the link x.dmp had been taken for a
    // dump.
    ASSERT_EQ(m_server.requestCount(), 1);
    EXPECT_FALSE(m_server.requests().at(0).body.contains("not a dump"));
    // The link y.dmp.log stays even though its dump was delivered and removed, and the file both
    // links point to is still there.
    EXPECT_EQ(entries(),
              (QStringList{QStringLiteral("secret.txt"), QStringLiteral("x.dmp"), QStringLiteral("y.dmp.log")}));
}

TEST_F(CrashUploadTest, ADumpThatCannotBeReadIsNotPostedAndStays)
{
    // Too large to send (a sparse file: no disk is used).
    {
        // The inner scope closes the file before the detector looks at it.
        QFile big(file(QStringLiteral("big.dmp")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused.
        ASSERT_TRUE(big.resize(CrashUploader::kMaxDumpBytes + 1));
    }
    writeFile(file(QStringLiteral("big.dmp.log")), "log");
    bool unreadable = false;
    if (::geteuid() != 0) {
        // Without the right to read it (root reads everything).
        addDump(QStringLiteral("closed.dmp"));
        ::chmod(file(QStringLiteral("closed.dmp")).toLocal8Bit().constData(), 0);
        // Remembers that the second dump exists, as the expected counts depend on it.
        unreadable = true;
    }
    obd::test::LogCapture log;
    CrashDetector detector;
    // Still true: the dumps were found, although neither of them can be sent.
    EXPECT_TRUE(detector.detect(m_folder.path()));
    const int failures = unreadable ? 2 : 1;
    // A dump that is too large is reported with the same line as one that cannot be opened, hence
    // a single count for both.
    ASSERT_TRUE(waitUntil([&] { return log.count("Failed to open dump file") == failures; }, 10000));
    test::settle();
    EXPECT_EQ(m_server.requestCount(), 0);
    // Each dump stays with its log: four files with the unreadable dump, two when running as root.
    EXPECT_EQ(entries().size(), unreadable ? 4 : 2);
}

TEST_F(CrashUploadTest, NoDumpGivesFalseAndNoRequest)
{
    writeFile(file(QStringLiteral("trace.log")), "log");
    writeFile(file(QStringLiteral("a.dmp.log")), "orphan");
    // A folder with a dump's name must not count as one. It is absent from the list below only
    // because entries returns no folders.
    QDir(m_folder.path()).mkdir(QStringLiteral("folder.dmp"));
    CrashDetector detector;
    EXPECT_FALSE(detector.detect(m_folder.path()));
    test::settle();
    EXPECT_EQ(m_server.requestCount(), 0);
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("a.dmp.log"), QStringLiteral("trace.log")}));
}

TEST_F(CrashUploadTest, WithoutAnIngestAddressNothingIsSentAndTheNewestTenAreKept)
{
    setIngest({});
    // Makes sure that no other address takes over when the override is missing; otherwise the test
    // would try to send its dumps there.
    ASSERT_TRUE(crashIngestUrl().isEmpty());
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 0; i < 12; ++i) {
        // Two digits with a leading zero: d00.dmp to d11.dmp.
        const QString name = QStringLiteral("d%1.dmp").arg(i, 2, 10, QLatin1Char('0'));
        addDump(name);
        QFile dump(file(name));
        // ReadWrite keeps the contents, and the file has to be open for its time to be set.
        ASSERT_TRUE(dump.open(QIODevice::ReadWrite));
        // d05 and d07 are the oldest.
        const int age = (i == 5) ? 100 : (i == 7) ? 90 : i;
        // The age is in minutes: 100 for d05, 90 for d07 and 0 to 11 for the rest. The oldest two
        // are in the middle by name, so choosing by name from either end would remove the wrong
        // files.
        ASSERT_TRUE(dump.setFileTime(base.addSecs(-age * 60), QFileDevice::FileModificationTime));
    }
    CrashDetector detector;
    EXPECT_TRUE(detector.detect(m_folder.path()));
    test::settle();
    EXPECT_EQ(m_server.requestCount(), 0);
    const QStringList left = entries();
    // Ten dumps with their ten logs; a log is removed together with its dump.
    EXPECT_EQ(left.size(), 20);
    for (const char* gone : {"d05.dmp", "d05.dmp.log", "d07.dmp", "d07.dmp.log"})
        EXPECT_FALSE(left.contains(QString::fromLatin1(gone))) << gone;
}

TEST_F(CrashUploadTest, TheOverrideIsTakenOnlyForThisMachine)
{
    obd::test::LogCapture log;
    // Each address breaks one rule: a host that is not this machine, a scheme other than http or
    // https, and a user name with a password.
    for (const char* refused : {"https://ingest.example.com/api/1/minidump/?sentry_key=k", "ftp://127.0.0.1/x",
                                "http://user:pw@127.0.0.1/x"}) {
        setIngest(QString::fromLatin1(refused));
        EXPECT_EQ(crashIngestUrl(), QString()) << refused;
    }
    // One line for each refused address, so a refusal does not go unnoticed.
    EXPECT_EQ(log.count("Ignored crash upload address override"), 3);
    // The key never reaches the log.
    for (const std::string& text : log.texts())
        EXPECT_EQ(text.find("sentry_key"), std::string::npos) << text;
    // The loopback address in both IP versions and the name localhost are accepted, with or
    // without a port, and the address comes back unchanged.
    for (const char* taken : {"http://127.0.0.1:9/a/?sentry_key=k", "https://[::1]/a/", "http://localhost:8080/a/"}) {
        setIngest(QString::fromLatin1(taken));
        EXPECT_EQ(crashIngestUrl(), QString::fromLatin1(taken));
    }
}

} // namespace
} // namespace torvane
