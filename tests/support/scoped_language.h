// The language of the tool's messages set for as long as the object lives,
// the one before put back after, so that the tests after it run as before.
#pragma once

#include "console/messages.h"

namespace testing_db {

class ScopedLanguage {
public:
    explicit ScopedLanguage(upgrade::Language language) : replaced_(upgrade::CurrentLanguage()) {
        upgrade::SetLanguage(language);
    }
    ~ScopedLanguage() { upgrade::SetLanguage(replaced_); }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    upgrade::Language replaced_;
};

}  // namespace testing_db
