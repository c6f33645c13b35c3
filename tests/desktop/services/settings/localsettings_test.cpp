// The local store: scrambled values in a private file, and the refresh token
// in the desktop keyring, or in the file when there is no keyring.
#include "fakesecretstore.h"
#include "logcapture.h"
#include "platform/keychainsecretstore.h"
#include "services/settings/localsettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace torvane {
namespace {

using test::FakeSecretStore;

// A file is private when ANDing its permissions with this mask leaves no bits, whatever the owner
// may do with it.
constexpr QFile::Permissions kOthers =
    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// Opens the store's file with plain QSettings, so a test can plant or inspect values in their
// scrambled form. Destroying the returned object also writes out what was set through it.
std::unique_ptr<QSettings> rawStore()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("obdtorvane"),
                                       QStringLiteral("local"));
}

// Exchanges the two halves of each byte, which is how the key is stored. The same call undoes it:
// 0x13 becomes 0x31, the digit 1, and 0x31 becomes 0x13 again.
QByteArray swapNibbles(QByteArray bytes)
{
    for (char& byte : bytes) {
        // A plain char may be signed, and a negative one would shift in sign bits: 0xa3 has to
        // give 0x3a, not 0xfa.
        const auto value = static_cast<unsigned char>(byte);
        byte = static_cast<char>(((value & 0x0f) << 4) | (value >> 4));
    }
    return bytes;
}

// Reads the bytes on disk rather than what QSettings holds in memory. A file that cannot be opened
// gives empty bytes, in which contains() finds nothing.
QByteArray fileText()
{
    QFile file(rawStore()->fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test starts with an emptied file and a new keyring state. That state lives in the test
// rather than in LocalSettings, so dropping one instance and calling make() again stands for a
// restart of the program.
class LocalSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto store = rawStore();
        store->clear();
        store->sync();
        keyring = std::make_shared<FakeSecretStore::State>();
        // A notice that an earlier test left for a handler to come is dropped.
        LocalSettings::setNoKeyringHandler([] {});
        LocalSettings::setNoKeyringHandler({});
    }

    std::shared_ptr<LocalSettings> make()
    {
        // The factory keeps its own shared pointer to the state instead of the fixture's this, so
        // the state stays alive however late a store is made or dropped.
        auto state = keyring;
        return LocalSettings::create([state] { return std::make_unique<FakeSecretStore>(state); });
    }

    static void waitLoaded(const std::shared_ptr<LocalSettings>& settings)
    {
        // qWaitFor keeps the event loop running while it polls, for at most 5 seconds. A failed
        // ASSERT returns from this helper only, and the test that called it goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return settings->isRefreshTokenLoaded(); }, 5000));
    }

    std::shared_ptr<FakeSecretStore::State> keyring;
};

TEST_F(LocalSettingsTest, FirstUseMakesSixteenCharacterKey)
{
    auto settings = make();
    EXPECT_TRUE(settings->deviceUuid().isEmpty());
    EXPECT_TRUE(settings->email().isEmpty());
    EXPECT_TRUE(settings->refreshToken().isEmpty());

    const QByteArray stored = rawStore()->value(QStringLiteral("Random229")).toByteArray();
    ASSERT_EQ(stored.size(), 16);
    // The key is made of letters and digits before its bytes are swapped, so it is swapped back
    // for the check: an A, 0x41, is stored as 0x14. The cast is there because isalnum() is
    // undefined for negative values.
    for (char c : swapNibbles(stored))
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
}

TEST_F(LocalSettingsTest, TextsSurviveNewInstanceScrambled)
{
    const QString email = QStringLiteral("jürgen.müller+obd@exämple.org");
    const QString uuid = QStringLiteral("0f6c1b7e-2a47-4c3d-9e81-5b2f0a6d7c11");
    {
        auto settings = make();
        settings->setEmail(email);
        settings->setDeviceUuid(uuid);
    }
    const QByteArray raw = rawStore()->value(QStringLiteral("Random772")).toByteArray();
    // Scrambling works on the UTF-8 bytes and adds none: 29 characters, three of them two bytes
    // long, make 32 bytes.
    EXPECT_EQ(raw.size(), email.toUtf8().size());
    EXPECT_NE(raw, email.toUtf8());
    EXPECT_FALSE(fileText().contains("exämple"));

    auto settings = make();
    EXPECT_EQ(settings->email(), email);
    EXPECT_EQ(settings->deviceUuid(), uuid);

    // An empty text removes the key instead of storing an empty value.
    settings->setEmail({});
    EXPECT_FALSE(rawStore()->contains(QStringLiteral("Random772")));
    EXPECT_TRUE(settings->email().isEmpty());
}

