#pragma once

// The set-up of the account tests (services and dialogs) that talk to the fake
// web API: a server of their own, no tokens, no stored user, a data folder for
// the user file and a short transfer time-out.

#include "fakeapiserver.h"
#include "logcapture.h"
#include "services/account/router.h"
#include "services/account/userdao.h"
#include "services/account/utilities.h"
#include "services/replylimits.h"
#include "services/settings/localsettings.h"
#include "waituntil.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace torvane::test {

class AccountServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(api.start());
        Router::setTransferTimeoutForTesting(5000);
        LocalSettings::instance()->clear();
        storeTokens(QString(), QString());
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        ASSERT_TRUE(data.contains("torvane-test-"));
        ASSERT_TRUE(QDir().mkpath(data + "/obdtorvane"));
        UserDao::instance()->remove();
    }
    void TearDown() override
    {
        Router::setTransferTimeoutForTesting(0);
        setRequestDeadlineForTesting(0);
        storeTokens(QString(), QString());
        LocalSettings::instance()->clear();
        UserDao::instance()->remove();
    }

    // A refresh token the server knows, stored as if from an earlier run;
    // no access token yet.
    QString storeKnownRefreshToken()
    {
        const QString token = api.issueRefreshToken();
        storeTokens(token, QString());
        return token;
    }
    // A valid access token the server takes, as after a sign-in.
    void signIn()
    {
        storeKnownRefreshToken();
        const int before = api.requestCount();
        // The server hands out the access token at the next token request;
        // one is sent by hand here, through a raw refresh.
        QNetworkAccessManager manager;
        QNetworkRequest request(api.http().url("oauth/token"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        std::unique_ptr<QNetworkReply> reply(manager.post(
            request, "client_id=x&grant_type=refresh_token&refresh_token=" + api.lastRefreshToken().toLatin1()));
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        ASSERT_EQ(api.requestCount(), before + 1);
        storeTokens(api.lastRefreshToken(), api.currentAccessToken(), QDateTime::currentDateTimeUtc().addSecs(3600));
    }

    FakeApiServer api;
};

} // namespace torvane::test
