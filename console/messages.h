// The lines of the tool's own, in the user's language: one table of messages
// in English and Chinese (messages.def). The client's own lines and the
// statements are not in it; they stand as the client has them.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace upgrade {

enum class Language { English, Chinese };

enum class Message {
#define MESSAGE(name, english, chinese) name,
#include "console/messages.def"
#undef MESSAGE
};

inline constexpr size_t kMessageCount = 0
#define MESSAGE(name, english, chinese) +1
#include "console/messages.def"
#undef MESSAGE
    ;

// The language messages are given in; English until SetLanguage is called.
// It is chosen once, at the start, before any line is printed.
Language CurrentLanguage();
void SetLanguage(Language language);

// `message` in `language`, each "{N}" (N from 1 to 9) replaced by the Nth of
// `arguments`, which are inserted as they stand (GBK bytes, like the texts).
std::string TextIn(Language language, Message message, std::initializer_list<std::string_view> arguments = {});

// `message` in the current language.
std::string Text(Message message, std::initializer_list<std::string_view> arguments = {});

}  // namespace upgrade
