#pragma once

#include "services/text/textlookup.h"

namespace torvane::test {

// The program's language code of Dutch: its table names every standard
// button (OK, Cancel, Yes, No, Close, Save) in words unlike the English ones.
inline constexpr int kDutch = 2;

// Loads a language's texts for the life of the guard, then English again,
// also when the test stops on a failed assertion.
class LanguageGuard {
public:
    explicit LanguageGuard(int language) { loadLanguage(language); }
    ~LanguageGuard() { loadLanguage(0); }
    LanguageGuard(const LanguageGuard&) = delete;
    LanguageGuard& operator=(const LanguageGuard&) = delete;
};

} // namespace torvane::test
