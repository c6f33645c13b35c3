#pragma once

#include "services/account/errors/error.h"

#include <string>
#include <utility>

namespace torvane {

// A failure of the program's own, with its text ("No refresh token").
struct RuntimeError : public Error {
    explicit RuntimeError(std::string message)
        : m_message(std::move(message))
    {
    }
    std::string message() const override { return m_message; }

    std::string m_message;
};

} // namespace torvane
