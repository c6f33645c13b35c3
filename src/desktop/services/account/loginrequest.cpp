/*
 * Assembles the sign-in POST for three kinds of credential. Each factory passes its own credential
 * to the shared constructor and std::nullopt for the others, and body() then writes the six common
 * members plus whichever optional ones are set. The fields are const, so body() gives the same
 * bytes however often it is called.
 */
#include "services/account/loginrequest.h"

#include "services/account/requestencoding.h"

#include <utility>

namespace torvane {

// Nothing here checks that the credentials form a valid combination; the three factories guarantee
// that. The parameters are nearly all of one type, so two swapped arguments still compile: keep
// the order the same here, in the factories and in the header.
LoginRequest::LoginRequest(QString userId, QString clientId, QString state, QString codeChallenge,
                           QString codeChallengeMethod, QString currencyCode, std::optional<QString> email,
                           std::optional<QString> password, std::optional<QString> googleIdToken,
                           std::optional<QString> appleIdToken, std::optional<QString> nonce)
    : m_userId(std::move(userId))
    , m_clientId(std::move(clientId))
    , m_state(std::move(state))
    , m_codeChallenge(std::move(codeChallenge))
    , m_codeChallengeMethod(std::move(codeChallengeMethod))
    , m_currencyCode(std::move(currencyCode))
    , m_email(std::move(email))
    , m_password(std::move(password))
    , m_googleIdToken(std::move(googleIdToken))
    , m_appleIdToken(std::move(appleIdToken))
    , m_nonce(std::move(nonce))
{
}

// Sets e-mail and password only, so no token or nonce member appears in the body. An empty QString
// still counts as present and is sent as "".
std::shared_ptr<LoginRequest> LoginRequest::withEmail(QString userId, QString clientId, QString state,
                                                      QString codeChallenge, QString codeChallengeMethod,
                                                      QString currencyCode, QString email, QString password)
{
    return std::make_shared<LoginRequest>(std::move(userId), std::move(clientId), std::move(state),
                                          std::move(codeChallenge), std::move(codeChallengeMethod),
                                          std::move(currencyCode), std::move(email), std::move(password), std::nullopt,
                                          std::nullopt, std::nullopt);
}

// The nonce travels with the token, while e-mail, password and the Apple token stay unset.
std::shared_ptr<LoginRequest> LoginRequest::withGoogle(QString userId, QString clientId, QString state,
                                                       QString codeChallenge, QString codeChallengeMethod,
                                                       QString currencyCode, QString googleIdToken, QString nonce)
{
    return std::make_shared<LoginRequest>(std::move(userId), std::move(clientId), std::move(state),
                                          std::move(codeChallenge), std::move(codeChallengeMethod),
                                          std::move(currencyCode), std::nullopt, std::nullopt, std::move(googleIdToken),
                                          std::nullopt, std::move(nonce));
}

// Differs from withGoogle only in the slot the token takes: the tenth argument instead of the
// ninth. A token in the wrong slot would be sent under the other provider's key.
std::shared_ptr<LoginRequest> LoginRequest::withApple(QString userId, QString clientId, QString state,
                                                      QString codeChallenge, QString codeChallengeMethod,
                                                      QString currencyCode, QString appleIdToken, QString nonce)
{
    return std::make_shared<LoginRequest>(std::move(userId), std::move(clientId), std::move(state),
                                          std::move(codeChallenge), std::move(codeChallengeMethod),
                                          std::move(currencyCode), std::nullopt, std::nullopt, std::nullopt,
                                          std::move(appleIdToken), std::move(nonce));
}

HttpMethod LoginRequest::method() const
{
    return HttpMethod::POST;
}

QString LoginRequest::contentType() const
{
    return QStringLiteral("application/json");
}

QString LoginRequest::path() const
{
    return QStringLiteral("oauth/login");
}

QByteArray LoginRequest::body() const
{
    // The order of this list has no effect on the output, because QVariantMap sorts by key:
    // "client_id" is written before "user_id".
    QVariantMap members{{QStringLiteral("user_id"), m_userId},
                        {QStringLiteral("client_id"), m_clientId},
                        {QStringLiteral("state"), m_state},
                        {QStringLiteral("code_challenge"), m_codeChallenge},
                        {QStringLiteral("code_challenge_method"), m_codeChallengeMethod},
                        {QStringLiteral("currency_code"), m_currencyCode}};
    // Tests presence, not emptiness: std::nullopt leaves the key out altogether, whereas an empty
    // text is written as "". The lambda changes the map by reference, so its calls must come
    // before jsonBody reads it.
    const auto addPresent = [&members](const char* key, const std::optional<QString>& value) {
        if (value)
            members.insert(QString::fromLatin1(key), *value);
    };
    addPresent("email", m_email);
    addPresent("password", m_password);
    addPresent("google_id_token", m_googleIdToken);
    addPresent("apple_id_token", m_appleIdToken);
    addPresent("nonce", m_nonce);
    return jsonBody(members);
}

} // namespace torvane
