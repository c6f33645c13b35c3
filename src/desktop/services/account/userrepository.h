#pragma once

#include <memory>

#include "services/account/livedata.h"

namespace torvane {

// The signed-in user's repository. Until the account feature exists it holds
// nothing: nobody can sign in yet, so the user's live data stays empty.
class UserRepository : public std::enable_shared_from_this<UserRepository> {
public:
    UserRepository() = default;
    ~UserRepository() = default;
    UserRepository(const UserRepository&) = delete;
    UserRepository& operator=(const UserRepository&) = delete;

    // The live data of the signed-in user (one per process).
    std::shared_ptr<LiveData<UserModel>> load()
    {
        static const auto user = std::make_shared<LiveData<UserModel>>();
        return user;
    }
};

} // namespace torvane
