#pragma once

#include "pages/account/weblogin.h"

namespace torvane {

// Sign-in with Google in the browser: the authorization URL of Google, and the
// redirect's query turned into onSuccess (the ID token with the nonce sent)
// or onError (the text for the user).
class GoogleLogin : public WebLogin {
    Q_OBJECT
public:
    explicit GoogleLogin(QObject* parent);
    ~GoogleLogin() override;

    // Opens the browser; false when the listener or the browser failed.
    bool login();
    // The authorization URL without state and nonce.
    static QString authorizationUrl();

signals:
    void onSuccess(QString idToken, QString nonce);
    void onError(QString error);

protected:
    QString handleResponse(const QUrlQuery& query, const QString& nonce) override;
    QString handleStateMismatch() override;
    QString handleInvalidRequest(const QString& reason) override;
};

} // namespace torvane
