// The update check against a fake web API on 127.0.0.1: what the server
// answers, what the dialog then shows, and what happens when the server
// fails, hangs or the user cancels.
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/tracelogger.h"
#include "fakehttpserver.h"
#include "logcapture.h"
#include "pages/about/checkupdateview.h"
#include "pages/about/checkupdateviewmodel.h"
#include "services/account/utilities.h"
#include "services/constants.h"
#include "services/replylimits.h"
#include "waituntil.h"

namespace torvane {
namespace {

using test::FakeHttpServer;
using Response = FakeHttpServer::Response;

// Used as is by the tests that wait for a limit to run out; SetUp uses ten times it, 3000 ms, so
// that the other tests do not hit the limit on a slow machine.
constexpr int kShortTimeoutMs = 300;

TEST(CheckUpdateVersionTest, ReadsThreeNumbersAsAStreamDoes)
{
    struct Case {
        const char* text;
        std::array<int, 3> numbers;
    };
    // Reading stops at the first part that is not a number, and the numbers not reached stay 0:
    // "5.x.3" gives 5, 0, 0 and "v5.4.0" gives 0, 0, 0. A dash separates as well as a dot, and
    // what follows the third number is ignored. 99999999999 does not fit an int and counts as a
    // failed read, so the two 1s after it are not read either.
    const Case cases[] = {
        {"5.4.0", {5, 4, 0}}, {"5.10.0", {5, 10, 0}},         {"6", {6, 0, 0}},
        {"5.4", {5, 4, 0}},   {"5.4.0-beta", {5, 4, 0}},      {"5.4.0.7", {5, 4, 0}},
        {"", {0, 0, 0}},      {"v5.4.0", {0, 0, 0}},          {"5.x.3", {5, 0, 0}},
        {"5-4-1", {5, 4, 1}}, {"99999999999.1.1", {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckUpdateViewModel::parseVersion(c.text), c.numbers) << c.text;
}

TEST(CheckUpdateVersionTest, ComparesNumbersNotText)
{
    struct Case {
        const char* current;
        const char* newest;
        bool update;
    };
    // Numbers are compared from left to right after parsing: 5.10.0 beats 5.4.0 because 10 is more
    // than 4, though as text "10" sorts before "4". "6" counts as 6.0.0 and "5.4.0-beta" as 5.4.0,
    // so a suffix alone is no update.
    const Case cases[] = {
        {"5.4.0", "5.4.0", false}, {"5.4.0", "5.3.9", false}, {"5.4.0", "4.99.99", false},
        {"5.4.0", "5.10.0", true}, {"5.4.0", "6", true},      {"5.4.0", "5.4.0-beta", false},
        {"5.4.0", "5.4.1", true},  {"5.4.0", "5.5", true},    {"5.10.0", "5.9.9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckUpdateViewModel::isUpdate(c.current, c.newest), c.update) << c.current << " vs " << c.newest;
}

class CheckUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.setLifetime(20000);
        server.setMaxRequests(10);
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(setApiBaseUrl(server.url().toString()));
        // At 3000 ms this runs out well inside the 10000 ms that check() waits, so a stalled
        // request ends as a Failed result and not as a missing one.
        CheckUpdateViewModel::setTransferTimeoutForTesting(kShortTimeoutMs * 10);
    }

    void TearDown() override
    {
        // These values are held outside the fixture object, so one left set would reach the next
        // test. TearDown also runs after a failed ASSERT, which is why the tests that shorten a
        // limit do not put it back themselves.
        CheckUpdateViewModel::setTransferTimeoutForTesting(0);
        setRequestDeadlineForTesting(0);
        setApiBaseUrl(QString());
        server.stop();
    }

    // Runs one check of version 5.4.0 and returns its one result (null when
    // none came in time).
    std::shared_ptr<CheckUpdateItemViewModel> check()
    {
        CheckUpdateViewModel model("5.4.0", nullptr);
        std::shared_ptr<CheckUpdateItemViewModel> result;
        int results = 0;
        QObject::connect(&model, &CheckUpdateViewModel::loaded, [&](std::shared_ptr<CheckUpdateItemViewModel> item) {
            result = std::move(item);
            ++results;
        });
        model.check();
        if (!test::waitUntil([&] { return results > 0; }, 10000))
            return nullptr;
        // The wait above ends at the first signal; the events run here give a second one the
        // chance to arrive before the count is checked.
        test::settle();
        EXPECT_EQ(results, 1);
        return result;
    }

    FakeHttpServer server;
};

TEST_F(CheckUpdateTest, TellsAnUpdateByTheDesktopVersion)
{
    struct Case {
        QByteArray body;
        int status;
        QString text;
    };
    // The text is empty when there is no update and otherwise the version as the server wrote it:
    // "6" stays "6" although it compares as 6.0.0. In the last case the higher version under
    // "mobile" and the extra key "notes" must have no effect.
    const Case cases[] = {
        {R"({"desktop":{"version":"5.4.0"}})", CheckUpdateItemViewModel::UpToDate, {}},
        {R"({"desktop":{"version":"5.3.9"}})", CheckUpdateItemViewModel::UpToDate, {}},
        {R"({"desktop":{"version":"4.99.99"}})", CheckUpdateItemViewModel::UpToDate, {}},
        {R"({"desktop":{"version":"5.4.0-beta"}})", CheckUpdateItemViewModel::UpToDate, {}},
        {R"({"desktop":{"version":"5.10.0"}})", CheckUpdateItemViewModel::UpdateAvailable, "5.10.0"},
        {R"({"mobile":{"version":"9.0.0"},"desktop":{"version":"6","notes":"x"}})",
         CheckUpdateItemViewModel::UpdateAvailable, "6"},
    };
    for (const Case& c : cases) {
        server.enqueue(Response::json(200, c.body));
        obd::test::LogCapture log;
        const auto result = check();
        ASSERT_TRUE(result) << c.body.constData();
        EXPECT_EQ(result->status, c.status) << c.body.constData();
        EXPECT_EQ(result->text, c.text) << c.body.constData();
        EXPECT_TRUE(log.texts(vantrel::LOG_LEVEL_ERROR).empty()) << c.body.constData();
    }
}

// An answer without a version is a failed check, not "no updates".
TEST_F(CheckUpdateTest, AnAnswerWithoutTheVersionIsAFailedCheck)
{
    // Each body comes with status 200, so only its content can fail the check. They break at
    // different depths: no JSON, an array at the top, no "desktop", "desktop" as a string, no
    // "version", a number as the version and an empty one.
    const QByteArray bodies[] = {
        "this is not JSON",
        R"(["desktop"])",
        R"({"mobile":{"version":"5.5.0"}})",
        R"({"desktop":"5.5.0"})",
        R"({"desktop":{"build":"5.5.0"}})",
        R"({"desktop":{"version":550}})",
        R"({"desktop":{"version":""}})",
    };
    for (const QByteArray& body : bodies) {
        server.enqueue(Response::json(200, body));
        obd::test::LogCapture log;
        const auto result = check();
        ASSERT_TRUE(result) << body.constData();
        EXPECT_EQ(result->status, CheckUpdateItemViewModel::Failed) << body.constData();
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR).size(), 1u) << body.constData();
    }
}

// An answer longer than any the service gives is abandoned unread, however
// good its start and however it comes: with a length, or chunked without one
// as fast as the program takes it, in which case little more than the cap is
// taken.
TEST_F(CheckUpdateTest, AnAnswerPastTheCapIsAFailedCheck)
{
    Response flood = Response::json(200, {});
    flood.floodBytes = 64 * kMaxAnswerBytes;
    // The first body is valid JSON with a newer version and is over the cap by the length of the
    // text around the kMaxAnswerBytes filler; parsed, it would report UpdateAvailable.
    const Response responses[] = {
        Response::json(200,
                       "{\"desktop\":{\"version\":\"9.9.9\"},\"notes\":\"" + QByteArray(kMaxAnswerBytes, 'x') + "\"}"),
        flood,
    };
    for (const Response& response : responses) {
        SCOPED_TRACE(response.floodBytes > 0 ? "flooded" : "with a length");
        server.enqueue(response);
        obd::test::LogCapture log;
        const auto result = check();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, CheckUpdateItemViewModel::Failed);
        const auto errors = log.texts(vantrel::LOG_LEVEL_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("Request failed: ", 0), 0u) << errors[0];
    }
    EXPECT_LT(server.floodBytesTaken(), test::kFloodTakenBound);
}

TEST_F(CheckUpdateTest, AServerErrorIsAFailedCheckWithOneErrorLine)
{
    server.enqueue(Response::json(500, R"({"desktop":{"version":"9.9.9"}})"));
    obd::test::LogCapture log;
    const auto result = check();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, CheckUpdateItemViewModel::Failed);
    EXPECT_FALSE(result->text.isEmpty());
    const auto errors = log.texts(vantrel::LOG_LEVEL_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Request failed: ", 0), 0u) << errors[0];
}

// A redirect is followed within the service's own origin only: one to
// another server fails the check, and that server is never asked.
TEST_F(CheckUpdateTest, ARedirectIsFollowedOnlyWithinTheSameOrigin)
{
    // A second server listens on another port, and the port is part of an origin. Its queued
    // answer would turn a followed redirect into UpdateAvailable, and requestCount() shows whether
    // it was asked at all.
    FakeHttpServer other;
    other.setLifetime(20000);
    ASSERT_TRUE(other.start());
    other.enqueue(Response::json(200, R"({"desktop":{"version":"9.9.9"}})"));
    // Answered by what is asked, not in turn: the network stack may send a
    // request again on a fresh connection, which must not take the answer
    // meant for the next one.
    Response away = Response::text(302, {});
    away.headers.append({"Location", other.url().toString().toUtf8() + "app/latest"});
    server.setHandler([away](const FakeHttpServer::Request&) { return away; });
    const auto refused = check();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, CheckUpdateItemViewModel::Failed);
    EXPECT_EQ(other.requestCount(), 0);

