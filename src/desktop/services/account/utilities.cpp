/*
 * Keeps the process's tokens and device identifier and supplies small facts about the system. The
 * access token and its expiry live in a cache in memory behind a mutex, while the refresh token
 * and the device identifier go through LocalSettings.
 */
#include "services/account/utilities.h"

#include "services/constants.h"
#include "services/settings/localsettings.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QSysInfo>

#include <mutex>

namespace torvane {
namespace {

// The access token and its expiry: written by the token repository on the
// GUI thread, read by requests and pages anywhere.
struct TokenCache {
    std::mutex lock;
    QString accessToken;
    std::shared_ptr<QDateTime> expiry;
};

// The local static is built on first use, and the language makes that thread-safe, so callers need
// no set-up order.
TokenCache& tokenCache()
{
    static TokenCache cache;
    return cache;
}

char hexDigit(quint32 value)
{
    // The mask keeps the index between 0 and 15, inside the text: 10 gives 'a'.
    return "0123456789abcdef"[value & 0x0f];
}

} // namespace

QString currencySymbol()
{
    return QLocale::system().currencySymbol(QLocale::CurrencyIsoCode);
}

QString storedAccessToken()
{
    TokenCache& cache = tokenCache();
    std::lock_guard lock(cache.lock);
    return cache.accessToken;
}

std::shared_ptr<QDateTime> storedAccessTokenExpiry()
{
    TokenCache& cache = tokenCache();
    std::lock_guard lock(cache.lock);
    return cache.expiry;
}

QString storedRefreshToken()
{
    return LocalSettings::instance()->refreshToken();
}

void storeTokens(const QString& refreshToken, const QString& accessToken, const std::optional<QDateTime>& expiry)
{
    storeRefreshToken(refreshToken);
    storeAccessToken(accessToken, expiry);
}

void storeRefreshToken(const QString& refreshToken)
{
    LocalSettings::instance()->setRefreshToken(refreshToken);
}

void storeAccessToken(const QString& accessToken, const std::optional<QDateTime>& expiry)
{
    TokenCache& cache = tokenCache();
    std::lock_guard lock(cache.lock);
    cache.accessToken = accessToken;
    // A new object for each expiry, so a reader still holding the earlier pointer keeps an
    // unchanged value.
    cache.expiry = expiry ? std::make_shared<QDateTime>(*expiry) : nullptr;
}

QString deviceUuid()
{
    // One caller at a time, so that two first callers don't make two ids.
    static std::mutex lock;
    std::lock_guard guard(lock);
    const auto settings = LocalSettings::instance();
    QString uuid = settings->deviceUuid();
    if (uuid.isEmpty()) {
        uuid = QString::fromStdString(generateUuid());
        settings->setDeviceUuid(uuid);
    }
    return uuid;
}

QString userAgent()
{
    // The arg() with several texts fills all places in one pass, so a "%1" inside a value stays as
    // it is.
    return QStringLiteral("OBDTorvane/%1 (Qt %2; %3 %4)")
        .arg(QString::fromLatin1(kAppVersion), QString::fromLatin1(qVersion()), osName(), osVersion());
}

std::string generateUuid()
{
    QRandomGenerator* random = QRandomGenerator::system();
    std::string uuid;
    // The groups are 8-4-4-4-12: 32 digits and 4 hyphens make the 36 characters reserved.
    uuid.reserve(36);
    auto digits = [&](int count) {
        for (int i = 0; i < count; ++i)
            uuid += hexDigit(random->bounded(16u));
    };
    digits(8);
    uuid += '-';
    digits(4);
    // The third group starts with the fixed version digit 4, so only three random digits follow.
    uuid += "-4";
    digits(3);
    uuid += '-';
    // bounded(4u) gives 0 to 3, so this digit is 8, 9, a or b, which marks the standard UUID
    // variant.
    uuid += hexDigit(8 + random->bounded(4u));
    digits(3);
    uuid += '-';
    digits(12);
    return uuid;
}

QString osName()
{
    return QSysInfo::productType();
}

QString osVersion()
{
    return QSysInfo::productVersion();
}

} // namespace torvane
