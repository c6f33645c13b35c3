// The login, sign-up and password reset dialogs, offscreen, through the real
// authentication controller against the fake web API.
#include "accountserverfixture.h"
#include "fakeapiserver.h"
#include "logcapture.h"
#include "messageboxcloser.h"
#include "pages/account/loginview.h"
#include "pages/account/resetpasswordview.h"
#include "pages/account/signupview.h"
#include "qstringprinter.h"
#include "services/account/ratelimiter.h"
#include "services/account/router.h"
#include "services/account/userdao.h"
#include "services/account/utilities.h"
#include "services/constants.h"
#include "services/settings/localsettings.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/dialogopener.h"
#include "ui/widgets/textbutton.h"
#include "waituntil.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace torvane {
namespace {

using test::FakeApiServer;
using test::FakeHttpServer;
using test::MessageBoxCloser;
using test::waitUntil;

// The account dialogs' common set-up: a fake web API, nobody signed in, the
// dialogs opened by type recorded (each opened dialog made as the program
// makes it, not shown).
class AccountDialogTest : public test::AccountServerTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp only leaves that function; the macro makes this one
        // stop as well, instead of going on without a server.
        ASSERT_NO_FATAL_FAILURE(AccountServerTest::SetUp());
        userDataRateLimiter().reset(kRateLimiterAll);
        // Takes the place of the program's opener: it notes the type and returns null, so no
        // second dialog is made. The two lists grow together, and an entry of openedAfterClose is
        // true only when the current dialog still exists and is already hidden.
        setDialogOpener([this](int type) -> QDialog* {
            opened.push_back(type);
            // Whether the dialog it came from was already closed.
            openedAfterClose.push_back(current && !current->isVisible());
            return nullptr;
        });
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it is taken out before the fixture goes.
        setDialogOpener({});
        delete current;
        // Objects handed to deleteLater() go only when their event is handled; sending it here
        // destroys them before the base class takes down its part.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AccountServerTest::TearDown();
    }

    // The null parent is added as the last argument, so a test passes only those before it:
    // open<LoginView>(nullptr) calls LoginView(nullptr, nullptr), and open<ResetPasswordView>()
    // calls ResetPasswordView(nullptr). With no parent the dialog belongs to the fixture. current
    // holds just one, so a loop deletes it before it opens the next.
    template <typename View, typename... Args>
    View* open(Args... args)
    {
        auto* view = new View(args..., nullptr);
        current = view;
        view->show();
        test::settle();
        return view;
    }
    // Fields count in the order findChildren() gives them: 0 is the e-mail, 1 the password.
    // value() gives null for an index past the end.
    QLineEdit* edit(int index) const { return current->findChildren<QLineEdit*>().value(index); }
    // The error labels, in order: "Error" class.
    std::vector<QLabel*> errors() const
    {
        // The result runs parallel to edit(): 0 is the label for the e-mail, 1 for the password.
        // Labels without an error are included too, with empty text, so the index does not shift.
        std::vector<QLabel*> labels;
        for (QLabel* label : current->findChildren<QLabel*>())
            if (label->property("class").toString() == "Error")
                labels.push_back(label);
        return labels;
    }
    QPushButton* button(const QString& text) const
    {
        for (QPushButton* button : current->findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }
    static QString text(int id) { return torvane::tr(id); }
    static QString validEmailError() { return text(TXT_Enter_valid_email); }

    QPointer<QDialog> current;
    std::vector<int> opened;
    std::vector<bool> openedAfterClose;
};

class LoginDialogTest : public AccountDialogTest {
protected:
    QPushButton* loginButton() const { return button(text(TXT_Action_log_in)); }
};

