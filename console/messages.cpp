/*
 * Turns a message and its arguments into text. TextIn picks the message's English or Chinese
 * string from a table compiled into the program and fills its placeholders in a single pass, so a
 * "{1}" inside an argument stays as it is. Text does the same with the language held in a plain
 * variable here, which has no lock.
 */
#include "console/messages.h"

#include "console/gbk_characters.h"

namespace upgrade {
namespace {

struct MessageTexts {
    const char* english;
    const char* chinese;
};

// Built from the same list as the Message enumerators, so a message's value is its index here.
constexpr MessageTexts kMessages[] = {
#define MESSAGE(name, english, chinese) {english, chinese},
#include "console/messages.def"
#undef MESSAGE
};

Language chosenLanguage = Language::English;

}  // namespace

Language CurrentLanguage() { return chosenLanguage; }

void SetLanguage(Language language) { chosenLanguage = language; }

std::string TextIn(Language language, Message message, std::initializer_list<std::string_view> arguments) {
    const MessageTexts& texts = kMessages[static_cast<size_t>(message)];
    const std::string_view text = language == Language::Chinese ? texts.chinese : texts.english;
    std::string result;
    result.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        // A GBK character's second byte may be "{"; only a "{" after a
        // whole character can open a placeholder.
        if (GbkCharacterSize(text, at) == 2) {
            result.append(text, at, 2);
            ++at;
            continue;
        }
        if (text[at] == '{' && at + 2 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9' &&
            text[at + 2] == '}') {
            // "{2}" gives index 1; with fewer than two arguments it vanishes, while "{0}" or
            // "{10}" stays as written.
            const size_t index = static_cast<size_t>(text[at + 1] - '1');
            if (index < arguments.size()) result += *(arguments.begin() + index);
            at += 2;
            continue;
        }
        result += text[at];
    }
    return result;
}

std::string Text(Message message, std::initializer_list<std::string_view> arguments) {
    return TextIn(chosenLanguage, message, arguments);
}

}  // namespace upgrade
