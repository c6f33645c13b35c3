// Account and request utilities: the fetch throttle, identifiers, the user
// agent, the token cache and the web API's base address.
#include "fakesecretstore.h"
#include "logcapture.h"
#include "services/account/ratelimiter.h"
#include "services/account/utilities.h"
#include "services/constants.h"
#include "services/settings/localsettings.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace torvane {
namespace {

using namespace std::chrono_literals;

class RateLimiterTest : public ::testing::Test {
protected:
    std::chrono::steady_clock::time_point now{};
    RateLimiter limiter{600, [this] { return now; }};
};

TEST_F(RateLimiterTest, DueStrictlyAfterInterval)
{
    EXPECT_TRUE(limiter.shouldFetch("ALL"));
    limiter.markFetched("ALL");
    EXPECT_FALSE(limiter.shouldFetch("ALL"));
    now += 600000ms;
    EXPECT_FALSE(limiter.shouldFetch("ALL"));
    now += 1ms;
    EXPECT_TRUE(limiter.shouldFetch("ALL"));
}

TEST_F(RateLimiterTest, AllMarksAndForgetsEveryKey)
{
    limiter.markFetched("user");
    now += 500s;
    limiter.markFetched("ALL");
    now += 200s;
    EXPECT_FALSE(limiter.shouldFetch("user")) << "marked again with ALL";

    limiter.reset("ALL");
    EXPECT_TRUE(limiter.shouldFetch("user"));
    EXPECT_TRUE(limiter.shouldFetch("ALL"));
}

TEST_F(RateLimiterTest, ResetOfOneKeyForgetsAll)
{
    limiter.markFetched("ALL");
    limiter.markFetched("user");
    limiter.markFetched("vehicles");
    limiter.reset("user");
    EXPECT_TRUE(limiter.shouldFetch("user"));
    EXPECT_TRUE(limiter.shouldFetch("ALL"));
    EXPECT_FALSE(limiter.shouldFetch("vehicles"));
}

TEST(UserDataRateLimiter, IsOneProcessWideThrottle)
{
    RateLimiter& limiter = userDataRateLimiter();
    EXPECT_EQ(&limiter, &userDataRateLimiter());
    limiter.reset(kRateLimiterAll);
    EXPECT_TRUE(limiter.shouldFetch(kRateLimiterAll));
    limiter.markFetched(kRateLimiterAll);
    EXPECT_FALSE(limiter.shouldFetch(kRateLimiterAll));
    limiter.reset(kRateLimiterAll);
}

void expectVersion4Uuid(const std::string& uuid)
{
    static const QRegularExpression layout(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(layout.match(QString::fromStdString(uuid)).hasMatch()) << uuid;
}

TEST(Uuid, VersionFourLayoutAndRandom)
{
    std::set<std::string> seen;
    std::set<char> variants;
    for (int i = 0; i < 2000; ++i) {
        const std::string uuid = generateUuid();
        ASSERT_EQ(uuid.size(), 36u);
        expectVersion4Uuid(uuid);
        variants.insert(uuid[19]);
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 2000u);
    EXPECT_EQ(variants, (std::set<char>{'8', '9', 'a', 'b'}));
}

TEST(DeviceUuid, MadeOnceAndKept)
{
    const QString first = deviceUuid();
    ASSERT_EQ(first.size(), 36);
    EXPECT_EQ(first.at(14), QLatin1Char('4'));
    EXPECT_TRUE(QStringLiteral("89ab").contains(first.at(19)));
    EXPECT_EQ(deviceUuid(), first);
    EXPECT_EQ(LocalSettings::instance()->deviceUuid(), first);
    // A new store over the same file (the next run) finds it.
    EXPECT_EQ(LocalSettings::create([] { return std::make_unique<test::FakeSecretStore>(); })->deviceUuid(), first);
}

TEST(UserAgent, NamesVersionQtAndSystem)
{
    EXPECT_EQ(userAgent(),
              QStringLiteral("OBDTorvane/5.4.0 (Qt %1; %2 %3)")
                  .arg(QString::fromLatin1(qVersion()), QSysInfo::productType(), QSysInfo::productVersion()));
    EXPECT_EQ(QString::fromLatin1(kAppVersion), QStringLiteral("5.4.0"));
}

TEST(TokenCache, StoredInMemoryWithOptionalExpiry)
{
    const QDateTime expiry = QDateTime::currentDateTimeUtc().addSecs(3600);
    storeTokens(QStringLiteral("refresh-1"), QStringLiteral("access-1"), expiry);
    EXPECT_EQ(storedAccessToken(), QStringLiteral("access-1"));
    ASSERT_TRUE(storedAccessTokenExpiry());
    EXPECT_EQ(*storedAccessTokenExpiry(), expiry);
    EXPECT_EQ(storedRefreshToken(), QStringLiteral("refresh-1"));

    storeTokens(QStringLiteral("refresh-2"), QStringLiteral("access-2"));
    EXPECT_EQ(storedAccessToken(), QStringLiteral("access-2"));
    EXPECT_FALSE(storedAccessTokenExpiry());
    EXPECT_EQ(storedRefreshToken(), QStringLiteral("refresh-2"));

    storeTokens({}, {});
    EXPECT_TRUE(storedRefreshToken().isEmpty());
    EXPECT_TRUE(storedAccessToken().isEmpty());
}

TEST(CurrencySymbol, IsoCodeOrEmpty)
{
    const QString code = currencySymbol();
    if (QLocale::system().language() == QLocale::C)
        EXPECT_TRUE(code.isEmpty());
    else
        EXPECT_TRUE(code.isEmpty() || QRegularExpression(QStringLiteral("^[A-Z]{3}$")).match(code).hasMatch())
            << code.toStdString();
}

class ApiBaseUrlTest : public ::testing::Test {
protected:
    void TearDown() override { setApiBaseUrl({}); }
};

TEST_F(ApiBaseUrlTest, LoopbackOverridesTaken)
{
    const QString builtIn = apiBaseUrl();
    EXPECT_TRUE(builtIn.endsWith(QLatin1Char('/')));
    if (qEnvironmentVariableIsEmpty(kApiBaseUrlVariable)) {
        EXPECT_EQ(builtIn, QStringLiteral("https://api.obdtorvane.invalid/"));
    }

    struct Case {
        const char* url;
        const char* base;
    };
    for (const Case& c : {Case{"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
                          Case{"https://localhost:4443/api/", "https://localhost:4443/api/"},
                          Case{"http://[::1]:9000/", "http://[::1]:9000/"}}) {
        EXPECT_TRUE(setApiBaseUrl(QString::fromLatin1(c.url))) << c.url;
        EXPECT_EQ(apiBaseUrl(), QString::fromLatin1(c.base));
    }
    setApiBaseUrl({});
    EXPECT_EQ(apiBaseUrl(), builtIn);
}

TEST_F(ApiBaseUrlTest, OtherOverridesRefusedWithOneError)
{
    const QString before = apiBaseUrl();
    for (const char* url :
         {"http://example.org/", "ftp://127.0.0.1/", "http://127.0.0.2/", "http://user:secret@127.0.0.1/",
          "http://127.0.0.1.example.org/", "file:///tmp/api", "127.0.0.1:8080"}) {
        obd::test::LogCapture log;
        EXPECT_FALSE(setApiBaseUrl(QString::fromLatin1(url))) << url;
        EXPECT_EQ(apiBaseUrl(), before);
        ASSERT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR).size(), 1u) << url;
        EXPECT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.texts()[0].find("secret"), std::string::npos);
    }
}

} // namespace
} // namespace torvane