TEST_F(LoginDialogTest, InputIsCheckedBeforeAnythingIsSent)
{
    struct Case {
        const char* name;
        QString email;
        QString password;
        QString emailError;
        QString passwordError;
        bool sent;
    };
    // The last rows mark the limits of the check: a password of one character is enough to log in,
    // and blanks around both values do not count, so "   " is refused as empty while " pw "
    // passes.
    const Case cases[] = {
        {"invalid e-mail", "ann@example", "pw", validEmailError(), "", false},
        {"empty password", "ann@example.org", "", "", text(TXT_Enter_password), false},
        {"blank password", "ann@example.org", "   ", "", text(TXT_Enter_password), false},
        {"one character", "ann@example.org", "x", "", "", true},
        {"trimmed", " ann@example.org ", " pw ", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open<LoginView>(nullptr);
        errors()[1]->setText("earlier");
        edit(0)->setText(c.email);
        edit(1)->setText(c.password);
        // A marker that shows whether the click touched this label. It is set again after the
        // fields are filled because a change to a field may clear its error.
        errors()[1]->setText("earlier");
        // The fake server counts over the whole test, so the number so far serves both as the
        // index of this pass's request and as the expected count when nothing is sent.
        const int before = api.count("POST", "oauth/login");
        api.overrideOnce("POST", "oauth/login", FakeHttpServer::Response::json(401, R"({"code": 3, "message": "x"})"));
        MessageBoxCloser answer;
        QTest::mouseClick(loginButton(), Qt::LeftButton);
        EXPECT_EQ(errors()[0]->text(), c.emailError);
        // Checks run in order and stop at the first failure: for "ann@example" the e-mail label
        // gets its error and the password label keeps the marker. With a valid address the marker
        // gives way to the password error or to empty text.
        if (c.emailError.isEmpty()) {
            EXPECT_EQ(errors()[1]->text(), c.passwordError);
        } else {
            EXPECT_EQ(errors()[1]->text(), "earlier") << "the password is not checked";
        }
        if (c.sent) {
            ASSERT_TRUE(waitUntil([&] { return answer.count() > 0; }));
            const QJsonObject body =
                QJsonDocument::fromJson(api.requests("POST", "oauth/login").value(before).body).object();
            EXPECT_EQ(body.value("email").toString(), c.email.trimmed());
            EXPECT_EQ(body.value("password").toString(), c.password.trimmed());
        } else {
            // A request sent by mistake gets time to arrive before the count is compared. The
            // override was not used up and would otherwise wait for the next pass.
            test::settle();
            EXPECT_EQ(api.count("POST", "oauth/login"), before);
            api.clearOverrides();
        }
        delete current;
    }
}

TEST_F(LoginDialogTest, PrefillShowsNoErrorAndTypingClearsOne)
{
    LocalSettings::instance()->setEmail("ann@example.org");
    open<LoginView>(nullptr);
    EXPECT_EQ(edit(0)->text(), "ann@example.org");
    EXPECT_EQ(errors()[0]->text(), "");
    edit(0)->clear();
    QTest::mouseClick(loginButton(), Qt::LeftButton);
    EXPECT_EQ(errors()[0]->text(), validEmailError());
    edit(0)->setFocus();
    // Typing clears the error without checking the address: the field holds a blank and then " a",
    // which is no valid address, yet the error goes. A blank alone is not enough.
    QTest::keyClick(edit(0), Qt::Key_Space);
    EXPECT_EQ(errors()[0]->text(), validEmailError()) << "a blank keeps it";
    QTest::keyClick(edit(0), Qt::Key_A);
    EXPECT_EQ(errors()[0]->text(), "");
}

TEST_F(LoginDialogTest, AFailureShowsTheServersTextAsTyped)
{
    struct Case {
        const char* path;
        FakeHttpServer::Response response;
        QString informative;
    };
    // The first row fails at the login itself, where code 3 becomes the program's own text. The
    // second gets through the login and fails when the user is fetched, with the server's message
    // shown as it came.
    const Case cases[] = {
        {"oauth/login", FakeHttpServer::Response::json(401, R"({"code": 3, "message": "x"})"),
         text(TXT_Error_check_credentials)},
        {"me", FakeHttpServer::Response::json(403, R"({"code": 9, "message": "<b>x</b>"})"), "<b>x</b>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        open<LoginView>(nullptr);
        edit(0)->setText("ann@example.org");
        edit(1)->setText("pw");
        api.overrideOnce(c.path == QString("me") ? "GET" : "POST", c.path, c.response);
        MessageBoxCloser answer;
        QTest::mouseClick(loginButton(), Qt::LeftButton);
        EXPECT_FALSE(loginButton()->isEnabled()) << "disabled before the request leaves";
        ASSERT_TRUE(waitUntil([&] { return answer.count() > 0; }));
        EXPECT_EQ(answer.last().icon, QMessageBox::Information);
        EXPECT_EQ(answer.last().text, text(TXT_Error_login_failed));
        EXPECT_EQ(answer.last().informativeText, c.informative);
        EXPECT_EQ(answer.last().informativeFormat, Qt::PlainText) << "shown as typed, not as markup";
        EXPECT_TRUE(loginButton()->isEnabled());
        EXPECT_EQ(edit(0)->text(), "ann@example.org");
        EXPECT_EQ(edit(1)->text(), "pw");
        EXPECT_TRUE(current->isVisible());
        // A sign-in that failed, even after its tokens came, keeps no login.
        EXPECT_EQ(storedRefreshToken(), QString());
        EXPECT_EQ(storedAccessToken(), QString());
        delete current;
    }
}

TEST_F(LoginDialogTest, SuccessClosesWithoutABox)
{
    open<LoginView>(nullptr);
    edit(0)->setText("ann@example.org");
    edit(1)->setText("pw");
    MessageBoxCloser none;
    QTest::keyClick(edit(1), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !current->isVisible(); }));
    // 0 is also the result of a dismissed dialog, so it does not tell a success; the stored user
    // read below does.
    EXPECT_EQ(current->result(), 0);
    test::settle();
    EXPECT_FALSE(none.count() > 0);
    EXPECT_TRUE(UserDao::instance()->load());
}

