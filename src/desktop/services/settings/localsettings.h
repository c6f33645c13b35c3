#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace torvane {

class ISecretStore;

// The per-user store of the account feature: the device identifier and the
// last e-mail address in a settings file of its own ("local.conf", mode 0600),
// scrambled with a key kept beside them, and the refresh token in the desktop
// keyring. Without a keyring service the token is kept scrambled in the file
// too. The keyring is read once, in the background, when the instance is made
// (once the application object exists); callers that decide on the token wait
// for that read through whenRefreshTokenLoaded. Safe to call from any thread;
// the keyring itself is used on the application's thread only.
class LocalSettings {
public:
    using SecretStoreFactory = std::function<std::unique_ptr<ISecretStore>()>;
    using NoKeyringHandler = std::function<void()>;

    // The one instance of the process, made on first use.
    static std::shared_ptr<LocalSettings> instance();
    // The keyring that instance() uses, when set before its first call
    // (tests put a fake in place of the desktop keyring).
    static void setSecretStoreFactory(SecretStoreFactory factory);
    // Called once per instance, on any thread, when a refresh token is first
    // kept in the file for want of a keyring: the user is to learn where the
    // sign-in lies. Called under a lock of its own: the handler only hands
    // the notice on (queues it) and never calls the store. A notice due
    // before a handler was set goes to the first one set; an empty handler
    // removes the current one.
    static void setNoKeyringHandler(NoKeyringHandler handler);
    // A store of its own over the same file (tests).
    static std::shared_ptr<LocalSettings> create(SecretStoreFactory factory);

    ~LocalSettings();
    LocalSettings(const LocalSettings&) = delete;
    LocalSettings& operator=(const LocalSettings&) = delete;

    // An empty text removes the value.
    QString deviceUuid() const;
    void setDeviceUuid(const QString& uuid);
    QString email() const;
    void setEmail(const QString& email);

    // The refresh token as loaded (or as last set); empty while the keyring
    // read is still running and no token was left in the file.
    QString refreshToken() const;
    // Stores the token in the keyring (in the background) or, without one, in
    // the file; an empty token removes it.
    void setRefreshToken(const QString& token);
    bool isRefreshTokenLoaded() const;
    // Runs the function on the application's thread once the keyring read is
    // over: at once when it is over and this is that thread, else queued.
    void whenRefreshTokenLoaded(std::function<void()> function);
    // Waits, running the event loop, until the keyring's writes are over, at
    // most the given time; true when nothing is left. Application thread only;
    // also run when the application is about to quit.
    bool finishPendingWrites(int timeoutMs);

    // Removes the e-mail address, the refresh token and the device identifier;
    // the key stays.
    void clear();

    class State;

private:
    explicit LocalSettings(SecretStoreFactory factory);

    std::shared_ptr<State> d;
};

} // namespace torvane
