/*
 * Runs the account operations as chains of asynchronous steps. The three interactive sign-ins
 * build a request with a new state and challenge and meet in signIn(), which leads to
 * fetchTokens() and the user fetch; the callback made by finishSignIn() ends them. silentLogin()
 * starts from the stored refresh token instead, and sign-out and account removal share leave().
 * Handlers that need the controller hold it weakly and lock it when the answer comes, so a pending
 * request does not keep it alive.
 */
#include "services/account/authcontroller.h"

#include "common/tracelogger.h"
#include "services/account/authrouter.h"
#include "services/account/errors/networkerror.h"
#include "services/account/errors/runtimeerror.h"
#include "services/account/errors/servererror.h"
#include "services/account/loginrequest.h"
#include "services/account/resetpasswordrequest.h"
#include "services/account/signuprequest.h"
#include "services/account/tokenrepository.h"
#include "services/account/tokenrequest.h"
#include "services/account/userrepository.h"
#include "services/account/utilities.h"
#include "services/settings/localsettings.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace torvane {

namespace {

const QString kChallengeMethod = QStringLiteral("S256");

// The URL alphabet has - and _ in place of + and /, and the padding is dropped: 32 bytes would
// take 44 characters with one =, and give 43 here.
QString base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::shared_ptr<Error> textError(int id)
{
    return std::make_shared<RuntimeError>(torvane::tr(id).toStdString());
}

// What the caller of a sign-in hears when oauth/login failed.
std::shared_ptr<Error> loginFailure(const std::shared_ptr<Error>& error)
{
    // A network error passes through as it is, so the caller can still recognise it by type; the
    // others are replaced by a text for the user.
    if (std::dynamic_pointer_cast<NetworkError>(error))
        return error;
    const auto server = std::dynamic_pointer_cast<ServerError>(error);
    if (server && server->code() == ServerError::kNotActivated)
        return textError(TXT_Error_not_activated);
    // Other service errors (OAuth bodies are 121 or 153) and unreadable answers.
    return textError(TXT_Error_check_credentials);
}

// The end of a sign-in: the operation's log line on failure, then the caller.
std::function<void(Result<UserModel, Error>)> finishSignIn(const char* failureLine, std::function<void()> onSuccess,
                                                           AuthController::Callback callback)
{
    // The callables are moved into the closure, which outlives this call. failureLine is kept as a
    // bare pointer, so it has to be a string literal or live as long.
    return [failureLine, onSuccess = std::move(onSuccess),
            callback = std::move(callback)](Result<UserModel, Error> result) {
        Result<Unit, Error> outcome;
        if (result.value) {
            // The Apple and Google sign-ins pass an empty function, and calling an empty
            // std::function throws.
            if (onSuccess)
                onSuccess();
            outcome.value = std::make_shared<Unit>();
        } else {
            // A result without a value must carry an error, since it is dereferenced here.
            LOG_ERROR << failureLine << result.error->message();
            outcome.error = result.error;
        }
        callback(std::move(outcome));
    };
}

// Sign-up and password reset: a refusal by the service is only logged and
// reads as success; a network failure reaches the caller.
Result<Unit, Error> networkFailureOnly(const char* failureLine, const Result<Unit, Error>& answer)
{
    Result<Unit, Error> result;
    if (answer.error) {
        LOG_ERROR << failureLine << answer.error->message();
        // For a refusal result.error stays null, and the test below then fills in the value.
        if (std::dynamic_pointer_cast<NetworkError>(answer.error))
            result.error = answer.error;
    }
    if (!result.error)
        result.value = std::make_shared<Unit>();
    return result;
}

} // namespace

AuthController::AuthController()
    : m_userId(QStringLiteral("-"))
    , m_clientId(deviceUuid())
    , m_router(std::make_unique<AuthRouter>())
    , m_tokenRepository(std::make_shared<TokenRepository>())
    , m_userRepository(std::make_shared<UserRepository>())
    , m_localSettings(LocalSettings::instance())
{
}

// Weak pointers to the controller have expired by now, so a handler that runs during these resets
// finds nothing to lock. The order is the reverse of the declarations, with the router last.
AuthController::~AuthController()
{
    m_localSettings.reset();
    m_userRepository.reset();
    m_tokenRepository.reset();
    m_router.reset();
}

QString AuthController::generateState()
{
    return QString::fromStdString(generateUuid());
}

