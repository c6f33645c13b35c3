#pragma once

#include "platform/isecretstore.h"

#include <QObject>

namespace torvane {

// The secret store over QtKeychain (the freedesktop Secret Service, or KWallet
// on KDE). Never falls back to a store in the clear: a missing keyring service
// is reported as Unavailable.
class KeychainSecretStore : public QObject, public ISecretStore {
    Q_OBJECT
public:
    explicit KeychainSecretStore(const QString& service, QObject* parent = nullptr);
    ~KeychainSecretStore() override;

    void read(const QString& key, ReadCallback done) override;
    void write(const QString& key, const QString& secret, WriteCallback done) override;
    void remove(const QString& key, WriteCallback done) override;

private:
    QString m_service;
};

} // namespace torvane
