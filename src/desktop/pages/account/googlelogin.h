#pragma once

#include "pages/account/weblogin.h"

namespace torvane {

// Sign-in with Google in the browser.
class GoogleLogin : public WebLogin {
    Q_OBJECT
public:
    explicit GoogleLogin(QObject* parent);
    ~GoogleLogin() override;

    // The authorization URL without state and nonce.
    static QString authorizationUrl();
};

} // namespace torvane
