#pragma once

#include "services/account/errors/error.h"
#include "services/account/errors/result.h"
#include "services/account/errors/unit.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace torvane {

class AuthRouter;
class TokenRequest;
class TokenResponse;

// Asks the token endpoint for tokens and stores the answer in the process-wide
// token storage (access token and expiry in memory, refresh token in the
// desktop keyring). Keeps no copy of its own: every repository sees the same
// tokens. Made with std::make_shared; GUI thread only. Answers that arrive
// after the repository is gone call nobody.
class TokenRepository : public std::enable_shared_from_this<TokenRepository> {
public:
    // An access token counts as valid while its expiry is more than this far ahead.
    static constexpr int kValidityMarginSeconds = 300;

    TokenRepository();
    ~TokenRepository();
    TokenRepository(const TokenRepository&) = delete;
    TokenRepository& operator=(const TokenRepository&) = delete;

    QString accessToken() const;
    QString refreshToken() const;
    bool isAccessTokenValid() const;
    // Forgets the access token, its expiry and the refresh token.
    void clearTokens();

    // Sends the token request (code or refresh grant) and stores the answer.
    // The callback gets a Unit, or the error: the request's own, or a
    // RuntimeError "Invalid token type: <type>" for a token that is no bearer
    // token (nothing stored then). A refused refresh (server error 121) also
    // clears the tokens and the stored user before the callback.
    void update(const std::shared_ptr<TokenRequest>& request, std::function<void(Result<Unit, Error>)> callback);
    // Refreshes the access token from the stored refresh token when it is no
    // longer valid, or always when forced. The callback always gets a value:
    // true when new tokens were stored.
    void update(bool force, std::function<void(Result<bool, Error>)> callback);

    // The token request of a sign-in (code grant), answered as update() does,
    // except that nothing is stored yet: the access token and its expiry go
    // into memory, for the requests that end the sign-in, and the refresh
    // token is held back. keepSignIn() stores it once the whole sign-in has
    // succeeded; dropSignIn(), or the repository going first, puts the access
    // token back as it was. One sign-in at a time.
    void beginSignIn(const std::shared_ptr<TokenRequest>& request, std::function<void(Result<Unit, Error>)> callback);
    // Stores the refresh token held back by the sign-in.
    void keepSignIn();
    // Forgets the sign-in's tokens: nothing of it stays.
    void dropSignIn();

private:
    // The tokens of a sign-in not yet kept, and the access token they replaced.
    struct HeldSignIn {
        QString refreshToken;
        QString accessToken;
        QString previousAccessToken;
        std::optional<QDateTime> previousExpiry;
    };

    void send(const std::shared_ptr<TokenRequest>& request, bool holdBack,
              std::function<void(Result<Unit, Error>)> callback);
    // Empty when the answer was stored (or, holding back, put in memory).
    std::shared_ptr<Error> applyTokenResponse(const TokenResponse& response, bool keepRefreshToken, bool holdBack);

    std::unique_ptr<AuthRouter> m_router;
    std::optional<HeldSignIn> m_held;
};

} // namespace torvane
