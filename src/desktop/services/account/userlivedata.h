#pragma once

#include "common/notifier.h"
#include "services/account/daoobserver.h"
#include "services/account/livedata.h"
#include "services/account/userdatamodel.h"
#include "services/account/usermodel.h"

#include <memory>

namespace torvane {

class UserDao;

// The signed-in user as a live data that mirrors the user file: it starts with
// the stored user (read at once, nobody told) and posts a new UserModel, or an
// empty value, for every write and removal of the store. Made with
// std::make_shared on the GUI thread.
class UserLiveData : public LiveData<UserModel>, public vantrel::Observer<DaoObserver<UserDataModel>> {
public:
    explicit UserLiveData(const std::shared_ptr<UserDao>& dao);
    ~UserLiveData() override;

    void onChanged(const std::shared_ptr<UserDataModel>& user) override;

private:
    std::shared_ptr<UserDao> m_dao;
};

} // namespace torvane
