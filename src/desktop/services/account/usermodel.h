#pragma once

#include "services/account/userdatamodel.h"

#include <memory>

namespace torvane {

// The signed-in user as the UI sees it. Every change of user is a new object,
// made with std::make_shared; two objects may wrap the same record.
class UserModel {
public:
    explicit UserModel(const std::shared_ptr<UserDataModel>& data)
        : m_data(data)
    {
    }

    std::shared_ptr<UserDataModel> data() const { return m_data; }

private:
    const std::shared_ptr<UserDataModel> m_data;
};

} // namespace torvane