QString AuthController::generateCodeVerifier()
{
    // 32 random bytes: 43 characters, within RFC 7636's 43 to 128.
    std::array<quint32, 8> words{};
    // The system generator draws on the operating system's random source; a verifier that could be
    // predicted would prove nothing.
    QRandomGenerator::system()->generate(words.begin(), words.end());
    return base64Url(QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)));
}

// The hash covers the verifier's text, not the 32 bytes behind it, because the service recomputes
// it from the text sent with the token request.
QString AuthController::generateCodeChallenge(const QString& verifier)
{
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

// weak_from_this() is empty unless a shared_ptr already owns the controller, and the callback
// would then be dropped silently. The same holds for the other operations whose handlers check a
// weak pointer.
void AuthController::login(Callback callback)
{
    // The keyring is read in the background at start: "no token" is only
    // known once that read is over.
    std::weak_ptr<AuthController> weak = weak_from_this();
    m_localSettings->whenRefreshTokenLoaded([weak, callback = std::move(callback)]() mutable {
        if (auto self = weak.lock())
            self->silentLogin(std::move(callback));
    });
}

// Two steps in a row, the token refresh and then the user fetch. A failure of either ends the
// chain with that step's own error, not replaced by a text for the user.
void AuthController::silentLogin(Callback callback)
{
    const QString refreshToken = m_tokenRepository->refreshToken();
    if (refreshToken.isEmpty()) {
        Result<Unit, Error> result;
        result.error = std::make_shared<RuntimeError>("No refresh token");
        callback(std::move(result));
        return;
    }
    std::weak_ptr<AuthController> weak = weak_from_this();
    m_tokenRepository->update(TokenRequest::refresh(m_clientId, refreshToken),
                              [weak, callback](Result<Unit, Error> refreshed) {
                                  auto self = weak.lock();
                                  if (!self)
                                      return;
                                  if (refreshed.error) {
                                      // Releasing the strong pointer first keeps this handler from
                                      // holding the controller alive while the callback runs,
                                      // which may itself let go of the controller. The other
                                      // handlers do the same.
                                      self.reset();
                                      callback(std::move(refreshed));
                                      return;
                                  }
                                  self->m_userRepository->fetchUser([weak, callback](Result<UserModel, Error> fetched) {
                                      if (weak.expired())
                                          return;
                                      Result<Unit, Error> result;
                                      if (fetched.value)
                                          result.value = std::make_shared<Unit>();
                                      else
                                          result.error = fetched.error;
                                      callback(std::move(result));
                                  });
                              });
}

// The verifier stays in this process until the token step; the login request carries only the
// challenge derived from it.
void AuthController::loginWithEmail(const QString& email, const QString& password, Callback callback)
{
    const QString state = generateState();
    const QString verifier = generateCodeVerifier();
    const QString challenge = generateCodeChallenge(verifier);
    auto request = LoginRequest::withEmail(m_userId, m_clientId, state, challenge, kChallengeMethod, currencySymbol(),
                                           email, password);
    // Runs once tokens and user have both arrived, so a failed attempt leaves the stored e-mail
    // alone. It fetches the settings instance itself and captures no controller.
    auto onSuccess = [email] { LocalSettings::instance()->setEmail(email); };
    signIn(request, verifier, finishSignIn("Failed to login with email: ", onSuccess, std::move(callback)));
}

// Takes the same path as the e-mail sign-in, with the ID token and nonce as credentials and no
// e-mail to store.
void AuthController::loginWithApple(const QString& idToken, const QString& nonce, Callback callback)
{
    const QString state = generateState();
    const QString verifier = generateCodeVerifier();
    const QString challenge = generateCodeChallenge(verifier);
    auto request = LoginRequest::withApple(m_userId, m_clientId, state, challenge, kChallengeMethod, currencySymbol(),
                                           idToken, nonce);
    signIn(request, verifier, finishSignIn("Failed to login with Apple: ", {}, std::move(callback)));
}

void AuthController::loginWithGoogle(const QString& idToken, const QString& nonce, Callback callback)
{
    const QString state = generateState();
    const QString verifier = generateCodeVerifier();
    const QString challenge = generateCodeChallenge(verifier);
    auto request = LoginRequest::withGoogle(m_userId, m_clientId, state, challenge, kChallengeMethod, currencySymbol(),
                                            idToken, nonce);
    signIn(request, verifier, finishSignIn("Failed to login with Google: ", {}, std::move(callback)));
}

// An error is logged in detail and then mapped by loginFailure(). An answer whose state differs
// from the one sent is refused before its code is used: if "a1" went out and "b2" came back, the
// caller gets the unknown-error text. Otherwise the code goes on to fetchTokens().
void AuthController::signIn(const std::shared_ptr<LoginRequest>& request, const QString& verifier,
                            UserCallback callback)
{
    std::weak_ptr<AuthController> weak = weak_from_this();
    // The request is captured so that its state can be compared, the verifier because the token
    // step needs it.
    m_router->login(request, [weak, request, verifier, callback](Result<LoginResponse, Error> answer) {
        auto self = weak.lock();
        if (!self)
            return;
        Result<UserModel, Error> failed;
        if (answer.error) {
            LOG_ERROR << "Failed to login: " << answer.error->message();
            failed.error = loginFailure(answer.error);
        } else if (answer.value->state() != request->state()) {
            LOG_ERROR << "State mismatch";
            failed.error = textError(TXT_Error_unknown);
        } else {
            self->fetchTokens(answer.value->code(), verifier, callback);
            // fetchTokens() now has the callback; going on would call it a second time with an
            // empty result.
            return;
        }
        self.reset();
        callback(std::move(failed));
    });
}

// Sends the code together with the verifier, which the service checks against the challenge from
// the login request. A token failure reaches the callback as the unknown-error text, a failed user
// fetch with its own error.
void AuthController::fetchTokens(const QString& code, const QString& verifier, UserCallback callback)
{
    // The tokens are kept only once the user has come too: a sign-in that
    // fails at its last step leaves no login behind for the next start.
    std::weak_ptr<AuthController> weak = weak_from_this();
    m_tokenRepository->beginSignIn(
        TokenRequest::authorizationCode(m_clientId, code, verifier), [weak, callback](Result<Unit, Error> fetched) {
            auto self = weak.lock();
            if (!self)
                return;
            if (fetched.error) {
                LOG_ERROR << "Failed to fetch tokens: " << fetched.error->message();
                Result<UserModel, Error> failed;
                failed.error = textError(TXT_Error_unknown);
                self.reset();
                callback(std::move(failed));
                return;
            }
            self->m_userRepository->fetchUser([weak, callback](Result<UserModel, Error> user) {
                // Gone, the controller's token repository has dropped the
                // sign-in itself.
                auto self = weak.lock();
                if (!self)
                    return;
                // Settled before the callback runs, so the caller finds the tokens already kept or
                // dropped.
                if (user.value)
                    self->m_tokenRepository->keepSignIn();
                else
                    self->m_tokenRepository->dropSignIn();
                self.reset();
                callback(std::move(user));
            });
        });
}

void AuthController::signupWithEmail(const QString& email, const QString& password, Callback callback)
{
    m_localSettings->setEmail(email);
    auto request = std::make_shared<SignupRequest>(email, password, m_userId, currencySymbol());
    m_router->signup(request, [callback = std::move(callback)](Result<Unit, Error> answer) {
        callback(networkFailureOnly("Failed to signup: ", answer));
    });
}

void AuthController::resetPassword(const QString& email, Callback callback)
{
    std::weak_ptr<AuthController> weak = weak_from_this();
    m_router->resetPassword(std::make_shared<ResetPasswordRequest>(email),
                            [weak, callback = std::move(callback)](Result<Unit, Error> answer) {
                                // Nothing of the controller is used here, so checking that it
                                // still exists is enough.
                                if (!weak.expired())
                                    callback(networkFailureOnly("Failed to send password reset to user : ", answer));
                            });
}

void AuthController::logout(Callback callback)
{
    leave(false, std::move(callback));
}

void AuthController::removeAccount(Callback callback)
{
    leave(true, std::move(callback));
}

// Both ways of leaving share one handler and differ only in the request made at the end. The local
// data is cleared before the callback, so a caller told of success no longer finds the old tokens.
void AuthController::leave(bool removeAccount, Callback callback)
{
    std::weak_ptr<AuthController> weak = weak_from_this();
    auto done = [weak, callback = std::move(callback)](Result<Unit, Error> result) {
        auto self = weak.lock();
        if (!self)
            return;
        if (result.value) {
            self->m_tokenRepository->clearTokens();
            self->m_localSettings->clear();
        }
        self.reset();
        callback(std::move(result));
    };
    if (removeAccount)
        m_userRepository->removeUser(std::move(done));
    else
        m_userRepository->logoutUser(std::move(done));
}

} // namespace torvane
