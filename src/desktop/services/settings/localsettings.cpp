/*
 * Keeps the device UUID, the e-mail address and the refresh token. The first two live scrambled in
 * a settings file; the token belongs in the desktop keyring and falls back to the file when there
 * is none. LocalSettings forwards to State, whose lock guards the values in memory and the file,
 * while keyring calls run on the application's thread through posted tasks. start() begins the one
 * keyring read, and tokens set meanwhile wait for onRead; afterwards pumpWrites and onWritten take
 * turns until the newest token is stored. Notices and callbacks go out after State's lock is
 * released.
 */
#include "services/settings/localsettings.h"

#include "common/tracelogger.h"
#include "platform/isecretstore.h"
#include "platform/keychainsecretstore.h"
#include "services/settings/lockedsettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <vector>

namespace torvane {
namespace {

// Entry names in the settings file. Changing this first one would make setUpKey find no key and
// drop the values of the other three.
const QString kKeyName = QStringLiteral("Random229");
const QString kDeviceUuidName = QStringLiteral("Random709");
const QString kEmailName = QStringLiteral("Random772");
const QString kRefreshTokenName = QStringLiteral("Random976");

// The refresh token's entry in the desktop keyring.
const QString kSecretService = QStringLiteral("obdtorvane");
const QString kSecretKey = QStringLiteral("refresh_token");

// Length of a new key, and the least length at which a stored one is accepted.
constexpr int kKeyLength = 16;
// How long the end of the program waits for the keyring to take a new token.
constexpr int kExitWaitMs = 3000;

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOthers =
    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// Its own inverse (0x41 gives 0x14, which gives 0x41 again), so one function serves both storing
// and loading the key.
QByteArray swapNibbles(QByteArray bytes)
{
    for (char& byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        byte = static_cast<char>(((value & 0x0f) << 4) | (value >> 4));
    }
    return bytes;
}

// XOR with the repeating key undoes itself, so value() and setValue() share it. The key must not
// be empty, as its size is the divisor.
QByteArray applyKey(QByteArray bytes, const QByteArray& key)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    return bytes;
}

QByteArray randomKey()
{
    static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    QRandomGenerator* random = QRandomGenerator::system();
    QByteArray key(kKeyLength, '0');
    // bounded(62u) gives 0 to 61: the 62 characters of the alphabet without the terminating null.
    for (char& c : key)
        c = kAlphabet[random->bounded(62u)];
    return key;
}

std::mutex g_factoryLock;
LocalSettings::SecretStoreFactory g_factory;

// Returns only a maker; the store itself is built later, on the application's thread, by the task
// start() posts.
LocalSettings::SecretStoreFactory defaultFactory()
{
    return [] { return std::make_unique<KeychainSecretStore>(kSecretService); };
}

std::mutex g_noticeLock;
LocalSettings::NoKeyringHandler g_noticeHandler;
// Remembers a notice raised while no handler was set; setNoKeyringHandler delivers it. Several
// such notices become one.
bool g_noticePending = false;

// Called under the lock, so a handler being removed is never called after.
void tellNoKeyring()
{
    std::lock_guard lock(g_noticeLock);
    if (g_noticeHandler)
        g_noticeHandler();
    else
        g_noticePending = true;
}

} // namespace

// Held by shared_ptr so that posted tasks and keyring callbacks can refer to it weakly: one that
// arrives after its end finds nothing to lock and does nothing.
class LocalSettings::State : public std::enable_shared_from_this<State> {
public:
    // Moves from NotStarted through Loading to Keyring or File. Keyring still turns into File when
    // a write finds the keyring unavailable; File is final for the run.
    enum class TokenState { NotStarted, Loading, Keyring, File };

    explicit State(SecretStoreFactory factory)
        : m_factory(std::move(factory))
        , m_store(std::make_unique<LockedSettings>(QStringLiteral("obdtorvane"), QStringLiteral("local"), m_lock))
    {
        std::lock_guard lock(m_lock);
        // Before setUpKey, so that a new file is already private when the key is written to it.
        restrictFile();
        setUpKey();
        // Provisional: serves token() until onRead has settled which copy counts.
        m_token = value(kRefreshTokenName);
    }

