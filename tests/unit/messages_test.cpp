// The message table: both languages of every message take the same
// arguments, and the arguments land where the text puts them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/messages.h"
#include "tests/support/gbk.h"

namespace {

using upgrade::Language;
using upgrade::Message;
using upgrade::TextIn;

// The placeholders a text holds, found in its form with every placeholder
// given a distinct argument.
std::set<int> PlaceholdersOf(Language language, Message message) {
    const std::string text =
        TextIn(language, message, {"\x01", "\x02", "\x03", "\x04", "\x05", "\x06", "\x07", "\x08", "\x09"});
    std::set<int> placeholders;
    for (const char byte : text) {
        if (byte >= 1 && byte <= 9) placeholders.insert(byte);
    }
    return placeholders;
}

TEST(MessagesTest, BothLanguagesOfEveryMessageTakeTheSameArgumentsAndDiffer) {
    for (size_t index = 0; index < upgrade::kMessageCount; ++index) {
        const Message message = static_cast<Message>(index);
        SCOPED_TRACE(TextIn(Language::English, message));
        EXPECT_EQ(PlaceholdersOf(Language::English, message), PlaceholdersOf(Language::Chinese, message));
        EXPECT_NE(TextIn(Language::English, message), TextIn(Language::Chinese, message));
        EXPECT_EQ(TextIn(Language::English, message).find('{'), std::string::npos);
    }
}

TEST(MessagesTest, ArgumentsStandWhereEachLanguagePutsThem) {
    EXPECT_EQ(TextIn(Language::English, Message::kAnotherRunSince, {"2027-01-04 10:00:00"}),
              "Another dbupgrade is running in this directory since 2027-01-04 10:00:00; wait for it to end.");
    EXPECT_EQ(TextIn(Language::Chinese, Message::kAnotherRunSince, {"2027-01-04 10:00:00"}),
              testing_db::Gbk("另一个 dbupgrade 自 2027-01-04 10:00:00 起正在此目录中运行；请等它结束。"));
    EXPECT_EQ(TextIn(Language::Chinese, Message::kRunLockUnavailable, {"dbupgrade.lock", "{2}"}),
              testing_db::Gbk("dbupgrade: 无法锁定 dbupgrade.lock（{2}）；运行继续，但此时启动的第二个 dbupgrade "
                              "不会被阻止"));
}

}  // namespace
