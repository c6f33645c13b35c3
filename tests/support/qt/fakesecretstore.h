#pragma once

#include "platform/isecretstore.h"

#include <QMap>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace torvane::test {

// A desktop keyring in memory. Answers arrive later on the caller's thread,
// like the real one's; the state can be shared by several stores (one per
// LocalSettings instance) and looked at by the test.
class FakeSecretStore : public ISecretStore {
public:
    struct State {
        QMap<QString, QString> entries;
        // False: every call answers Unavailable, as without a keyring service.
        bool available = true;
        // True: reads wait until releaseReads().
        bool holdReads = false;
        int reads = 0;
        int writes = 0;
        int removes = 0;
        // Runs the reads held back so far.
        void releaseReads();

        std::vector<std::function<void()>> heldReads;
    };

    explicit FakeSecretStore(std::shared_ptr<State> state = processState());
    ~FakeSecretStore() override;

    // The state behind the stores that the GUI test main gives the program.
    static std::shared_ptr<State> processState();

    void read(const QString& key, ReadCallback done) override;
    void write(const QString& key, const QString& secret, WriteCallback done) override;
    void remove(const QString& key, WriteCallback done) override;

private:
    void later(std::function<void()> function);

    std::shared_ptr<State> m_state;
    // Answers are delivered through this object: none after the store is gone.
    std::unique_ptr<QObject> m_context;
};

} // namespace torvane::test
