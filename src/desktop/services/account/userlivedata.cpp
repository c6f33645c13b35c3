/*
 * Loads the stored user as the first value, then wraps each record the store reports in a new
 * UserModel and posts it.
 */
#include "services/account/userlivedata.h"

#include "services/account/userdao.h"

namespace torvane {

UserLiveData::UserLiveData(const std::shared_ptr<UserDao>& dao)
    : m_dao(dao)
{
    if (auto stored = m_dao->load())
        setInitialValue(std::make_shared<UserModel>(stored));
    attachTo(m_dao.get());
}

UserLiveData::~UserLiveData()
{
    // Detached while m_dao still holds the store, which the call needs.
    detachFrom(m_dao.get());
    m_dao.reset();
}

void UserLiveData::onChanged(const std::shared_ptr<UserDataModel>& user)
{
    post(user ? std::make_shared<UserModel>(user) : std::shared_ptr<UserModel>());
}

} // namespace torvane