// clear() takes the texts and the token but leaves Random229, so what is written afterwards is
// scrambled with the same key and a new instance can read it.
TEST_F(LocalSettingsTest, ClearKeepsKey)
{
    auto settings = make();
    settings->setEmail(QStringLiteral("a@b.cd"));
    settings->setDeviceUuid(QStringLiteral("id"));
    settings->setRefreshToken(QStringLiteral("token"));
    const QByteArray key = rawStore()->value(QStringLiteral("Random229")).toByteArray();

    settings->clear();
    EXPECT_TRUE(settings->email().isEmpty());
    EXPECT_TRUE(settings->deviceUuid().isEmpty());
    EXPECT_TRUE(settings->refreshToken().isEmpty());
    EXPECT_EQ(rawStore()->value(QStringLiteral("Random229")).toByteArray(), key);

    settings->setEmail(QStringLiteral("after@clear.io"));
    settings->finishPendingWrites(2000);
    settings.reset();
    EXPECT_EQ(make()->email(), QStringLiteral("after@clear.io"));
    EXPECT_EQ(rawStore()->value(QStringLiteral("Random229")).toByteArray(), key);
    EXPECT_FALSE(keyring->entries.contains(QStringLiteral("refresh_token")));
}

// An empty or short key cannot unscramble anything: a new key, old values dropped.
TEST_F(LocalSettingsTest, EmptyOrShortKeyIsReplaced)
{
    // The second key is well formed but short: swapped back, 0x13 and 0x23 are the digits 1 and 2,
    // two characters where 16 are needed. The second round also overwrites the key that the first
    // one made.
    for (const QByteArray& key : {QByteArray(), QByteArray("\x13\x23")}) {
        {
            auto store = rawStore();
            store->setValue(QStringLiteral("Random229"), key);
            store->setValue(QStringLiteral("Random772"), QByteArray("\x01\x02\x03"));
            store->sync();
        }
        auto settings = make();
        EXPECT_TRUE(settings->email().isEmpty());
        EXPECT_EQ(rawStore()->value(QStringLiteral("Random229")).toByteArray().size(), 16);
        settings->setEmail(QStringLiteral("new@key.org"));
        EXPECT_EQ(settings->email(), QStringLiteral("new@key.org"));
    }
}

TEST_F(LocalSettingsTest, FileIsPrivateAfterWriteAndRestart)
{
    const QString path = rawStore()->fileName();
    // With the file gone, the write below has to create it, which tests the mode of a new file and
    // not one left from before.
    QFile::remove(path);
    {
        auto settings = make();
        settings->setEmail(QStringLiteral("private@example.org"));
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(QFile::permissions(path) & kOthers, QFile::Permissions());
    }
    // A file that someone opened up is closed again at the next start.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadGroup | QFile::ReadOther));
    auto settings = make();
    EXPECT_EQ(QFile::permissions(path) & kOthers, QFile::Permissions());
    settings->setEmail(QStringLiteral("again@example.org"));
    // A save can replace the file and its mode with it, so the mode is checked after a write too.
    // The owner's read bit is checked because a file closed to everyone would also pass the mask.
    EXPECT_EQ(QFile::permissions(path) & kOthers, QFile::Permissions());
    EXPECT_TRUE(QFile::permissions(path) & QFile::ReadOwner);
}

TEST_F(LocalSettingsTest, TokenGoesToKeyringNeverToFile)
{
    const QString token = QStringLiteral("rt.9f8e7d6c5b4a39281706f5e4d3c2b1a0");
    {
        auto settings = make();
        waitLoaded(settings);
        settings->setRefreshToken(token);
        // The new token is readable at once, while the keyring write may still be running;
        // finishPendingWrites() waits up to 2000 ms for it and says whether it got done.
        EXPECT_EQ(settings->refreshToken(), token);
        EXPECT_TRUE(settings->finishPendingWrites(2000));
    }
    EXPECT_EQ(keyring->entries.value(QStringLiteral("refresh_token")), token);
    EXPECT_FALSE(rawStore()->contains(QStringLiteral("Random976")));
    EXPECT_FALSE(fileText().contains("Random976"));

    auto settings = make();
    waitLoaded(settings);
    EXPECT_EQ(settings->refreshToken(), token);

    settings->setRefreshToken({});
    EXPECT_TRUE(settings->finishPendingWrites(2000));
    EXPECT_FALSE(keyring->entries.contains(QStringLiteral("refresh_token")));
}

