#pragma once

#include <exception>
#include <memory>
#include <utility>

#include "common/tracelogger.h"

namespace obd {

// Keeps exceptions inside the library for one named class: its calls and its
// builder catch whatever the work throws, log it under the class's name and
// answer an empty result instead.
class ServiceGuard {
public:
    explicit constexpr ServiceGuard(const char* name)
        : m_name(name)
    {
    }

    // Runs one call; an exception is logged at level ERROR as
    // "<name>::<operation> failed" and the call answers `failed`.
    template <typename R, typename F>
    R operator()(const char* operation, R failed, F&& call) const
    {
        try {
            return std::forward<F>(call)();
        } catch (const std::exception& error) {
            LOG_ERROR << m_name << "::" << operation << " failed: " << error.what();
        } catch (...) {
            LOG_ERROR << m_name << "::" << operation << " failed";
        }
        return failed;
    }

    // Makes a new object for a builder; an exception is logged at level FATAL
    // as "<name> not created" and gives an empty pointer.
    template <typename T, typename... Args>
    std::shared_ptr<T> make(Args&&... args) const
    {
        try {
            return std::make_shared<T>(std::forward<Args>(args)...);
        } catch (const std::exception& error) {
            LOG_FATAL << m_name << " not created: " << error.what();
        } catch (...) {
            LOG_FATAL << m_name << " not created";
        }
        return nullptr;
    }

private:
    const char* m_name;
};

} // namespace obd
