#include "chains/common/sql_tokens.h"

#include <algorithm>
#include <cctype>

namespace upgrade {

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<SqlToken> SqlTokens(std::string_view statement) {
    std::vector<SqlToken> tokens;
    const auto isWordByte = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '.' || c >= 0x80; };
    for (size_t i = 0; i < statement.size();) {
        const unsigned char c = static_cast<unsigned char>(statement[i]);
        const size_t begin = i;
        if (std::isspace(c)) {
            ++i;
        } else if (isWordByte(c)) {
            while (i < statement.size() && isWordByte(static_cast<unsigned char>(statement[i]))) ++i;
            tokens.push_back({SqlToken::Kind::Word, std::string(statement.substr(begin, i - begin)), begin, i});
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : static_cast<char>(c);
            std::string text;
            bool closed = false;
            for (++i; i < statement.size(); ++i) {
                if (statement[i] == close) {
                    // A doubled quote stands for one inside the quotes.
                    if (close != ']' && i + 1 < statement.size() && statement[i + 1] == close) {
                        text += close;
                        ++i;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                text += statement[i];
            }
            tokens.push_back({c == '\'' ? SqlToken::Kind::Literal : SqlToken::Kind::QuotedName, std::move(text), begin,
                              i, closed});
        } else {
            tokens.push_back({SqlToken::Kind::Mark, std::string(1, static_cast<char>(c)), begin, ++i});
        }
    }
    return tokens;
}

bool IsWord(const std::vector<SqlToken>& tokens, size_t at, std::string_view word) {
    return at < tokens.size() && tokens[at].kind == SqlToken::Kind::Word && SameName(tokens[at].text, word);
}

bool IsMark(const std::vector<SqlToken>& tokens, size_t at, char mark) {
    return at < tokens.size() && tokens[at].kind == SqlToken::Kind::Mark && tokens[at].text[0] == mark;
}

bool IsName(const std::vector<SqlToken>& tokens, size_t at) {
    return at < tokens.size() &&
           (tokens[at].kind == SqlToken::Kind::Word || tokens[at].kind == SqlToken::Kind::QuotedName);
}

}  // namespace upgrade
