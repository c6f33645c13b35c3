// The start-up life-cycle check against the fake web service on 127.0.0.1:
// every answer, every failure and a view model that goes before its answer.
// It lives beside the application object's tests: the sign-in it starts uses
// the process's one local store, which the local store's own tests replace
// under it.
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/appviewmodel.h"
#include "fakehttpserver.h"
#include "logcapture.h"
#include "services/account/utilities.h"
#include "services/constants.h"
#include "services/settings/localsettings.h"

using namespace torvane;
using torvane::test::FakeHttpServer;

namespace {

class AppViewModelTest : public ::testing::Test {
protected:
    // This suite's main makes no application object: the tests of the
    // application object make their own.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "appviewmodel_test";
        static char* argv[] = {name, nullptr};
        s_app = new QCoreApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete s_app;
        s_app = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        ASSERT_TRUE(setApiBaseUrl(m_server.url().toString()));
        LocalSettings::instance()->setRefreshToken(QString());
    }
    void TearDown() override
    {
        LocalSettings::instance()->setRefreshToken(QString());
        setApiBaseUrl(QString());
    }

    // Runs one check; returns the states emitted within a short grace period
    // after the first.
    std::vector<AppLoadingState> run()
    {
        auto viewModel = std::make_shared<AppViewModel>();
        QSignalSpy spy(viewModel.get(), &AppViewModel::loadingStateChanged);
        viewModel->fetchState();
        if (spy.wait(5000))
            QTest::qWait(50); // a second emission would come now
        std::vector<AppLoadingState> states;
        for (const auto& arguments : spy)
            states.push_back(arguments.at(0).value<AppLoadingState>());
        return states;
    }

    static QCoreApplication* s_app;
    FakeHttpServer m_server;
};

QCoreApplication* AppViewModelTest::s_app = nullptr;

QByteArray viewModelLifeCycleBody(const char* lifeCycle)
{
    return QByteArray(R"({"life_cycle":")") + lifeCycle + R"(","latest_version":"9.9.9"})";
}

TEST_F(AppViewModelTest, SendsTheLifeCycleQueryOfThisVersionAndPlatform)
{
    m_server.enqueue(FakeHttpServer::Response::json(200, viewModelLifeCycleBody("deprecated")));
    run();
    ASSERT_EQ(m_server.requestCount(), 1);
    const auto request = m_server.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path(), "/app/lifecycle");
    EXPECT_EQ(QString::fromUtf8(request.query()),
              QStringLiteral("os_name=%1&os_version=%2&app_platform=qt&app_version=5.4.0").arg(osName(), osVersion()));
    EXPECT_EQ(QString::fromUtf8(request.header("User-Agent")), userAgent());
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
}

// The web service's redirect to another server is not followed: that server
// is never asked, and the query ends as a failed one does.
TEST_F(AppViewModelTest, ARedirectToAnotherServerIsNotFollowed)
{
    FakeHttpServer other;
    ASSERT_TRUE(other.start());
    other.enqueue(FakeHttpServer::Response::json(200, viewModelLifeCycleBody("force-update")));
    FakeHttpServer::Response away = FakeHttpServer::Response::text(302, {});
    away.headers.append({"Location", other.url().toString().toUtf8() + "app/lifecycle"});
    m_server.enqueue(away);
    const std::vector<AppLoadingState> states = run();
    EXPECT_EQ(other.requestCount(), 0);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_NE(states[0], AppLoadingState::ForceUpdate);
}

TEST_F(AppViewModelTest, RecognisedLifeCyclesAreReportedAtOnceWithoutSignIn)
{
    const struct {
        const char* text;
        AppLoadingState state;
    } cases[] = {
        {"deprecated", AppLoadingState::Deprecated},
        {"force-update", AppLoadingState::ForceUpdate},
        {"update-available", AppLoadingState::UpdateAvailable},
    };
    for (const auto& c : cases) {
        obd::test::LogCapture log;
        LocalSettings::instance()->setRefreshToken(QStringLiteral("stored-token"));
        m_server.enqueue(FakeHttpServer::Response::json(200, viewModelLifeCycleBody(c.text)));
        EXPECT_EQ(run(), std::vector<AppLoadingState>{c.state}) << c.text;
        EXPECT_TRUE(log.texts(vantrel::LOG_LEVEL_ERROR).empty()) << c.text;
    }
    EXPECT_EQ(m_server.requestCount(), 3);
}

