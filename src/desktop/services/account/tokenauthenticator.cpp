/*
 * Decides from the URL whether a request needs a bearer token, adds the stored one, and merges
 * overlapping refreshes into a single one. authenticate queues its callback behind one forced
 * update of the TokenRepository; finish then empties the queue and passes that update's outcome
 * on. authorize reads the token at the moment it is called, so it belongs after a successful
 * refresh. The mutex guards the queue and the in-progress flag.
 */
#include "services/account/tokenauthenticator.h"

#include "services/account/errors/runtimeerror.h"
#include "services/account/tokenrepository.h"

#include <QUrl>

#include <vector>

namespace torvane {

namespace {

const std::string kFailedToAuthenticate = "Failed to authenticate";

} // namespace

TokenAuthenticator::TokenAuthenticator(std::shared_ptr<TokenRepository> repository)
    : m_repository(std::move(repository))
    , m_alive(std::make_shared<bool>(true))
{
}

TokenAuthenticator::~TokenAuthenticator() = default;

void TokenAuthenticator::authenticate(Callback callback)
{
    std::unique_lock lock(m_mutex);
    if (!m_queue.push(callback)) {
        // Full: this one cannot hear the running refresh; it fails now
        // instead of never.
        lock.unlock();
        Result<Unit, Error> result;
        result.error = std::make_shared<RuntimeError>(kFailedToAuthenticate);
        callback(std::move(result));
        return;
    }
    if (m_inProgress)
        return;
    m_inProgress = true;
    // Released before update, which answers at once when no refresh token is stored: finish would
    // then lock the same non-recursive mutex again and deadlock.
    lock.unlock();

    std::weak_ptr<bool> alive = m_alive;
    m_repository->update(true, [this, alive](Result<bool, Error> result) {
        if (alive.expired())
            return;
        finish(result.value && *result.value);
    });
}

void TokenAuthenticator::finish(bool refreshed)
{
    std::vector<Callback> waiting;
    {
        // Clearing the flag and emptying the queue under one lock leaves no gap: a later callback
        // starts its own refresh instead of waiting for one already over.
        std::lock_guard lock(m_mutex);
        m_inProgress = false;
        Callback callback;
        while (m_queue.pop(callback))
            waiting.push_back(std::move(callback));
    }
    // One outcome for all; called outside the lock, oldest first, so that a
    // waiter may send again through this authenticator.
    Result<Unit, Error> outcome;
    if (refreshed)
        outcome.value = std::make_shared<Unit>();
    else
        outcome.error = std::make_shared<RuntimeError>(kFailedToAuthenticate);
    std::weak_ptr<bool> alive = m_alive;
    for (Callback& callback : waiting) {
        // A callback may destroy the authenticator. The list and the outcome are locals, so the
        // loop can still end cleanly here.
        if (alive.expired())
            return;
        callback(outcome);
    }
}

bool TokenAuthenticator::needsAuthorization(const QString& url)
{
    // Looks for the parts anywhere in the URL text, both slashes included: a URL with
    // "/oauth/token" gives false.
    return !url.contains(QLatin1String("/oauth/")) && !url.contains(QLatin1String("/app/")) &&
           !url.contains(QLatin1String("/user/"));
}

bool TokenAuthenticator::needsRefresh(const std::shared_ptr<QNetworkRequest>& request) const
{
    return needsAuthorization(request->url().toString()) && !m_repository->isAccessTokenValid();
}

std::shared_ptr<QNetworkRequest> TokenAuthenticator::authorize(const std::shared_ptr<QNetworkRequest>& request) const
{
    if (needsAuthorization(request->url().toString()))
        request->setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(m_repository->accessToken()).toLatin1());
    return request;
}

} // namespace torvane
