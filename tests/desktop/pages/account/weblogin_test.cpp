// The web sign-in's loopback listener: the authorization URL, the request
// lines it answers, and the connections it must survive. Opened URLs are
// captured by a URL handler instead of a browser.
#include "logcapture.h"
#include "pages/account/applelogin.h"
#include "pages/account/googlelogin.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "waituntil.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace torvane {
namespace {

using obd::test::LogCapture;
using test::waitUntil;

// Takes the place of the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// What the listener answered: the bytes, once the connection closed.
QByteArray exchange(quint16 port, const QList<QByteArray>& pieces, int pauseMs = 0)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 3000))
        return "<no connection>";
    for (const QByteArray& piece : pieces) {
        socket.write(piece);
        socket.flush();
        if (pauseMs > 0)
            QTest::qWait(pauseMs);
    }
    QByteArray answer;
    waitUntil(
        [&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        3000);
    return answer + socket.readAll();
}

QUrlQuery queryOf(const QUrl& url)
{
    return QUrlQuery(url);
}

// The bare state sent to the provider (after "<port>-").
QString bareState(const QUrl& url)
{
    const QString state = queryOf(url).queryItemValue("state");
    return state.mid(state.indexOf('-') + 1);
}

class WebLoginTest : public ::testing::Test {
protected:
    UrlCatcher browser;
};

TEST_F(WebLoginTest, TheAuthorizationUrlCarriesStateAndNonce)
{
    GoogleLogin google(nullptr);
    ASSERT_TRUE(google.login());
    ASSERT_EQ(browser.urls.size(), 1);
    const QUrl url = browser.urls[0];
    EXPECT_EQ(url.host(), "accounts.google.com");
    QStringList keys;
    for (const auto& item : queryOf(url).queryItems())
        keys << item.first;
    EXPECT_EQ(keys,
              (QStringList{"client_id", "redirect_uri", "scope", "response_type", "response_mode", "state", "nonce"}));
    const QString state = queryOf(url).queryItemValue("state");
    EXPECT_TRUE(state.startsWith(QString::number(google.port()) + "-"));
    EXPECT_EQ(bareState(url).size(), 36);
    EXPECT_EQ(queryOf(url).queryItemValue("nonce").size(), 22);
    EXPECT_TRUE(queryOf(url).queryItemValue("redirect_uri", QUrl::FullyDecoded).endsWith("api/google/redirect"));

    // A second call keeps the port with a new state: the first one is now a mismatch.
    ASSERT_TRUE(google.login());
    ASSERT_EQ(browser.urls.size(), 2);
    EXPECT_EQ(queryOf(browser.urls[1]).queryItemValue("state").section('-', 0, 0), QString::number(google.port()));
    EXPECT_NE(bareState(browser.urls[1]), bareState(url));
    QSignalSpy errors(&google, &GoogleLogin::onError);
    const QByteArray answer =
        exchange(google.port(), {"GET /?state=" + bareState(url).toLatin1() + "&id_token=T HTTP/1.1\r\n"});
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 Bad Request\r\n"));
    ASSERT_EQ(errors.size(), 1);

    AppleLogin apple(nullptr);
    ASSERT_TRUE(apple.login());
    EXPECT_EQ(browser.urls.last().host(), "appleid.apple.com");
}