TEST_F(AppViewModelTest, UpToDateRenewsTheSignInAndEndsUpToDateWhenThatFails)
{
    for (const QString& token : {QString(), QStringLiteral("stored-token")}) {
        obd::test::LogCapture log;
        LocalSettings::instance()->setRefreshToken(token);
        const int before = m_server.requestCount();
        m_server.enqueue(FakeHttpServer::Response::json(200, viewModelLifeCycleBody("up-to-date")));
        EXPECT_EQ(run(), std::vector<AppLoadingState>{AppLoadingState::UpToDate});
        // Less the user file's line: nobody is signed in.
        auto errors = log.texts(vantrel::LOG_LEVEL_ERROR);
        std::erase(errors, std::string("Failed to load user from file"));
        if (token.isEmpty()) {
            // The life-cycle request only: no second request for the sign-in.
            EXPECT_EQ(errors, std::vector<std::string>{"Failed to complete fetch state: No refresh token"});
            EXPECT_EQ(m_server.requestCount(), before + 1);
        } else {
            // The renewal goes to the token endpoint, which this server
            // doesn't have (404): the sign-in fails, the program goes on.
            ASSERT_EQ(m_server.requestCount(), before + 2);
            const auto renewal = m_server.requests().last();
            EXPECT_EQ(renewal.target, "/oauth/token");
            EXPECT_TRUE(renewal.body.contains("grant_type=refresh_token&refresh_token=stored-token"));
            ASSERT_EQ(errors.size(), 2u);
            EXPECT_EQ(errors[0].rfind("Failed to update tokens: Network error", 0), 0u) << errors[0];
            EXPECT_EQ(errors[1].rfind("Failed to complete fetch state: Network error", 0), 0u) << errors[1];
        }
    }
}

TEST_F(AppViewModelTest, UnrecognisedLifeCyclesEndUpToDateWithTwoPairsOfLines)
{
    const struct {
        QByteArray body;
        const char* received;
    } cases[] = {
        {viewModelLifeCycleBody("UP-TO-DATE"), "UP-TO-DATE"},
        {viewModelLifeCycleBody(""), ""},
        {R"({"latest_version":"5.4.0"})", ""},
        // A success answer is read leniently: a body that is no JSON gives an empty life cycle.
        {"<html>portal</html>", ""},
    };
    for (const auto& c : cases) {
        obd::test::LogCapture log;
        m_server.enqueue(FakeHttpServer::Response::json(200, c.body));
        EXPECT_EQ(run(), std::vector<AppLoadingState>{AppLoadingState::UpToDate}) << c.body.constData();
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR),
                  (std::vector<std::string>{std::string("Got invalid app lifecycle: ") + c.received,
                                            "Failed to complete fetch state: Invalid lifecycle"}))
            << c.body.constData();
    }
}

TEST_F(AppViewModelTest, FailedRequestsEndUpToDate)
{
    const struct {
        const char* name;
        FakeHttpServer::Response response;
    } cases[] = {
        {"service error", FakeHttpServer::Response::json(500, R"({"code": 3, "message": "Maintenance"})")},
        {"closed", FakeHttpServer::Response::close()},
    };
    for (const auto& c : cases) {
        obd::test::LogCapture log;
        m_server.enqueue(c.response);
        EXPECT_EQ(run(), std::vector<AppLoadingState>{AppLoadingState::UpToDate}) << c.name;
        EXPECT_EQ(log.count("Failed to get app lifecycle: "), 1) << c.name;
        EXPECT_EQ(log.count("Failed to complete fetch state: "), 1) << c.name;
        EXPECT_EQ(log.count("Got invalid app lifecycle"), 0) << c.name;
    }
}

TEST_F(AppViewModelTest, ViewModelGoneBeforeTheAnswerEmitsNothing)
{
    auto answer = FakeHttpServer::Response::json(200, viewModelLifeCycleBody("force-update"));
    answer.delayMs = 200;
    m_server.enqueue(answer);
    int emissions = 0;
    QObject receiver;
    auto viewModel = std::make_shared<AppViewModel>();
    QObject::connect(viewModel.get(), &AppViewModel::loadingStateChanged, &receiver, [&] { ++emissions; });
    viewModel->fetchState();
    ASSERT_TRUE(m_server.waitForRequests(1));
    viewModel.reset();
    QTest::qWait(400);
    EXPECT_EQ(emissions, 0);
}

} // namespace
