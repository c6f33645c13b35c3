#pragma once

#include "common/notifier.h"
#include "services/account/daoobserver.h"
#include "services/account/userdatamodel.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace torvane {

// The store of the signed-in user: the file "user.dat" in the program's data
// folder, a JSON object {"checksum": <MD5 of the payload text>, "payload":
// <the user>}. One per process. Writes and removals tell the observers at
// once, in attach order, on the caller's thread (the GUI thread in the
// program); loading tells nobody. No lock beyond the first initialisation.
class UserDao : public vantrel::Notifier<DaoObserver<UserDataModel>> {
public:
    static std::shared_ptr<UserDao> instance();

    // Replaces the file as a whole (nothing is lost when the write fails) and
    // makes it readable by the user alone. True when written; then the
    // observers hear of the user.
    bool insert(const std::shared_ptr<UserDataModel>& user);
    // The stored user, or an empty pointer when there is no file or it fails
    // its checks.
    std::shared_ptr<UserDataModel> load();
    // Deletes the file and tells the observers that there is no user, also
    // when there was no file.
    void remove();

private:
    UserDao() = default;

    static QString filePath();
    static QString checksum(const QByteArray& bytes);
};

} // namespace torvane