    ~State()
    {
        // The keyring's jobs end with their store; the context goes last.
        m_secrets.reset();
    }

    // Caller holds the lock.
    QString value(const QString& name) const
    {
        if (!m_store->contains(name))
            return {};
        return QString::fromUtf8(applyKey(m_store->value(name).toByteArray(), m_key));
    }

    // Caller holds the lock.
    void setValue(const QString& name, const QString& text)
    {
        // Empty text removes the entry, so an empty value and a missing one read back alike.
        if (text.isEmpty())
            m_store->remove(name);
        else
            m_store->setValue(name, applyKey(text.toUtf8(), m_key));
        sync();
    }

    QString get(const QString& name) const
    {
        std::lock_guard lock(m_lock);
        return value(name);
    }

    void set(const QString& name, const QString& text)
    {
        std::lock_guard lock(m_lock);
        setValue(name, text);
    }

    // Starts the keyring read once the application exists.
    void start()
    {
        // Without an application there is no thread to post to; the state then stays NotStarted,
        // and the next setToken or whenLoaded tries again.
        const QCoreApplication* app = QCoreApplication::instance();
        {
            std::lock_guard lock(m_lock);
            // Tested and changed under one lock, so only one caller gets past this point.
            if (m_tokenState != TokenState::NotStarted || !app)
                return;
            m_tokenState = TokenState::Loading;
            m_context = std::make_unique<QObject>();
            // The caller may be on another thread, but posted tasks run on the thread the context
            // lives in.
            if (m_context->thread() != app->thread())
                m_context->moveToThread(app->thread());
        }
        // Empty until a shared_ptr owns this object, so start() cannot be called from the
        // constructor.
        std::weak_ptr<State> weak = weak_from_this();
        QObject::connect(app, &QCoreApplication::aboutToQuit, m_context.get(), [weak] {
            if (auto state = weak.lock())
                state->finishPendingWrites(kExitWaitMs);
        });
        post([weak] {
            auto state = weak.lock();
            if (!state)
                return;
            // An empty factory or a null store counts as an unavailable keyring, which sends the
            // token to the file.
            state->m_secrets = state->m_factory ? state->m_factory() : nullptr;
            if (!state->m_secrets) {
                state->onRead(ISecretStore::Status::Unavailable, {}, QStringLiteral("no secret store"));
                return;
            }
            state->m_secrets->read(kSecretKey,
                                   [weak](ISecretStore::Status status, const QString& secret, const QString& message) {
                                       if (auto state = weak.lock())
                                           state->onRead(status, secret, message);
                                   });
        });
    }

    void setToken(const QString& token)
    {
        start();
        // Decided under the lock, acted on after it: the notice runs foreign code, which may call
        // back into this object and would then wait for a lock its own thread holds.
        bool tell = false;
        bool pump = false;
        {
            std::lock_guard lock(m_lock);
            m_token = token;
            switch (m_tokenState) {
            case TokenState::NotStarted:
            case TokenState::Loading:
                // Written once the read has told where the token lives.
                m_dirty = true;
                return;
            case TokenState::File:
                tell = keepTokenInFile();
                break;
            case TokenState::Keyring:
                // The write is only requested here and then posted, because setToken may run on a
                // thread other than the keyring's.
                m_writeRequested = true;
                pump = true;
                break;
            }
        }
        if (tell)
            tellNoKeyring();
        if (pump)
            post(pumpWritesTask());
    }

    QString token() const
    {
        std::lock_guard lock(m_lock);
        // The copy in memory, so a token just set is returned before any store has taken it.
        return m_token;
    }

    bool loaded() const
    {
        std::lock_guard lock(m_lock);
        return m_loaded;
    }

    void whenLoaded(std::function<void()> function)
    {
        start();
        {
            std::lock_guard lock(m_lock);
            if (!m_loaded) {
                m_loadedCallbacks.push_back(std::move(function));
                return;
            }
        }
        // m_loaded implies that start() has made the context, so it is not null here. On the
        // application's thread the function runs before this call returns; elsewhere it is queued.
        if (QThread::currentThread() == m_context->thread())
            function();
        else
            post(std::move(function));
    }

