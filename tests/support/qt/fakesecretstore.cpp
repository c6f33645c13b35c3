/*
 * Answers keyring reads, writes and removals from a map in memory. Each call counts itself at once
 * but looks at the shared state only when its queued answer runs, so the calling thread needs a
 * turning event loop. Reads can be parked in the state until a test releases them; writes and
 * removals are never parked.
 */
#include "fakesecretstore.h"

#include <QPointer>
#include <QTimer>

namespace torvane::test {

namespace {
const QString kUnavailable = QStringLiteral("No keyring service (fake)");
}

void FakeSecretStore::State::releaseReads()
{
    holdReads = false;
    auto reads = std::move(heldReads);
    heldReads.clear();
    for (auto& read : reads)
        read();
}

FakeSecretStore::FakeSecretStore(std::shared_ptr<State> state)
    : m_state(std::move(state))
    , m_context(std::make_unique<QObject>())
{
}

FakeSecretStore::~FakeSecretStore() = default;

std::shared_ptr<FakeSecretStore::State> FakeSecretStore::processState()
{
    static const auto state = std::make_shared<State>();
    return state;
}

void FakeSecretStore::later(std::function<void()> function)
{
    // The callers' functions capture this; with m_context as the timer's context, destroying the
    // store drops them before they can use it.
    QTimer::singleShot(0, m_context.get(), std::move(function));
}

void FakeSecretStore::read(const QString& key, ReadCallback done)
{
    ++m_state->reads;
    // The state is looked up when the answer runs, not when read is called: a key removed while
    // its read is held gives NotFound on release.
    auto answer = [this, key, done = std::move(done)] {
        if (!m_state->available)
            done(Status::Unavailable, {}, kUnavailable);
        else if (m_state->entries.contains(key))
            done(Status::Ok, m_state->entries.value(key), {});
        else
            done(Status::NotFound, {}, {});
    };
    if (m_state->holdReads) {
        // Held reads still go through the event loop when released.
        QPointer<QObject> context = m_context.get();
        // The state can outlive the store, so a read released after the store is gone finds
        // context null and never calls done.
        m_state->heldReads.push_back([context, answer] {
            if (context)
                QTimer::singleShot(0, context, answer);
        });
        return;
    }
    later(std::move(answer));
}

void FakeSecretStore::write(const QString& key, const QString& secret, WriteCallback done)
{
    ++m_state->writes;
    later([this, key, secret, done = std::move(done)] {
        if (!m_state->available) {
            done(Status::Unavailable, kUnavailable);
            return;
        }
        m_state->entries.insert(key, secret);
        done(Status::Ok, {});
    });
}

void FakeSecretStore::remove(const QString& key, WriteCallback done)
{
    ++m_state->removes;
    later([this, key, done = std::move(done)] {
        if (!m_state->available) {
            done(Status::Unavailable, kUnavailable);
            return;
        }
        m_state->entries.remove(key);
        done(Status::Ok, {});
    });
}

} // namespace torvane::test