TEST_F(LoginDialogTest, ForgotPasswordClosesBeforeTheResetOpens)
{
    open<LoginView>(nullptr);
    auto* link = current->findChild<TextButton*>();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->text(), text(TXT_Login_forgot_password));
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<int>{dialogtypes::kResetPassword});
    EXPECT_EQ(openedAfterClose, std::vector<bool>{true});
}

TEST_F(LoginDialogTest, ClosingDuringARequestShowsNothingLater)
{
    auto slow = FakeHttpServer::Response::json(401, R"({"code": 3, "message": "x"})");
    // The answer comes 150 ms after the request. The test closes and deletes the dialog in that
    // time, then waits 300 ms, twice the delay, so that the answer would have come before the
    // boxes are counted.
    slow.delayMs = 150;
    api.setOverride("POST", "oauth/login", slow);
    open<LoginView>(nullptr);
    edit(0)->setText("ann@example.org");
    edit(1)->setText("pw");
    QTest::mouseClick(loginButton(), Qt::LeftButton);
    ASSERT_TRUE(api.waitForRequests(1));
    QTest::keyClick(current, Qt::Key_Escape);
    EXPECT_FALSE(current->isVisible());
    delete current;
    MessageBoxCloser none;
    QTest::qWait(300);
    EXPECT_FALSE(none.count() > 0);
}

// Closed while the user is on its way, after the tokens came: the sign-in
// is given up and keeps no login.
TEST_F(LoginDialogTest, ClosingAfterTheTokensKeepsNoLogin)
{
    api.setOverride("GET", "me", FakeHttpServer::Response::hang());
    open<LoginView>(nullptr);
    edit(0)->setText("ann@example.org");
    edit(1)->setText("pw");
    QTest::mouseClick(loginButton(), Qt::LeftButton);
    // The user is requested only once the tokens have come, so a waiting GET for "me" means that
    // they are in hand; the hanging answer holds the sign-in at this point.
    ASSERT_TRUE(api.waitForRequests(3));
    ASSERT_EQ(api.count("GET", "me"), 1);
    QTest::keyClick(current, Qt::Key_Escape);
    delete current;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::settle();
    EXPECT_EQ(storedRefreshToken(), QString());
    EXPECT_EQ(storedAccessToken(), QString());
    EXPECT_FALSE(UserDao::instance()->load());
}

class SignupDialogTest : public AccountDialogTest {
protected:
    QPushButton* signupButton() const { return button(text(TXT_Action_sign_up)); }
};

TEST_F(SignupDialogTest, PasswordNeedsEightCharacters)
{
    open<SignupView>(nullptr);
    EXPECT_EQ(edit(0)->text(), "") << "no pre-fill";
    edit(0)->setText("new@example.org");
    // Nine characters as typed, but seven without the blanks, so one too few: the length is taken
    // after trimming. The second try, "12345678", has exactly the eight needed.
    edit(1)->setText(" 1234567 ");
    QTest::mouseClick(signupButton(), Qt::LeftButton);
    EXPECT_EQ(errors()[1]->text(), text(TXT_Password_at_least_chars).arg(8));
    test::settle();
    EXPECT_EQ(api.count("POST", "oauth/signup"), 0);
    edit(1)->setText("12345678");
    MessageBoxCloser answer;
    QTest::mouseClick(signupButton(), Qt::LeftButton);
    EXPECT_EQ(errors()[1]->text(), "");
    ASSERT_TRUE(waitUntil([&] { return answer.count() > 0; }));
    EXPECT_EQ(api.count("POST", "oauth/signup"), 1);
}

TEST_F(SignupDialogTest, SuccessAndRefusalBothAskToConfirmThenOpenTheLogin)
{
    // A refusal with code 5 must look just like a success: the same message, the login opened
    // after closing and the address saved for it.
    for (const auto& response : {FakeHttpServer::Response::json(200, "{}"),
                                 FakeHttpServer::Response::json(400, R"({"code": 5, "message": "Taken"})")}) {
        opened.clear();
        openedAfterClose.clear();
        open<SignupView>(nullptr);
        edit(0)->setText("new@example.org");
        edit(1)->setText("password1");
        api.overrideOnce("POST", "oauth/signup", response);
        MessageBoxCloser answer;
        QTest::mouseClick(signupButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return answer.count() > 0; }));
        EXPECT_EQ(answer.last().text, text(TXT_Msg_confirm_account));
        EXPECT_EQ(opened, std::vector<int>{dialogtypes::kLogin});
        EXPECT_EQ(openedAfterClose, std::vector<bool>{true});
        EXPECT_EQ(LocalSettings::instance()->email(), "new@example.org") << "the login opens pre-filled";
        delete current;
    }
}

