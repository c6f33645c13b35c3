/*
 * Folds the service's two error body formats into one number and one text, both fixed at
 * construction.
 */
#include "services/account/errors/servererror.h"

#include "services/account/errors/oautherrorresponse.h"
#include "services/account/errors/servererrorresponse.h"

namespace torvane {

ServerError::ServerError(const std::shared_ptr<ServerErrorResponse>& response)
    : m_code(response->code)
    , m_message(response->message)
{
}

// Only the exact text "invalid_grant" maps to 121; "invalid_request" gives 153, its name surviving
// in the message.
ServerError::ServerError(const std::shared_ptr<OAuthErrorResponse>& response)
    : m_code(response->error == "invalid_grant" ? kTokenRefused : kOAuthError)
    , m_message(response->error + " - " + response->errorDescription)
{
}

int ServerError::code() const
{
    return m_code;
}

std::string ServerError::message() const
{
    return m_message;
}

} // namespace torvane
