// Error answers of the web service read from real replies of a fake server on
// 127.0.0.1, and the fake server's own scripted behaviours.
#include "fakehttpserver.h"
#include "logcapture.h"
#include "services/account/errors/networkerror.h"
#include "services/account/errors/parsingerror.h"
#include "services/account/errors/runtimeerror.h"
#include "services/account/errors/servererror.h"
#include "services/account/errors/servererrorparser.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace torvane {
namespace {

using test::FakeHttpServer;

// Reads finished error replies through ServerErrorParser and checks which error class, code and
// message come out. The fixture's fetch queues a scripted response, sends one GET for it and waits
// for the end, so a test hands a complete reply to parse and casts the result to ServerError or
// ParsingError. The plain tests after it use no fixture: with a server and a manager of their own
// they cover the other error classes and the fake server's recording, hanging, limits and delays.
class ServerErrorParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both limits lie far above what one test uses: the longest table here makes seven
        // fetches, and the server is created anew for each test.
        server.setLifetime(20000);
        server.setMaxRequests(40);
        // A fatal failure in SetUp keeps the test body from running, so no test asks a server that
        // is not listening for its url.
        ASSERT_TRUE(server.start());
        // Shorter than the 8000 ms wait in fetch, so a stalled transfer ends as a finished reply
        // with an error before the spy gives up.
        manager.setTransferTimeout(5000);
    }

    // The finished reply of one GET answered with the response; the test owns it.
    std::unique_ptr<QNetworkReply> fetch(const FakeHttpServer::Response& response, const QString& path = "me")
    {
        // Queued before the request goes out, so the answer is in place when the server reads the
        // GET.
        server.enqueue(response);
        QNetworkRequest request(server.url(path));
        request.setRawHeader("User-Agent", "torvane-test");
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // A reply that had already finished would not signal again and the wait would run its full
        // time, hence the check first. EXPECT is used because ASSERT cannot return from a function
        // with a result.
        EXPECT_TRUE(reply->isFinished() || finished.wait(8000));
        return reply;
    }

    // Members are destroyed in reverse order, so the manager goes before the server it talks to.
    FakeHttpServer server;
    QNetworkAccessManager manager;
};

TEST_F(ServerErrorParserTest, ErrorBodiesGiveServerErrors)
{
    struct Case {
        const char* body;
        int code;
        const char* message;
    };
    // A string message is what makes the service's own shape count, and that shape wins over OAuth
    // fields in the same body. The code is taken only from a whole number: "121" as text and 12.5
    // both give 0, yet the message survives. An OAuth body has its two texts joined by " - " and
    // its code derived from the error name, 121 for invalid_grant and 153 for invalid_client.
    for (const Case& c : {Case{R"({"code": 121, "message": "Refresh token expired"})", 121, "Refresh token expired"},
                          Case{R"({"code": "121", "message": "Code as text"})", 0, "Code as text"},
                          Case{R"({"code": 12.5, "message": "Not whole"})", 0, "Not whole"},
                          Case{R"({"code": 122, "message": "Not activated", "error": "x", "error_description": "y"})",
                               122, "Not activated"},
                          Case{R"({"error": "invalid_grant", "error_description": "Token revoked"})", 121,
                               "invalid_grant - Token revoked"},
                          Case{R"({"error": "invalid_client", "error_description": "Unknown client"})", 153,
                               "invalid_client - Unknown client"}}) {
        auto reply = fetch(FakeHttpServer::Response::json(401, c.body));
        const auto error = ServerErrorParser::parse(reply.get());
        // Within the loop body this name hides the fixture's server from here on; fetch still uses
        // the member.
        const auto server = std::dynamic_pointer_cast<ServerError>(error);
        ASSERT_TRUE(server) << c.body;
        EXPECT_EQ(server->code(), c.code) << c.body;
        EXPECT_EQ(server->message(), c.message);
    }
}

TEST_F(ServerErrorParserTest, OtherBodiesGiveParsingErrors)
{
    // Each body lacks a part that a ServerError needs: a message that is a string, a description
    // that is a string, or a JSON object at all. A usable code of 121 alone is not enough.
    for (const char* body :
         {R"({"code": 121})", R"({"code": 121, "message": 5})", R"({"error": "invalid_grant"})",
          R"({"error": "invalid_grant", "error_description": null})", "[1, 2]", "<html>oops</html>", ""}) {
        // Created anew in each pass, so the count below stays 1 instead of growing with the table.
        obd::test::LogCapture log;
        auto reply = fetch(FakeHttpServer::Response::json(400, body), "oauth/token");
        const auto error = ServerErrorParser::parse(reply.get());
        ASSERT_TRUE(std::dynamic_pointer_cast<ParsingError>(error)) << body;
        EXPECT_EQ(error->message(),
                  "Failed to parse response for request " + server.url("oauth/token").toString().toStdString());
        EXPECT_EQ(log.count("Failed to parse response for request "), 1) << "the parsing error logs itself";
    }
}