TEST_F(LocalSettingsTest, LoadedCallbacksRunOnceAfterRead)
{
    keyring->entries.insert(QStringLiteral("refresh_token"), QStringLiteral("stored"));
    // Holding the reads keeps the instance in its loading state until releaseReads(), so the
    // checks in between do not depend on timing.
    keyring->holdReads = true;
    auto settings = make();
    int first = 0;
    int second = 0;
    QString seen;
    settings->whenRefreshTokenLoaded([&] {
        ++first;
        seen = settings->refreshToken();
    });
    settings->whenRefreshTokenLoaded([&] { ++second; });
    QTest::qWait(20);
    EXPECT_FALSE(settings->isRefreshTokenLoaded());
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(settings->refreshToken().isEmpty());

    keyring->releaseReads();
    waitLoaded(settings);
    QCoreApplication::processEvents();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(seen, QStringLiteral("stored"));

    int late = 0;
    settings->whenRefreshTokenLoaded([&] { ++late; });
    EXPECT_EQ(late, 1) << "runs at once once the read is over";
    QTest::qWait(20);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(late, 1);
}

// A token set during the read is newer than the one being read, so the late result must not
// replace it, in memory or in the keyring.
TEST_F(LocalSettingsTest, TokenSetWhileLoadingWins)
{
    keyring->entries.insert(QStringLiteral("refresh_token"), QStringLiteral("old"));
    keyring->holdReads = true;
    auto settings = make();
    settings->setRefreshToken(QStringLiteral("new"));
    keyring->releaseReads();
    waitLoaded(settings);
    EXPECT_EQ(settings->refreshToken(), QStringLiteral("new"));
    EXPECT_TRUE(settings->finishPendingWrites(2000));
    EXPECT_EQ(keyring->entries.value(QStringLiteral("refresh_token")), QStringLiteral("new"));
}

TEST_F(LocalSettingsTest, WithoutKeyringTokenStaysInFileLoggedOnce)
{
    keyring->available = false;
    obd::test::LogCapture log;
    {
        auto settings = make();
        waitLoaded(settings);
        settings->setRefreshToken(QStringLiteral("first"));
        settings->setRefreshToken(QStringLiteral("second"));
        EXPECT_TRUE(settings->finishPendingWrites(2000));
        EXPECT_EQ(log.count("No desktop keyring"), 1);
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_INFO).size(), 1u);
    }
    EXPECT_TRUE(rawStore()->contains(QStringLiteral("Random976")));
    EXPECT_FALSE(fileText().contains("second"));
    for (const auto& text : log.texts())
        EXPECT_EQ(text.find("second"), std::string::npos) << "no token in the log";

    auto settings = make();
    // A token from the file is there before the keyring read ends, unlike one from the keyring,
    // and the failed read must not take it away.
    EXPECT_EQ(settings->refreshToken(), QStringLiteral("second"));
    waitLoaded(settings);
    EXPECT_EQ(settings->refreshToken(), QStringLiteral("second"));
    settings->setRefreshToken({});
    EXPECT_FALSE(rawStore()->contains(QStringLiteral("Random976")));
}

