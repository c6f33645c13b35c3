// The web login dialog and the login selection dialog, offscreen; opened
// URLs are captured instead of a browser, and the web API is the fake one.
#include "accountserverfixture.h"
#include "fakeapiserver.h"
#include "messageboxcloser.h"
#include "pages/account/loginselectionview.h"
#include "pages/account/webloginview.h"
#include "services/account/ratelimiter.h"
#include "services/account/router.h"
#include "services/account/userdao.h"
#include "services/account/utilities.h"
#include "services/constants.h"
#include "services/settings/localsettings.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/dialogopener.h"
#include "waituntil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <vector>

namespace torvane {
namespace {

using test::FakeApiServer;
using test::MessageBoxCloser;
using test::waitUntil;

// Plays the browser's part against the sign-in dialogs: a URL handler records the authorization
// URL, the tests read the listener's port and the state from its "state" parameter, and a loopback
// socket sends the provider's answer back. From there a result runs through the dialog to the fake
// web API and, on success, to the stored user. The handler belongs to the whole process, so a
// Browser has to exist before a dialog starts. The fixture's view pointer lets the tests notice a
// dialog that deletes itself.
class Browser : public QObject {
    Q_OBJECT
public:
    // With false nothing is registered for https, so opening a URL falls through to whatever the
    // desktop offers. The destructor unsets the scheme in both cases.
    explicit Browser(bool install = true)
    {
        if (install)
            QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~Browser() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> urls;

public slots:
    // Invoked by name through the meta-object system: it has to stay a slot that takes a QUrl, or
    // opened URLs would not arrive here.
    void open(const QUrl& url) { urls.append(url); }
};

class WebLoginDialogTest : public test::AccountServerTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns from that function alone; the macro makes this
        // one stop as well.
        ASSERT_NO_FATAL_FAILURE(AccountServerTest::SetUp());
        // The limiter is reached through a free function and not owned by the fixture, so what an
        // earlier test in the same process used up could otherwise carry over.
        userDataRateLimiter().reset(kRateLimiterAll);
    }
    void TearDown() override
    {
        // Goes first because the openers installed by the tests capture locals or the fixture
        // itself, which must not be called once the test is over.
        setDialogOpener({});
        delete view;
        // Runs pending deleteLater() calls now, without an event loop, so that dialogs are gone
        // before the base class tears down what they talk to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AccountServerTest::TearDown();
    }

    // Leaves the dialog in view, which the tests use from then on. ProviderOutcomes counts the
    // captured URLs right after this returns, so start() has to open the URL synchronously.
    WebLoginView* open(int provider)
    {
        view = new WebLoginView(nullptr, nullptr);
        view->show();
        view->start(provider);
        return view.data();
    }
    // Sends the browser's return to the listener.
    static void returnToListener(quint16 port, const QByteArray& query)
    {
        // Neither wait is checked: a connection that failed shows up in the caller's own
        // expectations. The answer is not read either; the function returns when the listener
        // disconnects, or after 3 s.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 3000);
        socket.write("GET /?" + query + " HTTP/1.1\r\n");
        waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 3000);
    }
    static QString bareState(const QUrl& url)
    {
        // Cuts at the first dash because the bare part may hold dashes too: "50123-ab-cd" gives
        // "ab-cd". Without a dash, indexOf() is -1 and the whole string comes back.
        const QString state = QUrlQuery(url).queryItemValue("state");
        return state.mid(state.indexOf('-') + 1);
    }
    static quint16 portOf(const QUrl& url)
    {
        // Takes the part before the first dash, 50123 from "50123-ab-cd". Text that is no number
        // gives 0.
        return static_cast<quint16>(QUrlQuery(url).queryItemValue("state").section('-', 0, 0).toUInt());
    }

    // Turns null when the dialog is deleted, by the test or by its own deleteLater(), so the
    // delete in TearDown() cannot hit it twice.
    QPointer<WebLoginView> view;
};

