// A small strict JSON reader for the tests that read the tool's result
// records back: any syntax error, raw control character in a string, bad
// escape or text after the value fails the whole parse.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_db {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;  // a string's UTF-8 bytes, its escapes decoded
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    bool IsNull() const { return kind == Kind::Null; }
    // The member `name` of an object; a null value when there is none.
    const JsonValue& operator[](const std::string& name) const;
    bool Has(const std::string& name) const { return members.count(name) != 0; }
    int64_t Integer() const { return static_cast<int64_t>(number); }
};

// The one value of `text`, or nothing when `text` is not JSON.
std::optional<JsonValue> ParseJson(std::string_view text);

}  // namespace testing_db
