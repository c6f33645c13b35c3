#pragma once

#include <QString>

namespace torvane {

// Checks of what the user types on the account pages. Each answers an empty
// text when the input is good, else the message to show under the field.

// An e-mail address: "name@domain.tld" with a top-level part of 2 to 63
// letters, any case; nothing is trimmed.
QString validateEmail(const QString& address);
// A password: at least 8 UTF-16 code units.
QString validatePassword(const QString& password);

} // namespace torvane
