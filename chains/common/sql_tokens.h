// A statement's text in pieces, as far as telling what a statement does
// needs: names and keywords, quoted names, string literals and single marks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace upgrade {

// The engine matches names in any ASCII case.
bool SameName(std::string_view a, std::string_view b);

struct SqlToken {
    enum class Kind { Word, QuotedName, Literal, Mark };
    Kind kind;
    // A word or a mark as it stands; a quoted name or a literal as the
    // engine reads it, without its quotes and a doubled quote inside as one.
    std::string text;
    // Where it stands in the statement, quotes included.
    size_t begin;
    size_t end;
    // False for a quoted name or a literal whose closing quote is missing:
    // it runs to the end of the statement.
    bool closed = true;
};

// The tokens of `statement` in order, blanks dropped. A word is made of
// letters, digits, '_', '.' and bytes from 0x80 (GBK text); a name is quoted
// with '"', '`' or '[...]', a literal with '\''. Every other byte is a mark
// of its own: a comment shows as its two marks, "--" or "/*", side by side.
std::vector<SqlToken> SqlTokens(std::string_view statement);

// Whether the token at `at` is there and is the word (in any case), the
// mark, or a name, plain or quoted.
bool IsWord(const std::vector<SqlToken>& tokens, size_t at, std::string_view word);
bool IsMark(const std::vector<SqlToken>& tokens, size_t at, char mark);
bool IsName(const std::vector<SqlToken>& tokens, size_t at);

}  // namespace upgrade
