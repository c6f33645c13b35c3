#pragma once

#include "services/account/errors/error.h"

#include <memory>

namespace torvane {

class OAuthErrorResponse;
class ServerErrorResponse;

// An error answer of the web service.
class ServerError : public Error {
public:
    // The refused token refresh; an OAuth "invalid_grant" carries it too.
    static constexpr int kTokenRefused = 121;
    // The account has not been confirmed yet.
    static constexpr int kNotActivated = 122;
    // Every other OAuth error.
    static constexpr int kOAuthError = 153;

    explicit ServerError(const std::shared_ptr<ServerErrorResponse>& response);
    explicit ServerError(const std::shared_ptr<OAuthErrorResponse>& response);

    int code() const;
    std::string message() const override;

private:
    int m_code;
    std::string m_message;
};

} // namespace torvane