    Response here = Response::text(302, {});
    here.headers.append({"Location", server.url().toString().toUtf8() + "app/latest-moved"});
    const Response moved = Response::json(200, R"({"desktop":{"version":"9.9.9"}})");
    // Only the moved target gets the 200; every other path is redirected there. Answering with the
    // redirect whatever is asked would send the client round in a circle.
    server.setHandler([here, moved](const FakeHttpServer::Request& request) {
        return request.target.startsWith("/app/latest-moved") ? moved : here;
    });
    const auto followed = check();
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->status, CheckUpdateItemViewModel::UpdateAvailable);
}

TEST_F(CheckUpdateTest, AClosedPortIsAFailedCheckWithOneErrorLine)
{
    server.stop();
    obd::test::LogCapture log;
    const auto result = check();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, CheckUpdateItemViewModel::Failed);
    EXPECT_EQ(log.count("Request failed: "), 1);
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR).size(), 1u);
}

TEST_F(CheckUpdateTest, AServerThatNeverAnswersFailsAfterTheTransferTimeout)
{
    CheckUpdateViewModel::setTransferTimeoutForTesting(kShortTimeoutMs);
    server.enqueue(Response::hang());
    obd::test::LogCapture log;
    QElapsedTimer clock;
    clock.start();
    const auto result = check();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, CheckUpdateItemViewModel::Failed);
    // The lower bound shows that the failure came from waiting and not from an error at once; 50
    // ms of slack, which makes it 250 ms, allow for a timer that fires early.
    EXPECT_GE(clock.elapsed(), kShortTimeoutMs - 50);
    EXPECT_EQ(log.count("Request failed: "), 1);
}

