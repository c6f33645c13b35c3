/*
 * Turns each keyring request into one QtKeychain job that runs on its own and reports back through
 * a callback. A request builds a job for the stored service name and the key, connects its
 * finished signal to a lambda that owns the callback, and only then starts it. When the job ends,
 * its error is reduced to one of three statuses and passed on with a message that is filled only
 * when the keyring could not be used.
 */
#include "platform/keychainsecretstore.h"

#include <qt6keychain/keychain.h>

namespace torvane {
namespace {

ISecretStore::Status statusOf(const QKeychain::Job* job)
{
    switch (job->error()) {
    case QKeychain::NoError:
        return ISecretStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return ISecretStore::Status::NotFound;
    // Any error but the two above, such as denied access, counts as the keyring being unusable.
    default:
        return ISecretStore::Status::Unavailable;
    }
}

template <typename JobType>
JobType* makeJob(const QString& service, const QString& key, QObject* parent)
{
    auto* job = new JobType(service, parent);
    job->setKey(key);
    // The job deletes itself after finished, so a callback may use it only while it runs.
    job->setAutoDelete(true);
    // Never the plain-text settings file of QtKeychain.
    job->setInsecureFallback(false);
    return job;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(const QString& service, QObject* parent)
    : QObject(parent)
    , m_service(service)
{
}

// The jobs are children of the store: destroying it ends them without a call back.
KeychainSecretStore::~KeychainSecretStore() = default;

void KeychainSecretStore::read(const QString& key, ReadCallback done)
{
    auto* job = makeJob<QKeychain::ReadPasswordJob>(m_service, key, this);
    connect(job, &QKeychain::Job::finished, this, [done = std::move(done)](QKeychain::Job* finished) {
        auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
        const Status status = statusOf(read);
        // NotFound comes with both strings empty, since a missing entry is no failure to explain.
        done(status, status == Status::Ok ? read->textData() : QString(),
             status == Status::Unavailable ? read->errorString() : QString());
    });
    job->start();
}

void KeychainSecretStore::write(const QString& key, const QString& secret, WriteCallback done)
{
    auto* job = makeJob<QKeychain::WritePasswordJob>(m_service, key, this);
    job->setTextData(secret);
    connect(job, &QKeychain::Job::finished, this, [done = std::move(done)](QKeychain::Job* finished) {
        const Status status = statusOf(finished);
        done(status, status == Status::Unavailable ? finished->errorString() : QString());
    });
    job->start();
}

void KeychainSecretStore::remove(const QString& key, WriteCallback done)
{
    auto* job = makeJob<QKeychain::DeletePasswordJob>(m_service, key, this);
    connect(job, &QKeychain::Job::finished, this, [done = std::move(done)](QKeychain::Job* finished) {
        // An entry that is already gone is what the caller wanted.
        const Status status = statusOf(finished) == Status::NotFound ? Status::Ok : statusOf(finished);
        done(status, status == Status::Unavailable ? finished->errorString() : QString());
    });
    job->start();
}

} // namespace torvane
