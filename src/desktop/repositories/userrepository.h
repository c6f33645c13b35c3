#pragma once

#include <memory>

namespace torvane {

// The signed-in user's repository. Until the account feature exists it holds
// nothing: nobody can sign in yet.
class UserRepository : public std::enable_shared_from_this<UserRepository> {
public:
    UserRepository() = default;
    ~UserRepository() = default;
    UserRepository(const UserRepository&) = delete;
    UserRepository& operator=(const UserRepository&) = delete;
};

} // namespace torvane
