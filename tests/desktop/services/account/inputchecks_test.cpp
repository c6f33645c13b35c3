// The e-mail and password checks of the account pages.
#include <gtest/gtest.h>

#include "services/account/inputchecks.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {
namespace {

// Runs tables of inputs through validateEmail and validatePassword, which return an empty string
// for accepted input and the message to show otherwise. The fixture loads language 0 before each
// test, and each test first pins the English text it compares with, so a changed translation fails
// there and not in every row.
class InputChecksTest : public ::testing::Test {
protected:
    void SetUp() override { loadLanguage(0); }
};

TEST_F(InputChecksTest, EmailAddresses)
{
    const QString message = tr(TXT_Enter_valid_email);
    ASSERT_EQ(message, QStringLiteral("Enter valid email address"));
    const struct {
        const char* address;
        bool valid;
    } cases[] = {
        {"", false},
        {"driver@example.c", false},
        {"dri ver@example.com", false},
        {"driver@@example.com", false},
        {"driver@exa@mple.com", false},
        {"driver@example", false},
        {"@example.com", false},
        {"driver@example.com ", false},
        {" driver@example.com", false},
        {"driver@example.c0m", false},
        {"driver@example.com\n", false},
        {"DRIVER@EXAMPLE.COM", true},
        {"first.last+obd%car_1-x@mail.example.co", true},
        {"driver@example.museum", true},
        {"a@b.cc", true},
    };
    for (const auto& c : cases) {
        // Qt treats a null and an empty QString as equal, so either one counts as accepted.
        EXPECT_EQ(validateEmail(QString::fromUtf8(c.address)), c.valid ? QString() : message) << c.address;
    }
    // The last label may have up to 63 letters: 63 pass, and one more is refused.
    const QString longest = QStringLiteral("a@b.") + QString(63, QLatin1Char('x'));
    EXPECT_EQ(validateEmail(longest), QString());
    EXPECT_EQ(validateEmail(longest + QLatin1Char('x')), message);
}

TEST_F(InputChecksTest, Passwords)
{
    const QString message = QStringLiteral("Password cannot be shorter than 8 characters");
    ASSERT_EQ(tr(TXT_Password_at_least_chars).arg(8), message);
    // Length is counted in UTF-16 units as QString stores them, not in visible characters, so four
    // emoji of two units each reach the minimum of 8. Blanks count like other characters.
    const struct {
        QString password;
        bool valid;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("1234567"), false},
        {QStringLiteral("12345678"), true},
        {QStringLiteral("ÄÖÜäöüß"), false}, // 7 UTF-16 units
        {QStringLiteral("ÄÖÜäöüßx"), true}, // 8
        {QStringLiteral("🚗🚗🚗🚗"), true},     // 4 characters, 8 UTF-16 units
        {QStringLiteral("        "), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validatePassword(c.password), c.valid ? QString() : message) << c.password.toStdString();
    }
}

} // namespace
} // namespace torvane
