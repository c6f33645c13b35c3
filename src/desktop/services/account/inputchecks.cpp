/*
 * Validates account form input, returning either an empty string or a translated message ready to
 * show.
 */
#include "services/account/inputchecks.h"

#include <QRegularExpression>

#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {

namespace {

constexpr int kMinimumPasswordLength = 8;

} // namespace

QString validateEmail(const QString& address)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,63}$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The whole text must match: "$" alone also matches before a final line feed.
    const QRegularExpressionMatch match = pattern.match(address);
    if (!address.isEmpty() && match.hasMatch() && match.capturedLength() == address.size()) {
        return {};
    }
    return tr(TXT_Enter_valid_email);
}

QString validatePassword(const QString& password)
{
    // Surrogate pairs count twice, so four emoji reach the minimum.
    if (password.size() >= kMinimumPasswordLength) {
        return {};
    }
    // The same constant fills the message, keeping text and check in step.
    return tr(TXT_Password_at_least_chars).arg(kMinimumPasswordLength);
}

} // namespace torvane
