#pragma once

#include <string>

namespace torvane {

// The system's message for an errno value, a blank and the code in
// parentheses ("Connection refused (111)"); the code in parentheses alone
// when the system has no message.
std::string systemErrorText(int code);

} // namespace torvane