    bool finishPendingWrites(int timeoutMs)
    {
        // Other threads, and callers before start(), get the present state without any waiting.
        if (!m_context || QThread::currentThread() != m_context->thread())
            return !busy();
        const QDeadlineTimer deadline(timeoutMs);
        while (busy() && !deadline.hasExpired()) {
            // Posted keyring work needs this very thread, so blocking it would stop what is being
            // waited for; a nested loop keeps it running.
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            // Covers only what is left: woken after 1200 of 3000 ms, the next round waits about
            // 1800.
            timer.start(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
            {
                std::lock_guard lock(m_lock);
                m_idleLoop = &loop;
            }
            if (busy())
                loop.exec();
            // The loop ends with this round, so wakeIdleLoop must not find its address afterwards.
            std::lock_guard lock(m_lock);
            m_idleLoop = nullptr;
        }
        return !busy();
    }

    void clear()
    {
        set(kEmailName, {});
        // Through setToken, since the token may live in the keyring; its removal there may still
        // be pending on return. The scrambling key stays.
        setToken({});
        set(kDeviceUuidName, {});
    }

private:
    // The first write of a file that holds secrets creates it readable by its
    // owner alone; QSettings keeps the mode of the file it replaces. Caller
    // holds the lock.
    void restrictFile()
    {
        const QString path = m_store->fileName();
        if (!QFileInfo::exists(path)) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            // NewOnly makes the open fail, not empty the file, if another process created it since
            // the check.
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
                LOG_ERROR << "Failed to create the local store " << path.toStdString();
            return;
        }
        // A file with mode 0644 becomes 0600; one without group or other bits is left alone.
        if (QFile::permissions(path) & kOthers) {
            if (!QFile::setPermissions(path, kOwnerOnly))
                LOG_ERROR << "Failed to make the local store private: " << path.toStdString();
        }
    }

    // Caller holds the lock.
    void sync()
    {
        restrictFile();
        m_store->sync();
        if (m_store->status() != QSettings::NoError)
            LOG_ERROR << "Failed to write the local store " << m_store->fileName().toStdString();
        // Repeated because the write may have put a new file in place of the old one.
        restrictFile();
    }

    // Caller holds the lock.
    void setUpKey()
    {
        const QByteArray stored = m_store->value(kKeyName).toByteArray();
        // A missing or shorter key, say 12 bytes, leads to a new one; a longer one is used in
        // full.
        if (stored.size() >= kKeyLength) {
            m_key = swapNibbles(stored);
            return;
        }
        // Values scrambled under a key that is gone cannot be read back.
        if (m_store->contains(kDeviceUuidName) || m_store->contains(kEmailName) ||
            m_store->contains(kRefreshTokenName)) {
            LOG_INFO << "The local store's key is missing: its values are dropped";
            m_store->remove(kEmailName);
            m_store->remove(kRefreshTokenName);
            m_store->remove(kDeviceUuidName);
        }
        m_key = randomKey();
        m_store->setValue(kKeyName, swapNibbles(m_key));
        // Puts the key into the file before any value scrambled with it.
        sync();
    }

    bool busy() const
    {
        std::lock_guard lock(m_lock);
        // In NotStarted a waiting token does not count: no work is under way that could be waited
        // for.
        return m_tokenState == TokenState::Loading || m_writing || m_writeRequested;
    }

    // Runs the function on the application's thread, through its event loop.
    void post(std::function<void()> function)
    {
        // Queued even on the application's thread, so the caller goes on first. Needs the context
        // that start() makes.
        QMetaObject::invokeMethod(m_context.get(), std::move(function), Qt::QueuedConnection);
    }

    std::function<void()> pumpWritesTask()
    {
        return [weak = weak_from_this()] {
            if (auto state = weak.lock())
                state->pumpWrites();
        };
    }

