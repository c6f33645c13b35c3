#include "services/account/userdao.h"

#include "common/tracelogger.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace torvane {

namespace {

const QString kChecksum = QStringLiteral("checksum");
const QString kPayload = QStringLiteral("payload");

} // namespace

std::shared_ptr<UserDao> UserDao::instance()
{
    static const std::shared_ptr<UserDao> dao(new UserDao);
    return dao;
}

bool UserDao::insert(const std::shared_ptr<UserDataModel>& user)
{
    if (!user)
        return false;
    const QByteArray payload = QByteArray::fromStdString(user->toJson());
    const QJsonObject top{{kChecksum, checksum(payload)}, {kPayload, QJsonDocument::fromJson(payload).object()}};
    const QByteArray text = QJsonDocument(top).toJson(QJsonDocument::Indented);

    // The new text goes to a file beside the old one and replaces it only
    // when written in full; it holds the e-mail address, so only the user
    // may read it.
    QSaveFile file(filePath());
    const bool written = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && file.commit();
    if (!written) {
        file.cancelWriting();
        LOG_ERROR << "Failed to insert user to file";
        return false;
    }
    notify(&DaoObserver<UserDataModel>::onChanged, user);
    return true;
}

std::shared_ptr<UserDataModel> UserDao::load()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_ERROR << "Failed to load user from file";
        return {};
    }
    const QJsonObject top = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonValue stored = top.value(kChecksum);
    const QJsonValue payload = top.value(kPayload);
    if (!stored.isString() || !payload.isObject())
        return {};
    // The checksum covers the canonical text of the payload, not the file's
    // bytes: white space and member order in the file don't matter.
    const QByteArray canonical = QJsonDocument(payload.toObject()).toJson(QJsonDocument::Indented);
    if (checksum(canonical) != stored.toString()) {
        LOG_ERROR << "User checksum mismatch";
        return {};
    }
    return UserDataModel::fromJson(canonical);
}

void UserDao::remove()
{
    QFile::remove(filePath());
    notify(&DaoObserver<UserDataModel>::onChanged, std::shared_ptr<UserDataModel>());
}

QString UserDao::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/obdtorvane/user.dat");
}

QString UserDao::checksum(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace torvane