// The user is told once, when a sign-in is first kept in the file for want of
// a keyring: not for a token read back, removed or kept in the keyring, and a
// notice due before anyone listens goes to the first handler set.
TEST_F(LocalSettingsTest, ATokenKeptInTheFileIsToldOnce)
{
    int told = 0;
    // The class holds the handler, not an instance, and the lambda refers to the local told, so
    // the last line of the test takes it off again.
    LocalSettings::setNoKeyringHandler([&] { ++told; });
    {
        auto settings = make();
        waitLoaded(settings);
        settings->setRefreshToken(QStringLiteral("in-keyring"));
        EXPECT_TRUE(settings->finishPendingWrites(2000));
        settings->setRefreshToken({});
        EXPECT_TRUE(settings->finishPendingWrites(2000));
    }
    EXPECT_EQ(told, 0);

    keyring->available = false;
    {
        auto settings = make();
        waitLoaded(settings);
        settings->setRefreshToken({});
        EXPECT_EQ(told, 0);
        settings->setRefreshToken(QStringLiteral("first"));
        EXPECT_EQ(told, 1);
        settings->setRefreshToken(QStringLiteral("second"));
        EXPECT_EQ(told, 1);
    }
    // Read back in the next run: nothing new is kept.
    EXPECT_EQ(make()->refreshToken(), QStringLiteral("second"));
    EXPECT_EQ(told, 1);

    // A token set while the keyring is read, and a keyring that fails at the write.
    keyring->holdReads = true;
    // A new instance tells again for its own first token: told goes from 1 to 2.
    auto loading = make();
    loading->setRefreshToken(QStringLiteral("while-loading"));
    keyring->releaseReads();
    waitLoaded(loading);
    EXPECT_EQ(told, 2);
    keyring->holdReads = false;
    keyring->available = true;
    auto failing = make();
    waitLoaded(failing);
    keyring->available = false;
    // With no handler set the notice is held back and told stays 2; setting one below delivers it
    // within the call, which makes 3.
    LocalSettings::setNoKeyringHandler({});
    failing->setRefreshToken(QStringLiteral("late"));
    EXPECT_TRUE(failing->finishPendingWrites(2000));
    EXPECT_EQ(told, 2);
    LocalSettings::setNoKeyringHandler([&] { ++told; });
    EXPECT_EQ(told, 3);
    LocalSettings::setNoKeyringHandler({});
}

TEST_F(LocalSettingsTest, TokenLeftInFileMovesIntoWorkingKeyring)
{
    keyring->available = false;
    {
        auto settings = make();
        waitLoaded(settings);
        settings->setRefreshToken(QStringLiteral("kept-in-file"));
    }
    ASSERT_TRUE(rawStore()->contains(QStringLiteral("Random976")));

    keyring->available = true;
    auto settings = make();
    waitLoaded(settings);
    EXPECT_EQ(settings->refreshToken(), QStringLiteral("kept-in-file"));
    // The move into the keyring is a pending write like any other; once it is done the file's copy
    // must be gone.
    EXPECT_TRUE(settings->finishPendingWrites(2000));
    EXPECT_EQ(keyring->entries.value(QStringLiteral("refresh_token")), QStringLiteral("kept-in-file"));
    EXPECT_FALSE(rawStore()->contains(QStringLiteral("Random976")));
}

TEST_F(LocalSettingsTest, KeyringThatFailsLaterHandsTokenToFile)
{
    obd::test::LogCapture log;
    auto settings = make();
    waitLoaded(settings);
    // The instance has loaded from a working keyring, so the loss comes to light in the write,
    // which then puts the token in the file.
    keyring->available = false;
    settings->setRefreshToken(QStringLiteral("late"));
    EXPECT_TRUE(settings->finishPendingWrites(2000));
    EXPECT_EQ(log.count("No desktop keyring"), 1);
    EXPECT_TRUE(rawStore()->contains(QStringLiteral("Random976")));
    // Once the keyring has failed, a token goes straight to the file: a second instance reads it
    // with no wait for pending writes, and no second log line comes.
    settings->setRefreshToken(QStringLiteral("later"));
    EXPECT_EQ(make()->refreshToken(), QStringLiteral("later"));
    EXPECT_EQ(log.count("No desktop keyring"), 1);
}

// As in CI: QtKeychain itself, with no session bus and so no Secret Service.
TEST_F(LocalSettingsTest, RealKeychainWithoutServiceFallsBackOnce)
{
    // These have to be in place before the store is made. Without the desktop variables QtKeychain
    // does not take the session for KDE and turn to KWallet. They stay changed for the rest of the
    // process.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/torvane-test-bus");
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("KDE_FULL_SESSION");
    qunsetenv("KDE_SESSION_VERSION");
    qunsetenv("DESKTOP_SESSION");
    obd::test::LogCapture log;
    auto settings =
        LocalSettings::create([] { return std::make_unique<KeychainSecretStore>(QStringLiteral("obdtorvane-test")); });
    waitLoaded(settings);
    settings->setRefreshToken(QStringLiteral("ci-token"));
    EXPECT_TRUE(settings->finishPendingWrites(5000));
    EXPECT_EQ(log.count("No desktop keyring"), 1);
    EXPECT_TRUE(rawStore()->contains(QStringLiteral("Random976")));
    EXPECT_EQ(settings->refreshToken(), QStringLiteral("ci-token"));
    settings->setRefreshToken({});
    EXPECT_EQ(log.count("No desktop keyring"), 1);
}

} // namespace
} // namespace torvane