TEST_F(SignupDialogTest, ANetworkFailureShowsItsMessage)
{
    open<SignupView>(nullptr);
    edit(0)->setText("new@example.org");
    edit(1)->setText("password1");
    api.overrideOnce("POST", "oauth/signup", FakeHttpServer::Response::json(500, "{}"));
    MessageBoxCloser answer;
    QTest::mouseClick(signupButton(), Qt::LeftButton);
    EXPECT_FALSE(signupButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return answer.count() > 0; }));
    EXPECT_EQ(answer.last().text, text(TXT_Error_signup_failed));
    EXPECT_TRUE(answer.last().informativeText.startsWith("Network error - Request to server failed :: "));
    EXPECT_TRUE(signupButton()->isEnabled());
    // Unlike the refusal with code 5, a failed request leaves the dialog open and leads to no
    // login, so the user can try again.
    EXPECT_TRUE(opened.empty());
    QTest::mouseClick(button(text(TXT_Cancel)), Qt::LeftButton);
    EXPECT_FALSE(current->isVisible());
    EXPECT_TRUE(opened.empty()) << "Cancel only closes";
}

class ResetDialogTest : public AccountDialogTest {
protected:
    QPushButton* sendButton() const { return button(text(TXT_Action_send)); }
};

TEST_F(ResetDialogTest, PrefilledAndSentOnce)
{
    LocalSettings::instance()->setEmail("ann@example.org");
    open<ResetPasswordView>();
    EXPECT_EQ(edit(0)->text(), "ann@example.org");
    EXPECT_EQ(errors()[0]->text(), "");
    MessageBoxCloser answer;
    QTest::mouseClick(sendButton(), Qt::LeftButton);
    // Clicked without a wait after the first one, so the first request is still under way when
    // this click lands.
    QTest::mouseClick(sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return answer.count() > 0; }));
    EXPECT_EQ(api.count("POST", "oauth/password"), 1) << "the second click sent nothing";
    EXPECT_EQ(answer.last().text, text(TXT_Change_password_email));
    EXPECT_EQ(opened, std::vector<int>{dialogtypes::kLogin});
    EXPECT_EQ(openedAfterClose, std::vector<bool>{true});
}

TEST_F(ResetDialogTest, CancelLeadsToTheLogin)
{
    open<ResetPasswordView>();
    QTest::mouseClick(button(text(TXT_Cancel)), Qt::LeftButton);
    // Cancel here goes back to the login, while in the sign-up dialog it only closes.
    EXPECT_EQ(opened, std::vector<int>{dialogtypes::kLogin});
    EXPECT_EQ(openedAfterClose, std::vector<bool>{true});
}

TEST_F(ResetDialogTest, AFailureShowsItsMessage)
{
    open<ResetPasswordView>();
    // The empty field fails the check first; the override is set only afterwards, so it meets the
    // second click, the one that sends.
    QTest::mouseClick(sendButton(), Qt::LeftButton);
    EXPECT_EQ(errors()[0]->text(), validEmailError());
    edit(0)->setText("ann@example.org");
    api.overrideOnce("POST", "oauth/password", FakeHttpServer::Response::json(500, "{}"));
    MessageBoxCloser answer;
    QTest::mouseClick(sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return answer.count() > 0; }));
    EXPECT_EQ(answer.last().text, text(TXT_Error_operation_failed));
    EXPECT_TRUE(answer.last().informativeText.startsWith("Network error"));
    EXPECT_TRUE(sendButton()->isEnabled());
    EXPECT_TRUE(opened.empty());
}

// A dialog destroyed while its window is active and a field has the focus
// takes the focus from the field after the view's own members are gone:
// the field's check must not run then (a sanitizer build sees the call
// through the destroyed view model).
TEST_F(AccountDialogTest, ADialogDestroyedWithAFocusedFieldChecksNothing)
{
    // "ann@example" is no valid address, so a check run during the destruction would have an error
    // to show. The window must be active and the field must have the focus first; otherwise the
    // deletion would take no focus away and the test would prove nothing.
    const auto destroyFocused = [this](const char* name) {
        SCOPED_TRACE(name);
        QApplication::setActiveWindow(current);
        ASSERT_TRUE(QTest::qWaitForWindowActive(current));
        edit(0)->setFocus();
        QTest::keyClicks(edit(0), "ann@example");
        ASSERT_TRUE(edit(0)->hasFocus());
        delete current;
    };
    open<LoginView>(nullptr);
    destroyFocused("login");
    open<SignupView>(nullptr);
    destroyFocused("sign-up");
    open<ResetPasswordView>();
    destroyFocused("password reset");
}

} // namespace
} // namespace torvane