// The transfer time-out only notices silence: a server that sends a byte
// now and then is stopped by the deadline of the whole request.
TEST_F(CheckUpdateTest, ADrippingAnswerFailsAtTheDeadline)
{
    // Only the deadline is shortened. The transfer time-out stays at 3000 ms, and with a byte each
    // 20 ms it has no silence to notice, so a failure within the limit below can come only from
    // the deadline.
    setRequestDeadlineForTesting(kShortTimeoutMs);
    Response drip =
        Response::json(200, "{\"desktop\":{\"version\":\"9.9.9\"},\"notes\":\"" + QByteArray(400, 'x') + "\"}");
    drip.dripMs = 20;
    server.enqueue(drip);
    obd::test::LogCapture log;
    QElapsedTimer clock;
    clock.start();
    const auto result = check();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, CheckUpdateItemViewModel::Failed);
    // Well before the last byte (8 s away) would have come.
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(log.count("Request failed: "), 1);
}

TEST_F(CheckUpdateTest, SendsAGetWithTheUserAgentAndNoCredentials)
{
    server.enqueue(Response::json(200, R"({"desktop":{"version":"5.4.0"}})"));
    ASSERT_TRUE(check());
    ASSERT_EQ(server.requestCount(), 1);
    const FakeHttpServer::Request request = server.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path(), "/app/latest");
    EXPECT_EQ(request.header("User-Agent"), userAgent().toUtf8());
    EXPECT_TRUE(request.header("User-Agent").startsWith("OBDTorvane/5.4.0 (Qt "));
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_FALSE(request.hasHeader("Cookie"));
    EXPECT_TRUE(request.body.isEmpty());
}