TEST_F(WebLoginTest, RequestLines)
{
    const QString unknown = torvane::tr(TXT_Error_unknown);
    struct Case {
        const char* name;
        bool apple;
        // %1 is the bare state, %2 the full state sent to the provider.
        QString line;
        QByteArray status;
        int contentLength; // -1: not checked
        QString success;   // the ID token of onSuccess, or empty
        QString error;     // what onError carries, when it is emitted
        bool errorEmitted;
    };
    const Case cases[] = {
        {"success", false, "GET /?state=%1&id_token=T HTTP/1.1\r\n", "200 OK", 79, "T", "", false},
        {"full state", false, "GET /?state=%2&id_token=T HTTP/1.1\r\n", "400 Bad Request", 94, "", unknown, true},
        {"lower-case get", false, "get /?state=%1&id_token=T HTTP/1.1\r\n", "400 Bad Request", -1, "", unknown, true},
        {"POST", false, "POST /?state=%1&id_token=T HTTP/1.1\r\n", "400 Bad Request", -1, "", unknown, true},
        {"two parts", false, "GET /?state=%1&id_token=T\r\n", "400 Bad Request", -1, "", unknown, true},
        {"any path", false, "GET /any/path?state=%1&id_token=T HTTP/1.1\r\n", "200 OK", 79, "T", "", false},
        {"error with token", false, "GET /?state=%1&error=denied&id_token=T HTTP/1.1\r\n", "400 Bad Request", -1, "",
         unknown, true},
        {"empty token", false, "GET /?state=%1&id_token= HTTP/1.1\r\n", "400 Bad Request", -1, "", unknown, true},
        {"Apple cancel", true, "GET /?state=%1&error=user_cancelled_authorize HTTP/1.1\r\n", "200 OK", 79, "", "",
         true},
        {"Google cancel", false, "GET /?state=%1&error=user_cancelled_authorize HTTP/1.1\r\n", "400 Bad Request", -1,
         "", unknown, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<WebLogin> login;
        std::unique_ptr<QSignalSpy> successes;
        std::unique_ptr<QSignalSpy> errors;
        if (c.apple) {
            auto* apple = new AppleLogin(nullptr);
            login.reset(apple);
            ASSERT_TRUE(apple->login());
            successes = std::make_unique<QSignalSpy>(apple, &AppleLogin::onSuccess);
            errors = std::make_unique<QSignalSpy>(apple, &AppleLogin::onError);
        } else {
            auto* google = new GoogleLogin(nullptr);
            login.reset(google);
            ASSERT_TRUE(google->login());
            successes = std::make_unique<QSignalSpy>(google, &GoogleLogin::onSuccess);
            errors = std::make_unique<QSignalSpy>(google, &GoogleLogin::onError);
        }
        const QUrl url = browser.urls.last();
        QString line = c.line;
        line.replace("%1", bareState(url)).replace("%2", queryOf(url).queryItemValue("state"));
        const quint16 port = login->port();
        const QByteArray answer = exchange(port, {line.toLatin1()});
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 " + c.status + "\r\n")) << answer.constData();
        if (c.contentLength >= 0) {
            EXPECT_TRUE(answer.contains("Content-Length: " + QByteArray::number(c.contentLength) + "\r\n"));
        }
        EXPECT_TRUE(answer.contains("\r\n\r\n<html><body><p>")) << answer.constData();
        if (!c.success.isEmpty()) {
            ASSERT_EQ(successes->size(), 1);
            EXPECT_EQ(successes->at(0).at(0).toString(), c.success);
            EXPECT_EQ(successes->at(0).at(1).toString(), queryOf(url).queryItemValue("nonce"));
        } else {
            EXPECT_EQ(successes->size(), 0);
        }
        ASSERT_EQ(errors->size(), c.errorEmitted ? 1 : 0);
        if (c.errorEmitted) {
            EXPECT_EQ(errors->at(0).at(0).toString(), c.error);
        }
        // After the reply the port refuses.
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_FALSE(late.waitForConnected(300));
    }
}

TEST_F(WebLoginTest, TheListenerWaitsForACompleteLineAndSurvivesStrayConnections)
{
    GoogleLogin google(nullptr);
    ASSERT_TRUE(google.login());
    const QUrl url = browser.urls.last();
    QSignalSpy successes(&google, &GoogleLogin::onSuccess);
    QSignalSpy errors(&google, &GoogleLogin::onError);

    // A connection that closes without a request leaves the listener waiting.
    {
        QTcpSocket stray;
        stray.connectToHost(QHostAddress::LocalHost, google.port());
        ASSERT_TRUE(waitUntil([&] { return stray.state() == QAbstractSocket::ConnectedState; }));
        stray.close();
        test::settle();
    }
    // A line over 8 KiB is cut without an answer and without a signal.
    const QByteArray huge = "GET /?state=" + bareState(url).toLatin1() + "&pad=" + QByteArray(9 * 1024, 'x');
    EXPECT_EQ(exchange(google.port(), {huge}), QByteArray());
    EXPECT_EQ(successes.size() + errors.size(), 0);

    // A line in two pieces 50 ms apart is judged whole.
    LogCapture log;
    const QByteArray line = "GET /?state=" + bareState(url).toLatin1() + "&id_token=SECRET-ID-TOKEN HTTP/1.1\r\n";
    const QByteArray answer = exchange(google.port(), {line.left(20), line.mid(20)}, 50);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.constData();
    ASSERT_EQ(successes.size(), 1);
    EXPECT_EQ(successes.at(0).at(0).toString(), "SECRET-ID-TOKEN");

    // No log line holds the ID token, also when the request is refused.
    ASSERT_TRUE(google.login());
    exchange(google.port(), {"POST /?id_token=SECRET-ID-TOKEN HTTP/1.1\r\n"});
    ASSERT_TRUE(google.login());
    exchange(google.port(), {"GET /?id_token=SECRET-ID-TOKEN\r\n"});
    // Nor a state: neither the one expected (the sign-in's secret) nor the one sent.
    ASSERT_TRUE(google.login());
    const std::string expected = bareState(browser.urls.last()).toStdString();
    exchange(google.port(), {"GET /?state=SENT-STATE&id_token=SECRET-ID-TOKEN HTTP/1.1\r\n"});
    EXPECT_EQ(log.count("State mismatch"), 1);
    EXPECT_GE(log.texts().size(), 3u);
    for (const std::string& text : log.texts()) {
        EXPECT_EQ(text.find("SECRET-ID-TOKEN"), std::string::npos) << text;
        EXPECT_EQ(text.find(expected), std::string::npos) << text;
        EXPECT_EQ(text.find("SENT-STATE"), std::string::npos) << text;
    }
}

// Connections held open without a request take a descriptor each: past the
// cap a new one is closed at once, those held stay, and once they are gone
// the browser's request is answered.
TEST_F(WebLoginTest, ConnectionsHeldAtOnceAreCapped)
{
    GoogleLogin google(nullptr);
    ASSERT_TRUE(google.login());
    const quint16 port = google.port();
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < WebLogin::kMaxConnections; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    const auto allHeld = [&] {
        return std::all_of(held.begin(), held.end(),
                           [](const auto& socket) { return socket->state() == QAbstractSocket::ConnectedState; });
    };
    ASSERT_TRUE(waitUntil(allHeld));

    QTcpSocket extra;
    extra.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(waitUntil([&] { return extra.state() == QAbstractSocket::UnconnectedState; }, 3000));
    EXPECT_TRUE(allHeld());

    QSignalSpy successes(&google, &GoogleLogin::onSuccess);
    held.clear();
    const QByteArray line = "GET /?state=" + bareState(browser.urls.last()).toLatin1() + "&id_token=T HTTP/1.1\r\n";
    // The listener may meet the browser before it has seen the others go.
    QByteArray answer;
    EXPECT_TRUE(waitUntil([&] { return !(answer = exchange(port, {line})).isEmpty(); }));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.constData();
    EXPECT_EQ(successes.size(), 1);
}

} // namespace
} // namespace torvane

#include "weblogin_test.moc"