TEST_F(WebLoginDialogTest, AnUnknownProviderStaysIdle)
{
    Browser browser;
    open(2);
    // Gives queued work a chance to run, so that the missing URL below means nothing was opened
    // rather than not yet.
    test::settle();
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle(), QCoreApplication::applicationName());
    EXPECT_TRUE(browser.urls.isEmpty());
}

TEST_F(WebLoginDialogTest, NoBrowserSaysSoAndCloses)
{
    Browser none(false);
    // No handler and no desktop opener here: opening fails.
    MessageBoxCloser boxes;
    // The closer has to be in place before this call, since a box raised from within start() could
    // hold up the test until it is dismissed.
    open(WebLoginView::kGoogle);
    ASSERT_TRUE(waitUntil([&] { return !view->isVisible(); }));
    if (boxes.count() == 0)
        GTEST_SKIP() << "this desktop opened the URL";
    EXPECT_EQ(boxes.last().text, torvane::tr(TXT_Error_login_failed));
    // What went wrong, and what the user can do about it.
    EXPECT_EQ(boxes.last().informativeText, torvane::tr(TXT_Url_no_web_browser));
    // Titled, and wide enough for a title bar to show the whole title.
    EXPECT_EQ(boxes.last().title, QCoreApplication::applicationName());
    EXPECT_GE(boxes.last().width, boxes.last().titleWidth + 160);
}