TEST_F(CheckUpdateTest, DestroyingTheViewModelAbortsTheRequest)
{
    server.enqueue(Response::hang());
    auto model = std::make_unique<CheckUpdateViewModel>("5.4.0", nullptr);
    int results = 0;
    QObject::connect(model.get(), &CheckUpdateViewModel::loaded, [&] { ++results; });
    model->check();
    // Without this wait the view model could be gone before the request had left, and the server
    // would have no connection to see closed.
    ASSERT_TRUE(server.waitForRequests(1));
    model.reset();
    EXPECT_TRUE(test::waitUntil([&] { return server.closedByClientCount() == 1; }));
    test::settle();
    EXPECT_EQ(results, 0);
}

// The dialog's widgets, found by what they show.
struct DialogParts {
    explicit DialogParts(QWidget* dialog)
    {
        // The second button changes its text from "Cancel" to "Close", so it is found as the one
        // that is not the download button. The pointers are taken once and stay usable after the
        // change; a part that is not found stays null.
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == QLatin1String("Go to downloads"))
                download = button;
            else
                cancel = button;
        }
        progress = dialog->findChild<QProgressBar*>();
    }

    // The visible label whose text (as the header shows it, in any case) is the text.
    static QLabel* label(QWidget* dialog, const QString& text)
    {
        // Hidden labels are skipped, so the dialog must be shown first. Null means that no such
        // label is visible yet, which lets waitUntil poll this function until a result appears.
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text().compare(text, Qt::CaseInsensitive) == 0)
                return label;
        }
        return nullptr;
    }

    QPushButton* cancel = nullptr;
    QPushButton* download = nullptr;
    QProgressBar* progress = nullptr;
};

