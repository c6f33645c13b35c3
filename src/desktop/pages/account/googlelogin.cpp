#include "pages/account/googlelogin.h"

#include "common/tracelogger.h"
#include "services/buildconfig.h"
#include "services/constants.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {

GoogleLogin::GoogleLogin(QObject* parent)
    : WebLogin(parent)
{
}

GoogleLogin::~GoogleLogin() = default;

QString GoogleLogin::authorizationUrl()
{
    return QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth") + QStringLiteral("?client_id=") +
           QStringLiteral(TORVANE_GOOGLE_CLIENT_ID) + QStringLiteral("&redirect_uri=") + apiBaseUrl() +
           QStringLiteral("api/google/redirect") +
           QStringLiteral("&scope=openid%20email&response_type=token%20id_token&response_mode=form_post");
}

bool GoogleLogin::login()
{
    return authorize(authorizationUrl());
}

QString GoogleLogin::handleResponse(const QUrlQuery& query, const QString& nonce)
{
    const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    if (!error.isEmpty()) {
        LOG_ERROR << "Got error: " << error.toStdString();
        emit onError(torvane::tr(TXT_Error_unknown));
        return torvane::tr(TXT_Error_unknown);
    }
    const QString idToken = query.queryItemValue(QStringLiteral("id_token"), QUrl::FullyDecoded);
    if (idToken.isEmpty()) {
        LOG_ERROR << "Missing id_token";
        emit onError(torvane::tr(TXT_Error_unknown));
        return torvane::tr(TXT_Error_unknown);
    }
    emit onSuccess(idToken, nonce);
    return {};
}

QString GoogleLogin::handleStateMismatch()
{
    emit onError(torvane::tr(TXT_Error_unknown));
    return torvane::tr(TXT_Error_unknown);
}

QString GoogleLogin::handleInvalidRequest(const QString& reason)
{
    emit onError(torvane::tr(TXT_Error_unknown));
    return reason;
}

} // namespace torvane