    // Writes the token to the file; true when the user is now to be told that
    // a sign-in is kept there (the first token kept, once). Caller holds the lock.
    bool keepTokenInFile()
    {
        setValue(kRefreshTokenName, m_token);
        // An empty token (a sign-out) gives no notice and leaves the flag unset, so the next real
        // token still gives it.
        if (m_token.isEmpty() || m_noKeyringTold)
            return false;
        m_noKeyringTold = true;
        return true;
    }

    // newToken: the token was set in this run (not the one read back from the
    // file). True when the user is now to be told. Caller holds the lock.
    bool fallBackToFile(const QString& message, bool newToken)
    {
        m_tokenState = TokenState::File;
        if (!m_fallbackLogged) {
            m_fallbackLogged = true;
            LOG_INFO << "No desktop keyring (" << message.toStdString()
                     << "): the refresh token is kept in the local store";
        }
        if (newToken)
            return keepTokenInFile();
        setValue(kRefreshTokenName, m_token);
        return false;
    }

    // Application thread.
    void onRead(ISecretStore::Status status, const QString& secret, const QString& message)
    {
        std::vector<std::function<void()>> callbacks;
        bool write = false;
        bool tell = false;
        {
            std::lock_guard lock(m_lock);
            if (status == ISecretStore::Status::Unavailable) {
                // A token set during the read wins over both stored ones; next comes the file's
                // copy, and last the keyring's.
                if (!m_dirty)
                    m_token = value(kRefreshTokenName);
                tell = fallBackToFile(message, m_dirty);
            } else {
                m_tokenState = TokenState::Keyring;
                if (!m_dirty && m_store->contains(kRefreshTokenName)) {
                    // A token kept while there was no keyring moves into it.
                    m_token = value(kRefreshTokenName);
                    // Makes the moved token count as unsaved, so it is written below; onWritten
                    // then removes the file's copy.
                    m_dirty = true;
                } else if (!m_dirty) {
                    m_token = status == ISecretStore::Status::Ok ? secret : QString();
                }
                write = m_dirty;
                m_writeRequested = m_writeRequested || write;
            }
            m_dirty = false;
            m_loaded = true;
            // Taken out under the lock and called after it, since a callback may well ask for
            // token(), which locks again.
            callbacks.swap(m_loadedCallbacks);
        }
        if (tell)
            tellNoKeyring();
        // With a write to do, onWritten wakes the waiting loop later; otherwise the work ends
        // here.
        if (write)
            pumpWrites();
        else
            wakeIdleLoop();
        for (auto& callback : callbacks)
            callback();
    }

    // Application thread: one keyring write at a time, always of the newest token.
    void pumpWrites()
    {
        QString token;
        {
            std::lock_guard lock(m_lock);
            // A request that meets a running write is not lost: the flag stays set, and onWritten
            // starts the next write.
            if (m_writing || !m_writeRequested || m_tokenState != TokenState::Keyring)
                return;
            m_writing = true;
            // Cleared in the same lock that takes the token, so a later one sets it again. If B
            // and C are set while A is being written, only C follows.
            m_writeRequested = false;
            token = m_token;
        }
        auto done = [weak = weak_from_this()](ISecretStore::Status status, const QString& message) {
            if (auto state = weak.lock())
                state->onWritten(status, message);
        };
        if (token.isEmpty())
            m_secrets->remove(kSecretKey, std::move(done));
        else
            m_secrets->write(kSecretKey, token, std::move(done));
    }

    // Application thread.
    void onWritten(ISecretStore::Status status, const QString& message)
    {
        bool again = false;
        bool tell = false;
        {
            std::lock_guard lock(m_lock);
            m_writing = false;
            if (status == ISecretStore::Status::Unavailable) {
                // fallBackToFile stores the newest token itself. Left set, the flag would keep
                // busy() true, as pumpWrites does nothing in the File state.
                m_writeRequested = false;
                tell = fallBackToFile(message, true);
            } else if (m_store->contains(kRefreshTokenName)) {
                // The keyring holds the token now; no copy stays in the file.
                m_store->remove(kRefreshTokenName);
                sync();
            }
            again = m_writeRequested;
        }
        if (tell)
            tellNoKeyring();
        if (again)
            pumpWrites();
        else
            wakeIdleLoop();
    }

