#include "pages/account/applelogin.h"

#include "common/tracelogger.h"
#include "services/buildconfig.h"
#include "services/constants.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {

AppleLogin::AppleLogin(QObject* parent)
    : WebLogin(parent)
{
}

AppleLogin::~AppleLogin() = default;

QString AppleLogin::authorizationUrl()
{
    return QStringLiteral("https://appleid.apple.com/auth/authorize") + QStringLiteral("?client_id=") +
           QStringLiteral(TORVANE_APPLE_SERVICE_ID) + QStringLiteral("&redirect_uri=") + apiBaseUrl() +
           QStringLiteral("api/apple/redirect") +
           QStringLiteral("&scope=email&response_type=code%20id_token&response_mode=form_post");
}

bool AppleLogin::login()
{
    return authorize(authorizationUrl());
}

QString AppleLogin::handleResponse(const QUrlQuery& query, const QString& nonce)
{
    const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    if (!error.isEmpty()) {
        LOG_ERROR << "Got error: " << error.toStdString();
        if (error == QLatin1String("user_cancelled_authorize")) {
            emit onError(QString());
            return {};
        }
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

QString AppleLogin::handleStateMismatch()
{
    emit onError(torvane::tr(TXT_Error_unknown));
    return torvane::tr(TXT_Error_unknown);
}

QString AppleLogin::handleInvalidRequest(const QString& reason)
{
    emit onError(torvane::tr(TXT_Error_unknown));
    return reason;
}

} // namespace torvane