TEST_F(WebLoginDialogTest, ProviderOutcomes)
{
    struct Case {
        const char* name;
        int provider;
        QByteArray query; // after "state=<bare state>&"
        // Whether the user is told. A cancel made at Apple is the user's own choice and closes the
        // dialog quietly, while an error from Google gets a box.
        bool box;
    };
    const Case cases[] = {
        {"Google error", WebLoginView::kGoogle, "error=access_denied", true},
        {"Apple cancel", WebLoginView::kApple, "error=user_cancelled_authorize", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that urls[0] and the box count belong to this case alone.
        Browser browser;
        MessageBoxCloser boxes;
        open(c.provider);
        ASSERT_EQ(browser.urls.size(), 1);
        test::settle();
        returnToListener(portOf(browser.urls[0]), "state=" + bareState(browser.urls[0]).toLatin1() + "&" + c.query);
        ASSERT_TRUE(waitUntil([&] { return !view->isVisible(); }));
        EXPECT_EQ(boxes.count(), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_EQ(boxes.last().text, torvane::tr(TXT_Error_login_failed));
            EXPECT_EQ(boxes.last().informativeText, torvane::tr(TXT_Error_unknown));
        }
        // The dialog has no parent, and the next open() overwrites the pointer, so it would leak
        // without this.
        delete view;
    }
}

TEST_F(WebLoginDialogTest, CancelStopsTheListenerAndALateResultDoesNothing)
{
    Browser browser;
    open(WebLoginView::kGoogle);
    test::settle();
    const quint16 port = portOf(browser.urls[0]);
    // Without a name findChild() returns the first push button it meets, so this relies on the
    // cancel button being that one.
    QTest::mouseClick(view->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_FALSE(view->isVisible());
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    // False on a refusal as well as after 300 ms; a listener still open on the loopback address
    // would have accepted by then.
    EXPECT_FALSE(late.waitForConnected(300));
}

TEST_F(WebLoginDialogTest, ASignInResultAfterCloseDoesNothing)
{
    Browser browser;
    // The delay keeps the sign-in request in flight long enough for the dialog to be closed
    // between the request and its answer.
    auto slow = test::FakeHttpServer::Response::json(200, "{}");
    slow.delayMs = 150;
    api.setOverride("POST", "oauth/login", slow);
    MessageBoxCloser boxes;
    open(WebLoginView::kApple);
    test::settle();
    returnToListener(portOf(browser.urls[0]), "state=" + bareState(browser.urls[0]).toLatin1() + "&id_token=T");
    // Closing before the request has gone out would test a plain cancel instead.
    ASSERT_TRUE(api.waitForRequests(1));
    view->dismiss();
    delete view;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Twice the 150 ms delay, so the answer comes in while the dialog is already gone.
    QTest::qWait(300);
    EXPECT_EQ(boxes.count(), 0);
    // A handled login answer is followed by this request, as the end-to-end test shows; none means
    // the chain ended with the dialog.
    EXPECT_EQ(api.count("POST", "oauth/token"), 0);
}

// Two results reach one dialog: a request with a wrong state (any local
// program can send one) fails the sign-in, and the browser's own, answered
// while the failure box is up, signs the user in. The dialog, deleted once
// finished as the main window has it, closes with its box.
TEST_F(WebLoginDialogTest, ASignInThatSucceedsWhileTheFailureBoxIsUpClosesTheDialog)
{
    Browser browser;
    open(WebLoginView::kGoogle);
    QObject::connect(view.data(), &QDialog::finished, view.data(), &QObject::deleteLater);
    test::settle();
    const quint16 port = portOf(browser.urls[0]);
    // Both are taken before the first answer closes the port.
    QTcpSocket forged;
    QTcpSocket real;
    forged.connectToHost(QHostAddress::LocalHost, port);
    real.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(waitUntil([&] {
        return forged.state() == QAbstractSocket::ConnectedState && real.state() == QAbstractSocket::ConnectedState;
    }));
    // The browser's request goes once the failure box is up.
    bool boxSeen = false;
    // A timer fires in whichever event loop is running, also a nested one of the message box, so
    // the test can act while the box is up.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The active modal widget may be another dialog or null, and the cast lets neither pass.
        // The flag keeps the repeating timer from writing the request twice.
        if (boxSeen || !qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            return;
        boxSeen = true;
        real.write("GET /?state=" + bareState(browser.urls[0]).toLatin1() + "&id_token=T HTTP/1.1\r\n");
    });
    watch.start(5);
    forged.write("GET /?state=forged&id_token=T HTTP/1.1\r\n");

    // No box closer is used here: the box has to go because the sign-in succeeded. The dialog's
    // deletion marks the end.
    ASSERT_TRUE(waitUntil([&] { return view.isNull(); }, 8000));
    EXPECT_TRUE(boxSeen);
    EXPECT_TRUE(UserDao::instance()->load());
    test::settle();
    // A box that outlived its dialog would still be the active modal widget.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

class SelectionTest : public WebLoginDialogTest {
protected:
    // Compares translated labels and also finds hidden buttons. Null means no button carries the
    // text, which the Skip check below relies on.
    QPushButton* buttonWith(QWidget* dialog, int textId) const
    {
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == torvane::tr(textId))
                return button;
        return nullptr;
    }
};

TEST_F(SelectionTest, EachChoiceClosesFirstAndOpensOneDialog)
{
    struct Case {
        int button;
        // The dialog type the opener should be asked for, or -1 when none should open. Google and
        // Apple share one type, so the type does not tell the provider.
        int type;
    };
    for (const Case& c : {Case{TXT_Action_log_in, dialogtypes::kLogin}, Case{TXT_Action_sign_up, dialogtypes::kSignup},
                          Case{TXT_Continue_with_Google, dialogtypes::kWebLogin},
                          Case{TXT_Continue_with_Apple, dialogtypes::kWebLogin}, Case{TXT_Skip, -1}}) {
        SCOPED_TRACE(c.button);
        QPointer<LoginSelectionView> selection = new LoginSelectionView(nullptr);
        selection->show();
        test::settle();
        std::vector<int> opened;
        bool closedFirst = false;
        // Captures this pass's locals by reference, so the next pass has to install its own before
        // it clicks.
        setDialogOpener([&](int type) -> QDialog* {
            opened.push_back(type);
            // Read at the moment of opening, since after the click the order of closing and
            // opening could no longer be told.
            closedFirst = !selection->isVisible();
            return nullptr;
        });
        QTest::mouseClick(buttonWith(selection, c.button), Qt::LeftButton);
        EXPECT_FALSE(selection->isVisible());
        // Comparing the whole list also catches a dialog that is opened twice.
        EXPECT_EQ(opened, c.type < 0 ? std::vector<int>{} : std::vector<int>{c.type});
        if (c.type >= 0) {
            EXPECT_TRUE(closedFirst);
        }
        delete selection;
    }

    QPointer<LoginSelectionView> selection = new LoginSelectionView(nullptr);
    selection->showCancelButton();
    EXPECT_TRUE(buttonWith(selection, TXT_Cancel));
    EXPECT_FALSE(buttonWith(selection, TXT_Skip));
    EXPECT_TRUE(buttonWith(selection, TXT_Action_log_in)->isDefault());
    selection->show();
    test::settle();
    QTest::keyClick(selection, Qt::Key_Escape);
    EXPECT_FALSE(selection->isVisible());
    delete selection;
}

TEST_F(SelectionTest, GoogleSignInEndToEnd)
{
    Browser browser;
    QPointer<LoginSelectionView> selection = new LoginSelectionView(nullptr);
    selection->show();
    test::settle();
    setDialogOpener([this](int type) -> QDialog* {
        if (type != dialogtypes::kWebLogin)
            return nullptr;
        // Shown but not started: the selection dialog starts it with the chosen provider, which
        // the captured URL below confirms.
        view = new WebLoginView(nullptr, nullptr);
        view->show();
        return view.data();
    });
    QTest::mouseClick(buttonWith(selection, TXT_Continue_with_Google), Qt::LeftButton);
    ASSERT_TRUE(view);
    ASSERT_EQ(browser.urls.size(), 1);
    const QUrl url = browser.urls[0];
    EXPECT_EQ(url.host(), "accounts.google.com");
    test::settle();

    // The provider posts to the web API, which sends the browser on to the listener.
    QNetworkAccessManager manager;
    // Follows the web API's redirect as a browser would, so the reply checked below is the
    // listener's page and not the redirect itself.
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest post(api.http().url("api/google/redirect"));
    post.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    // The full state is posted, port included, as that is what tells the web API which local port
    // to send the browser to. The listener itself expects the bare state.
    const QByteArray form =
        "state=" + QUrl::toPercentEncoding(QUrlQuery(url).queryItemValue("state")) + "&id_token=google-id-token";
    std::unique_ptr<QNetworkReply> reply(manager.post(post, form));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }, 8000));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_TRUE(reply->readAll().contains("You can now close this browser window or tab."));

    ASSERT_TRUE(waitUntil([&] { return !view->isVisible(); }, 8000));
    std::vector<QByteArray> order;
    // The order counts: the provider's post, the login, the token, and the user data last.
    for (const auto& request : api.requests())
        order.push_back(request.method + ' ' + request.path());
    EXPECT_EQ(order, (std::vector<QByteArray>{"POST /api/google/redirect", "POST /oauth/login", "POST /oauth/token",
                                              "GET /me"}));
    // value(0) gives an empty request if none was recorded, so the checks fail instead of reading
    // past the end.
    const QJsonObject login = QJsonDocument::fromJson(api.requests("POST", "oauth/login").value(0).body).object();
    EXPECT_EQ(login.value("google_id_token").toString(), "google-id-token");
    // It has to be the nonce of the authorization URL, because an ID token is bound to the nonce
    // its sign-in was started with.
    EXPECT_EQ(login.value("nonce").toString(), QUrlQuery(url).queryItemValue("nonce"));
    EXPECT_TRUE(UserDao::instance()->load());
    delete selection;
}

} // namespace
} // namespace torvane

#include "webloginview_test.moc"
