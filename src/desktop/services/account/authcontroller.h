#pragma once

#include "services/account/errors/error.h"
#include "services/account/errors/result.h"
#include "services/account/errors/unit.h"
#include "services/account/usermodel.h"

#include <QString>

#include <functional>
#include <memory>

namespace torvane {

class AuthRouter;
class LocalSettings;
class LoginRequest;
class TokenRepository;
class UserRepository;

// Every account operation against the web API: sign-in with e-mail and
// password or with a Google or Apple ID token (authorization code with a
// proof key, RFC 7636 S256, and a state), the silent sign-in at start from the
// stored refresh token, sign-up, password reset, sign-out and account
// removal. Each operation calls its callback at most once, on the GUI thread;
// once the controller is gone, pending operations call nobody (sign-up
// excepted, which needs nothing of the controller). Made with
// std::make_shared; GUI thread only. Passwords, codes, verifiers, tokens and
// nonces reach no log line.
class AuthController : public std::enable_shared_from_this<AuthController> {
public:
    using Callback = std::function<void(Result<Unit, Error>)>;

    AuthController();
    virtual ~AuthController();
    AuthController(const AuthController&) = delete;
    AuthController& operator=(const AuthController&) = delete;

    // Silent sign-in: waits until the keyring has been read, then fails with
    // "No refresh token" at once when none is stored, else refreshes the
    // tokens and fetches the user.
    void login(Callback callback);
    void loginWithEmail(const QString& email, const QString& password, Callback callback);
    void loginWithApple(const QString& idToken, const QString& nonce, Callback callback);
    void loginWithGoogle(const QString& idToken, const QString& nonce, Callback callback);
    // Stores the e-mail first. Only a network failure is reported: a refusal
    // by the service reads as success, so nobody learns which addresses have
    // an account.
    void signupWithEmail(const QString& email, const QString& password, Callback callback);
    // Only a network failure is reported, as with sign-up.
    void resetPassword(const QString& email, Callback callback);
    // On success the tokens, the e-mail and the device id are forgotten; on
    // failure nothing changes.
    void logout(Callback callback);
    void removeAccount(Callback callback);

    // A new state, verifier (43 characters of base64url) and its S256
    // challenge (43 characters).
    static QString generateState();
    static QString generateCodeVerifier();
    static QString generateCodeChallenge(const QString& verifier);

private:
    using UserCallback = std::function<void(Result<UserModel, Error>)>;

    void signIn(const std::shared_ptr<LoginRequest>& request, const QString& verifier, UserCallback callback);
    void fetchTokens(const QString& code, const QString& verifier, UserCallback callback);
    void silentLogin(Callback callback);
    void leave(bool removeAccount, Callback callback);

    const QString m_userId;
    const QString m_clientId;
    std::unique_ptr<AuthRouter> m_router;
    std::shared_ptr<TokenRepository> m_tokenRepository;
    std::shared_ptr<UserRepository> m_userRepository;
    std::shared_ptr<LocalSettings> m_localSettings;
};

} // namespace torvane