    void wakeIdleLoop()
    {
        QEventLoop* loop = nullptr;
        {
            std::lock_guard lock(m_lock);
            loop = m_idleLoop;
        }
        // Quitting outside the lock works because the loop lives on this same thread and cannot
        // end in between.
        if (loop)
            loop->quit();
    }

    // Declared before the store, which is built with it and is destroyed first.
    mutable std::mutex m_lock;
    SecretStoreFactory m_factory;
    std::unique_ptr<LockedSettings> m_store;
    // The unswapped key; setUpKey leaves it at least kKeyLength long.
    QByteArray m_key;

    // The refresh token and where it lives.
    TokenState m_tokenState = TokenState::NotStarted;
    QString m_token;
    // A token was set before the keyring read ended; onRead decides where it goes and clears this.
    bool m_dirty = false;
    // Set by onRead, also without a keyring, and not cleared again.
    bool m_loaded = false;
    bool m_writing = false;
    bool m_writeRequested = false;
    bool m_fallbackLogged = false;
    bool m_noKeyringTold = false;
    std::vector<std::function<void()>> m_loadedCallbacks;
    QEventLoop* m_idleLoop = nullptr;

    // Application thread: the queue of keyring work and the keyring.
    std::unique_ptr<QObject> m_context;
    // May stay null; the state is then File, and pumpWrites returns before using it.
    std::unique_ptr<ISecretStore> m_secrets;
};

std::shared_ptr<LocalSettings> LocalSettings::instance()
{
    // Built once, by the first caller, so a factory set later has no effect on this instance.
    static const std::shared_ptr<LocalSettings> settings = [] {
        SecretStoreFactory factory;
        {
            std::lock_guard lock(g_factoryLock);
            factory = g_factory ? g_factory : defaultFactory();
        }
        return create(std::move(factory));
    }();
    return settings;
}

// An empty factory brings back the desktop keyring.
void LocalSettings::setSecretStoreFactory(SecretStoreFactory factory)
{
    std::lock_guard lock(g_factoryLock);
    g_factory = std::move(factory);
}

void LocalSettings::setNoKeyringHandler(NoKeyringHandler handler)
{
    std::lock_guard lock(g_noticeLock);
    g_noticeHandler = std::move(handler);
    if (g_noticeHandler && g_noticePending) {
        g_noticePending = false;
        // Runs on the caller's thread with the notice lock held, so the handler must not set or
        // remove a handler itself.
        g_noticeHandler();
    }
}

std::shared_ptr<LocalSettings> LocalSettings::create(SecretStoreFactory factory)
{
    std::shared_ptr<LocalSettings> settings(new LocalSettings(std::move(factory)));
    settings->d->start();
    return settings;
}

LocalSettings::LocalSettings(SecretStoreFactory factory)
    : d(std::make_shared<State>(std::move(factory)))
{
}

LocalSettings::~LocalSettings() = default;

QString LocalSettings::deviceUuid() const
{
    return d->get(kDeviceUuidName);
}

void LocalSettings::setDeviceUuid(const QString& uuid)
{
    d->set(kDeviceUuidName, uuid);
}

QString LocalSettings::email() const
{
    return d->get(kEmailName);
}

void LocalSettings::setEmail(const QString& email)
{
    d->set(kEmailName, email);
}

QString LocalSettings::refreshToken() const
{
    // Until the token is loaded, this is what the file held or what setRefreshToken gave.
    return d->token();
}

void LocalSettings::setRefreshToken(const QString& token)
{
    d->setToken(token);
}

bool LocalSettings::isRefreshTokenLoaded() const
{
    return d->loaded();
}

void LocalSettings::whenRefreshTokenLoaded(std::function<void()> function)
{
    d->whenLoaded(std::move(function));
}

bool LocalSettings::finishPendingWrites(int timeoutMs)
{
    // False when work is still open, whether the time ran out or the calling thread could not
    // wait.
    return d->finishPendingWrites(timeoutMs);
}

void LocalSettings::clear()
{
    d->clear();
}

} // namespace torvane
