// The result record's text: GBK converted to UTF-8 and escaped as JSON, each
// expected form spelled as bytes here, and read back by the tests' reader.
#include <gtest/gtest.h>

#include <string>

#include "driver/result_record.h"
#include "platform/platform.h"
#include "tests/support/gbk.h"
#include "tests/support/json.h"

namespace {

// "期货套利客户端 3.0.2" as UTF-8 bytes.
constexpr char kProductUtf8[] =
    "\xE6\x9C\x9F\xE8\xB4\xA7\xE5\xA5\x97\xE5\x88\xA9\xE5\xAE\xA2\xE6\x88\xB7\xE7\xAB\xAF 3.0.2";

TEST(Utf8FromGbkTest, GbkTextBecomesItsUtf8Bytes) {
    EXPECT_EQ(platform::Utf8FromGbk(testing_db::Gbk("期货套利客户端 3.0.2")), kProductUtf8);
    EXPECT_EQ(platform::Utf8FromGbk("plain ASCII\n"), "plain ASCII\n");
    EXPECT_EQ(platform::Utf8FromGbk(""), "");
    // A lead byte with no second byte, at the end and before ASCII.
    EXPECT_EQ(platform::Utf8FromGbk("a\x81"), "a\xEF\xBF\xBD");
    EXPECT_EQ(platform::Utf8FromGbk("\x81\x20z"), "\xEF\xBF\xBD z");
}

TEST(JsonStringTest, QuotesBackslashesAndControlCharactersAreEscaped) {
    struct Case {
        std::string gbk;
        std::string json;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"say \"no\"", "\"say \\\"no\\\"\""},
        {"C:\\Client\\vemradb.dll", "\"C:\\\\Client\\\\vemradb.dll\""},
        {"line\nnext\ttab\x01\x1f", "\"line\\u000anext\\u0009tab\\u0001\\u001f\""},
        {testing_db::Gbk("期货套利客户端 3.0.2"), std::string("\"") + kProductUtf8 + "\""},
    };
    for (const Case& c : cases) {
        const std::string json = upgrade::JsonString(c.gbk);
        EXPECT_EQ(json, c.json) << c.json;
        const std::optional<testing_db::JsonValue> read = testing_db::ParseJson(json);
        ASSERT_TRUE(read) << json;
        EXPECT_EQ(read->text, platform::Utf8FromGbk(c.gbk)) << json;
    }
}

// The reader the record tests rely on takes JSON only.
TEST(JsonReaderTest, RefusesWhatIsNotJson) {
    for (const char* text : {"", "{", "{\"a\": 1,}", "{\"a\" 1}", "[1 2]", "\"a\nb\"", "\"\\x41\"", "01", "{} x",
                             "{\"a\": 1, \"a\": 2}", "\"\\ud800\"", "tru"}) {
        EXPECT_FALSE(testing_db::ParseJson(text)) << text;
    }
    const std::optional<testing_db::JsonValue> value =
        testing_db::ParseJson(" {\"n\": -12.5e1, \"list\": [true, false, null], \"s\": \"\\u00e9\\ud83d\\ude00\"} ");
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["n"].number, -125);
    ASSERT_EQ((*value)["list"].items.size(), 3u);
    EXPECT_TRUE((*value)["list"].items[0].boolean);
    EXPECT_FALSE((*value)["list"].items[1].boolean);
    EXPECT_TRUE((*value)["list"].items[2].IsNull());
    EXPECT_EQ((*value)["s"].text, "\xC3\xA9\xF0\x9F\x98\x80");
}

}  // namespace
