#pragma once

#include <QString>

#include <functional>

namespace torvane {

// The desktop's store of secrets (the Secret Service keyring), one entry per
// key under the program's service name. Every call starts at once, returns
// without waiting and calls back once, later, on the thread that made the
// call (the GUI thread); callbacks never run after the store is destroyed.
class ISecretStore {
public:
    enum class Status {
        Ok,
        // The key has no entry.
        NotFound,
        // No keyring service, or it refused to answer: the caller keeps the
        // secret elsewhere.
        Unavailable,
    };
    // The secret is empty unless the status is Ok. The message says why the
    // keyring could not be used; it never holds a secret.
    using ReadCallback = std::function<void(Status status, const QString& secret, const QString& message)>;
    using WriteCallback = std::function<void(Status status, const QString& message)>;

    virtual ~ISecretStore() = default;

    virtual void read(const QString& key, ReadCallback done) = 0;
    virtual void write(const QString& key, const QString& secret, WriteCallback done) = 0;
    // Removing a key without an entry succeeds.
    virtual void remove(const QString& key, WriteCallback done) = 0;
};

} // namespace torvane
