/*
 * Reduces SQL statements to forms by replacing their literals with "?", and stores counted forms
 * in a tab-separated file that can be read back. FormOf makes one pass over the statement and uses
 * the form built so far as its look-behind: whether a sign or a NULL belongs to a value depends on
 * the last non-blank byte already written. HasPlan looks at the first word alone. WriteForms and
 * ReadForms share one line layout of five fields, so a change to the fields or their order has to
 * be made in both.
 */
#include "bench/statement_forms.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bench {
namespace {

// Bytes of a name or keyword. GBK bytes count as such: the trail byte of a
// GBK character is never a digit, a quote or a sign.
bool IsWordByte(char c) {
    // The cast comes first because std::isalnum is undefined for negative values, which bytes from
    // 0x80 up have where char is signed.
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) != 0 || byte == '_' || byte >= 0x80;
}

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The last byte of `text` that is not a blank, or 0.
char LastNonBlank(const std::string& text, size_t end) {
    while (end > 0 && IsBlank(text[end - 1])) --end;
    return end > 0 ? text[end - 1] : '\0';
}

// Whether a value stands after `before`: at the start, after an operator, a
// comma or an opening parenthesis.
bool ValueFollows(char before) {
    // After a word the answer is no, so "is null" and "not null" keep their text while "=null"
    // becomes "=?".
    return before == '\0' || before == '=' || before == ',' || before == '(' || before == '<' || before == '>';
}

// Tabs separate the fields and a newline ends the record, so each such byte inside a text becomes
// one blank; otherwise a statement sent over several lines would be read back as several broken
// records.
std::string FieldText(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

}  // namespace

std::string FormOf(std::string_view statement) {
    std::string form;
    form.reserve(statement.size());
    size_t i = 0;
    while (i < statement.size()) {
        const char c = statement[i];
        // A quoted text becomes a single "?" whatever its length; one that is never closed runs to
        // the end of the statement.
        if (c == '\'') {
            for (++i; i < statement.size(); ++i) {
                if (statement[i] != '\'') continue;
                // A doubled quote is a quote inside the text, not its end: 'it''s' gives one "?",
                // not two.
                if (i + 1 < statement.size() && statement[i + 1] == '\'') {
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
            form += '?';
        } else if (IsDigit(c) || (c == '.' && i + 1 < statement.size() && IsDigit(statement[i + 1]))) {
            // A sign belongs to the number when a value stands there.
            if (!form.empty() && (form.back() == '-' || form.back() == '+') &&
                ValueFollows(LastNonBlank(form, form.size() - 1))) {
                // The sign was copied as an ordinary byte before the number was reached, so it is
                // taken back here. "ver=-1" has built "ver=-", and "=" stands before the sign,
                // which gives "ver=?"; "a-1" has "a" there and stays "a-?".
                form.pop_back();
            }
            while (i < statement.size() && (IsDigit(statement[i]) || statement[i] == '.')) ++i;
            // An exponent with its optional sign is part of the number, so 1.5e-3 gives one "?"
            // rather than "?e-?".
            if (i < statement.size() && (statement[i] == 'e' || statement[i] == 'E')) {
                ++i;
                if (i < statement.size() && (statement[i] == '-' || statement[i] == '+')) ++i;
                while (i < statement.size() && IsDigit(statement[i])) ++i;
            }
            form += '?';
        } else if (IsWordByte(c)) {
            // The whole word is taken at once, so digits inside a name are not mistaken for a
            // number: "Offset1=3" becomes "Offset1=?".
            size_t end = i;
            while (end < statement.size() && IsWordByte(statement[end])) ++end;
            const std::string_view word = statement.substr(i, end - i);
            // Setting bit 0x20 folds ASCII capitals to small letters, so NULL, Null and null are
            // treated alike.
            const bool null = word.size() == 4 && (word[0] | 0x20) == 'n' && (word[1] | 0x20) == 'u' &&
                              (word[2] | 0x20) == 'l' && (word[3] | 0x20) == 'l';
            if (null && ValueFollows(LastNonBlank(form, form.size()))) {
                form += '?';
            } else {
                form += word;
            }
            i = end;
        } else {
            // Blanks, operators and punctuation are copied unchanged, signs included; a sign may
            // still be removed when a number follows directly.
            form += c;
            ++i;
        }
    }
    return form;
}

bool HasPlan(std::string_view statement) {
    size_t start = 0;
    while (start < statement.size() && IsBlank(statement[start])) ++start;
    // The word ends at the first byte that cannot belong to a name, so "SELECT*" is still
    // recognized, and a statement that opens with a sign or a parenthesis yields an empty word and
    // the answer false.
    size_t end = start;
    while (end < statement.size() && IsWordByte(statement[end])) ++end;
    std::string word(statement.substr(start, end - start));
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word == "select" || word == "insert" || word == "update" || word == "delete" || word == "replace" ||
           word == "with";
}

void WriteForms(const std::filesystem::path& file, const std::vector<const StatementForm*>& forms) {
    // Binary mode here and in ReadForms keeps "\n" as the line end on every platform; an existing
    // file is replaced, not extended.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const StatementForm* form : forms) {
        // Seconds are written with the stream's default precision of six significant digits, so
        // 12.345678 is stored as 12.3457.
        out << form->count << '\t' << form->seconds << '\t' << FieldText(form->database) << '\t'
            << FieldText(form->plan) << '\t' << FieldText(form->form) << '\n';
    }
}

std::vector<StatementForm> ReadForms(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the forms file " + file.string());
    std::vector<StatementForm> forms;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
        // An empty plan still counts as a field because its two tabs remain, while a blank line
        // has no fields and is refused. A count or time that is not a number makes std::stoull or
        // std::stod throw instead.
        if (fields.size() != 5) throw std::runtime_error("a line of " + file.string() + " is not a form: " + line);
        forms.push_back({std::stoull(fields[0]), std::stod(fields[1]), fields[2], fields[3], fields[4]});
    }
    return forms;
}

}  // namespace bench
