/*
 * Supplies WebLogin with a function that builds Google's authorization URL; unlike for Apple, no
 * cancel code is passed to the base.
 */
#include "pages/account/googlelogin.h"

#include "services/buildconfig.h"
#include "services/constants.h"

namespace torvane {

GoogleLogin::GoogleLogin(QObject* parent)
    : WebLogin(parent, &GoogleLogin::authorizationUrl)
{
}

GoogleLogin::~GoogleLogin() = default;

QString GoogleLogin::authorizationUrl()
{
    // The values are already percent-encoded: %20 separates the two scopes and the two response
    // types.
    return QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth") + QStringLiteral("?client_id=") +
           QStringLiteral(TORVANE_GOOGLE_CLIENT_ID) + QStringLiteral("&redirect_uri=") + apiBaseUrl() +
           QStringLiteral("api/google/redirect") +
           QStringLiteral("&scope=openid%20email&response_type=token%20id_token&response_mode=form_post");
}

} // namespace torvane
