#pragma once

#include "pages/account/weblogin.h"

namespace torvane {

// Sign-in with Apple in the browser. The user's cancelling at Apple is an
// onError with an empty text.
class AppleLogin : public WebLogin {
    Q_OBJECT
public:
    explicit AppleLogin(QObject* parent);
    ~AppleLogin() override;

    // The authorization URL without state and nonce.
    static QString authorizationUrl();
};

} // namespace torvane
