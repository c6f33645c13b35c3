#pragma once

#include "pages/account/weblogin.h"

namespace torvane {

// Sign-in with Apple in the browser: the authorization URL of Apple, and the
// redirect's query turned into onSuccess (the ID token with the nonce sent)
// or onError (the text for the user; empty when the user cancelled).
class AppleLogin : public WebLogin {
    Q_OBJECT
public:
    explicit AppleLogin(QObject* parent);
    ~AppleLogin() override;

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