TEST_F(ServerErrorParserTest, EmptyBodyWithStatus500LogsStatusAndError)
{
    // Two error lines are expected in this order: first the parser's line with status, error text
    // and numeric error, then the line the ParsingError writes about itself.
    obd::test::LogCapture log;
    auto reply = fetch(FakeHttpServer::Response::text(500, {}), "app/lifecycle");
    // A QPointer turns null when its object is deleted. Running the deferred deletions below would
    // therefore expose a parser that had deleted the reply or called deleteLater on it.
    QPointer<QNetworkReply> alive = reply.get();
    const auto error = ServerErrorParser::parse(reply.get());

    const auto errors = log.texts(vantrel::LOG_LEVEL_ERROR);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Request failed with status 500: " + reply->errorString().toStdString() + " (" +
                             std::to_string(static_cast<int>(reply->error())) + ")");
    EXPECT_EQ(reply->error(), QNetworkReply::InternalServerError);
    ASSERT_TRUE(std::dynamic_pointer_cast<ParsingError>(error));
    EXPECT_TRUE(error->message().ends_with(server.url("app/lifecycle").toString().toStdString()));

    // The reply stays the caller's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive);
}

TEST_F(ServerErrorParserTest, BodyIsConsumed)
{
    auto reply = fetch(FakeHttpServer::Response::json(403, R"({"code": 7, "message": "No"})"));
    ServerErrorParser::parse(reply.get());
    // The reply is a sequential device, so what parse has read cannot be read again. A caller that
    // wants the raw body must take it before parsing.
    EXPECT_EQ(reply->bytesAvailable(), 0);
}

TEST(ErrorTypes, MessagesOfNetworkAndRuntimeErrors)
{
    EXPECT_EQ(RuntimeError("No refresh token").message(), "No refresh token");
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    // The connection is closed without an answer, which gives a reply with an error and no HTTP
    // response to interpret.
    server.enqueue(FakeHttpServer::Response::close());
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(server.url("app/latest"))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    ASSERT_TRUE(finished.wait(8000));
    EXPECT_NE(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(NetworkError(reply.get()).message(),
              "Network error - Request to server failed :: " + reply->errorString().toStdString());
}

TEST(FakeHttpServer, RecordsRequestsWithHeadersAndBody)
{
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    EXPECT_EQ(server.url().host(), QStringLiteral("127.0.0.1"));
    // The answer is computed from the request, so the echoed text also shows that path() leaves
    // out the query.
    server.setHandler([](const FakeHttpServer::Request& request) {
        return FakeHttpServer::Response::json(200, "{\"echo\":\"" + request.path() + "\"}");
    });
    QNetworkAccessManager manager;
    QNetworkRequest request(server.url("oauth/login?x=1"));
    request.setRawHeader("User-Agent", "OBDTorvane/5.4.0");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    std::unique_ptr<QNetworkReply> reply(manager.post(request, QByteArray(R"({"email":"a@b.cd"})")));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    ASSERT_TRUE(finished.wait(8000));
    EXPECT_EQ(reply->readAll(), QByteArray(R"({"echo":"/oauth/login"})"));

    // Fatal, because first() on an empty list is not allowed.
    ASSERT_EQ(server.requestCount(), 1);
    const auto recorded = server.requests().first();
    EXPECT_EQ(recorded.method, "POST");
    // The target "/oauth/login?x=1" is split at the question mark: path keeps the leading slash,
    // and query returns "x=1" without the mark.
    EXPECT_EQ(recorded.path(), "/oauth/login");
    EXPECT_EQ(recorded.query(), "x=1");
    // Looked up in lower case here and in mixed case on the next line, so the lookup must not
    // depend on case.
    EXPECT_EQ(recorded.header("user-agent"), "OBDTorvane/5.4.0");
    EXPECT_EQ(recorded.header("Content-Type"), "application/json");
    EXPECT_EQ(recorded.body, R"({"email":"a@b.cd"})");
}

TEST(FakeHttpServer, HangingAnswerEndsInClientTimeout)
{
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    server.enqueue(FakeHttpServer::Response::hang());
    QNetworkAccessManager manager;
    // Long enough for a busy machine to deliver the request before the
    // client gives up on the answer.
    manager.setTransferTimeout(1000);
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(server.url("app/lifecycle"))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    ASSERT_TRUE(finished.wait(5000));
    // Qt reports an expired transfer timeout as a cancelled operation. The recorded request shows
    // that it was the answer that failed to come, not the connection.
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    EXPECT_EQ(server.requestCount(), 1);
}

TEST(FakeHttpServer, BoundedInRequestsAndLifetime)
{
    FakeHttpServer server;
    server.setMaxRequests(1);
    ASSERT_TRUE(server.start());
    QNetworkAccessManager manager;
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(server.url("me"))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        ASSERT_TRUE(finished.wait(5000));
        // The first GET finds nothing scripted and gets the default 404. The second exceeds the
        // limit of one and has no status at all, and an invalid QVariant converts to 0.
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), i == 0 ? 404 : 0);
    }
    EXPECT_EQ(server.requestCount(), 1);

    FakeHttpServer shortLived;
    shortLived.setLifetime(50);
    ASSERT_TRUE(shortLived.start());
    // qWaitFor keeps the event loop turning while it polls, so the server can close by itself when
    // its 50 ms are over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shortLived.isListening(); }, 2000));
}

TEST(FakeHttpServer, DelayedAnswerAndStatusCodes)
{
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    auto slow = FakeHttpServer::Response::json(503, "{}");
    slow.delayMs = 30;
    server.enqueue(slow);
    server.enqueue(FakeHttpServer::Response::json(201, "{}"));
    QNetworkAccessManager manager;
    // Each reply is awaited before the next GET, so the statuses must come in queue order, and the
    // delayed 503 must not be overtaken by the 201.
    for (int status : {503, 201}) {
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(server.url("app/latest"))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    }
}

} // namespace
} // namespace torvane
