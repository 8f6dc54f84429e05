// The tool's messages in a language for as long as the object lives, then
// in English again, as every other test expects them.
#pragma once

#include "console/messages.h"

namespace testing_db {

class MessagesIn {
public:
    explicit MessagesIn(upgrade::Language language) { upgrade::SetLanguage(language); }
    ~MessagesIn() { upgrade::SetLanguage(upgrade::Language::English); }
    MessagesIn(const MessagesIn&) = delete;
    MessagesIn& operator=(const MessagesIn&) = delete;
};

}  // namespace testing_db