TEST_F(CheckUpdateTest, ShowsEachResult)
{
    struct Case {
        Response response;
        const char* title;
        QString text;
        bool download;
    };
    // A failed check offers the download button as an update does, since its text sends the user
    // to check by hand. In the "%2" case, filling the two placeholders one after the other would
    // put 5.4.0 where the server wrote %2.
    const Case cases[] = {
        {Response::json(200, R"({"desktop":{"version":"5.4.0"}})"), "No updates available",
         "You already have the latest version installed.", false},
        {Response::json(200, R"({"desktop":{"version":"5.10.0"}})"), "Update available",
         "The latest version is 5.10.0. You are running version 5.4.0.", true},
        // The server's text stays text: no markup, no second placeholder filled in.
        {Response::json(200, R"({"desktop":{"version":"6<b>%2</b>"}})"), "Update available",
         "The latest version is 6<b>%2</b>. You are running version 5.4.0.", true},
        {Response::json(503, {}), "Check failed", "The check failed. Please check updates manually.", true},
        // An answer of several lines: the dialog grows to show them all.
        {Response::json(200, R"({"desktop":{"version":"7.0.0 for every desktop, with the new trouble-code data"}})"),
         "Update available",
         "The latest version is 7.0.0 for every desktop, with the new trouble-code data. You are running version "
         "5.4.0.",
         true},
    };
    for (const Case& c : cases) {
        // Queued before the dialog exists, because the dialog starts the check by itself; the test
        // never calls check().
        server.enqueue(c.response);
        CheckUpdateView view(nullptr, nullptr);
        // As under the program's style sheet, which re-lays out the button box.
        view.setStyleSheet(QStringLiteral("QPushButton { min-height: 26px; }"));
        DialogParts parts(&view);
        ASSERT_TRUE(parts.cancel && parts.download && parts.progress);
        view.show();
        EXPECT_TRUE(DialogParts::label(&view, "Checking for updates..."));
        EXPECT_EQ(parts.cancel->text(), "Cancel");
        ASSERT_TRUE(test::waitUntil([&] { return DialogParts::label(&view, c.text) != nullptr; }, 10000)) << c.title;
        QLabel* text = DialogParts::label(&view, c.text);
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
        // Showing the longer text changes the layout, which may need more events before the label
        // has its final size. heightForWidth() then gives the height the wrapped text needs at
        // that width; a smaller label would cut off its last lines.
        test::settle();
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << c.title;
        EXPECT_TRUE(DialogParts::label(&view, c.title)) << c.title;
        EXPECT_FALSE(parts.progress->isVisible());
        EXPECT_EQ(parts.cancel->text(), "Close");
        EXPECT_EQ(parts.download->isVisible(), c.download) << c.title;
    }
}

// Takes the URLs the program hands to the desktop's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler, through the meta-object, so
    // it must stay a slot taking a QUrl, and the class needs Q_OBJECT and the .moc include at the
    // end of the file.
    void open(const QUrl& url) { urls.append(url); }
};

TEST_F(CheckUpdateTest, GoToDownloadsOpensTheDownloadPageAndCloses)
{
    server.enqueue(Response::json(200, R"({"desktop":{"version":"5.5.0"}})"));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    CheckUpdateView view(nullptr, nullptr);
    // -1 stands for no finished signal yet; closing reports 0, which is QDialog::Rejected.
    int finished = -1;
    QObject::connect(&view, &QDialog::finished, [&](int result) { finished = result; });
    view.show();
    DialogParts parts(&view);
    ASSERT_TRUE(test::waitUntil([&] { return parts.download->isVisible(); }, 10000));
    parts.download->click();
    // The handler is registered for the whole program and points at a local object, so it is
    // removed as soon as the click has used it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(webDownloadUrl()));
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(view.isVisible());
}

TEST_F(CheckUpdateTest, CancelWhileCheckingDropsTheRequestAndShowsNoResult)
{
    server.enqueue(Response::hang());
    CheckUpdateView view(nullptr, nullptr);
    int finished = -1;
    QObject::connect(&view, &QDialog::finished, [&](int result) { finished = result; });
    view.show();
    ASSERT_TRUE(server.waitForRequests(1));
    DialogParts parts(&view);
    parts.cancel->click();
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(view.isVisible());
    // The dialog is still there; its request is not.
    EXPECT_TRUE(test::waitUntil([&] { return server.closedByClientCount() == 1; }));
    test::settle();
    // isVisible() is false for the children of a closed dialog, so isVisibleTo(&view) asks what
    // would show if the dialog were open. Still being in the checking state means that the abort
    // was not turned into a "Check failed" result.
    EXPECT_EQ(parts.cancel->text(), "Cancel");
    EXPECT_FALSE(parts.download->isVisibleTo(&view));
    EXPECT_TRUE(parts.progress->isVisibleTo(&view));
}

} // namespace
} // namespace torvane

#include "checkupdate_test.moc"
