// The SQL tokenizer the refusal classification and the statement check
// share: what each piece of a statement is, where it stands, and a quote
// left open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chains/common/sql_tokens.h"

namespace {

using upgrade::SqlToken;

// Each token as "KIND:text@begin-end", with "(open)" after an unclosed one.
std::vector<std::string> Described(const std::string& statement) {
    std::vector<std::string> described;
    for (const SqlToken& token : upgrade::SqlTokens(statement)) {
        const char* kind = token.kind == SqlToken::Kind::Word         ? "W"
                           : token.kind == SqlToken::Kind::QuotedName ? "Q"
                           : token.kind == SqlToken::Kind::Literal    ? "L"
                                                                      : "M";
        described.push_back(std::string(kind) + ":" + token.text + "@" + std::to_string(token.begin) + "-" +
                            std::to_string(token.end) + (token.closed ? "" : "(open)"));
    }
    return described;
}

TEST(SqlTokensTest, SplitsAStatementIntoItsPieces) {
    struct Case {
        std::string statement;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"alter table T add c1;", {"W:alter@0-5", "W:table@6-11", "W:T@12-13", "W:add@14-17", "W:c1@18-20", "M:;@20-21"}},
        // A doubled quote inside stands for one; ']' closes a bracketed name
        // and is never doubled.
        {"values('it''s',\"a\"\"b\",`c`,[d]])",
         {"W:values@0-6", "M:(@6-7", "L:it's@7-14", "M:,@14-15", "Q:a\"b@15-21", "M:,@21-22", "Q:c@22-25",
          "M:,@25-26", "Q:d@26-29", "M:]@29-30", "M:)@30-31"}},
        // Names with dots and GBK bytes are one word each.
        {"main.t \xcd\xb6\xb1\xa3=1", {"W:main.t@0-6", "W:\xcd\xb6\xb1\xa3@7-11", "M:=@11-12", "W:1@12-13"}},
        // A comment is two marks side by side; what it holds is tokenized too.
        {"x--'y", {"W:x@0-1", "M:-@1-2", "M:-@2-3", "L:y@3-5(open)"}},
        {"[open", {"Q:open@0-5(open)"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Described(c.statement), c.tokens) << c.statement;
}

TEST(SqlTokensTest, NamesAndWordsMatchInAnyAsciiCase) {
    const std::vector<SqlToken> tokens = upgrade::SqlTokens("CREATE \"Idx\" (");
    EXPECT_TRUE(upgrade::IsWord(tokens, 0, "create"));
    EXPECT_FALSE(upgrade::IsWord(tokens, 1, "idx"));  // quoted: a name, not a word
    EXPECT_TRUE(upgrade::IsName(tokens, 1));
    EXPECT_TRUE(upgrade::IsMark(tokens, 2, '('));
    EXPECT_FALSE(upgrade::IsName(tokens, 3));
    EXPECT_TRUE(upgrade::SameName("QuickInsertOrder", "QUICKINSERTORDER"));
    EXPECT_FALSE(upgrade::SameName("\xcd\xb6", "\xed\xb6"));  // bytes from 0x80 as they are
}

}  // namespace
