#pragma once

// Small functions shared by the account feature and the web requests: the
// currency code, the tokens, the device identifier, the user agent, UUIDs and
// the operating system's name and version.

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace torvane {

// ISO 4217 code of the system locale's currency ("EUR"); empty when the
// locale has none (the C locale).
QString currencySymbol();

// The access token and its expiry, kept in memory only.
QString storedAccessToken();
std::shared_ptr<QDateTime> storedAccessTokenExpiry();
// The refresh token of the local store (the desktop keyring).
QString storedRefreshToken();
// Stores the refresh token (empty removes it), the access token and its
// expiry (none when not given).
void storeTokens(const QString& refreshToken, const QString& accessToken,
                 const std::optional<QDateTime>& expiry = std::nullopt);
// The two halves of storeTokens: the refresh token alone, in the local store;
// the access token and its expiry alone, in memory.
void storeRefreshToken(const QString& refreshToken);
void storeAccessToken(const QString& accessToken, const std::optional<QDateTime>& expiry);

// The installation's device identifier: made on first need and kept in the
// local store from run to run.
QString deviceUuid();

// "OBDTorvane/<version> (Qt <Qt version>; <os name> <os version>)".
QString userAgent();

// A new random version-4 UUID text: 36 characters, lower-case hexadecimal
// digits from the system's random source.
std::string generateUuid();

// The operating system's name and version as Qt reports them ("debian", "12").
QString osName();
QString osVersion();

} // namespace torvane
