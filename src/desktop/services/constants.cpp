/*
 * Resolves the addresses the program talks to. The API base is one locked, process-wide value,
 * filled on first use from the build default or the environment and replaceable at run time. The
 * crash upload address is worked out afresh on each call, and the web pages are fixed by the
 * build. Overrides of the first two pass the same loopback check.
 */
#include "services/constants.h"

#include "common/tracelogger.h"
#include "services/buildconfig.h"

#include <QUrl>

#include <mutex>

namespace torvane {
namespace {

struct ApiBase {
    std::mutex lock;
    QString url;
    bool initialised = false;
};

ApiBase& apiBase()
{
    static ApiBase base;
    return base;
}

QString withSlash(QString url)
{
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

// Only a server on this machine may stand in for the web API.
bool isLoopbackServer(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    if (!url.userInfo().isEmpty())
        return false;
    const QString host = url.host().toLower();
    // The whole host is compared, so "localhost.example.com" fails although it begins with an
    // allowed name. QUrl gives an IPv6 host without its brackets.
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost");
}

void refuse(const QString& url)
{
    // Without user information: a password never reaches the log.
    LOG_ERROR << "Ignored API base address override " << QUrl(url).toDisplayString(QUrl::RemoveUserInfo).toStdString()
              << ": only http or https on 127.0.0.1, [::1] or localhost";
}

// Caller holds the lock.
void initialise(ApiBase& base)
{
    if (base.initialised)
        return;
    // Set before the environment is read, so a refused override is logged once and not on each
    // call.
    base.initialised = true;
    base.url = withSlash(QStringLiteral(TORVANE_API_BASE_URL_DEFAULT));
    const QString overridden = qEnvironmentVariable(kApiBaseUrlVariable);
    if (overridden.isEmpty())
        return;
    if (isLoopbackServer(overridden))
        base.url = withSlash(overridden);
    else
        refuse(overridden);
}

} // namespace

QString apiBaseUrl()
{
    ApiBase& base = apiBase();
    std::lock_guard lock(base.lock);
    initialise(base);
    return base.url;
}

bool setApiBaseUrl(const QString& url)
{
    ApiBase& base = apiBase();
    std::lock_guard lock(base.lock);
    // Must come first: otherwise the next apiBaseUrl() would still initialise and overwrite the
    // address set here.
    initialise(base);
    if (url.isEmpty()) {
        base.url = withSlash(QStringLiteral(TORVANE_API_BASE_URL_DEFAULT));
        return true;
    }
    if (!isLoopbackServer(url)) {
        refuse(url);
        return false;
    }
    base.url = withSlash(url);
    return true;
}

QString crashIngestUrl()
{
    const QString overridden = qEnvironmentVariable(kCrashIngestUrlVariable);
    if (!overridden.isEmpty()) {
        if (isLoopbackServer(overridden))
            return overridden;
        LOG_ERROR << "Ignored crash upload address override "
                  << QUrl(overridden).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toStdString()
                  << ": only http or https on 127.0.0.1, [::1] or localhost";
    }
    return QStringLiteral(TORVANE_CRASH_INGEST_URL_DEFAULT);
}

QString webHomeUrl()
{
    return QStringLiteral(TORVANE_WEB_HOME_URL);
}

QString webDownloadUrl()
{
    return QStringLiteral(TORVANE_WEB_DOWNLOAD_URL);
}

} // namespace torvane
