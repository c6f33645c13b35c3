/*
 * Supplies WebLogin with what is particular to Apple: a function that builds the authorization
 * URL, and the error code Apple returns when the user cancels.
 */
#include "pages/account/applelogin.h"

#include "services/buildconfig.h"
#include "services/constants.h"

namespace torvane {

AppleLogin::AppleLogin(QObject* parent)
    : WebLogin(parent, &AppleLogin::authorizationUrl, QStringLiteral("user_cancelled_authorize"))
{
}

AppleLogin::~AppleLogin() = default;

QString AppleLogin::authorizationUrl()
{
    // Apple accepts a scope only with response_mode=form_post, so the two change together.
    return QStringLiteral("https://appleid.apple.com/auth/authorize") + QStringLiteral("?client_id=") +
           QStringLiteral(TORVANE_APPLE_SERVICE_ID) + QStringLiteral("&redirect_uri=") + apiBaseUrl() +
           QStringLiteral("api/apple/redirect") +
           QStringLiteral("&scope=email&response_type=code%20id_token&response_mode=form_post");
}

} // namespace torvane
