/*
 * Turns JSON text into a tree of JsonValue by recursive descent over one read position. parseJson
 * makes a Reader for the call, document() asks value() for the single top value, and value() calls
 * itself for members and items and string() for keys and texts. What is accepted moves pos_
 * forward; a mismatch ends the parse through fail(), which throws with the byte reached.
 */
#include "json_value.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "number_text.h"

namespace render {

const JsonValue& JsonValue::operator[](const std::string& key) const {
    // Returned by reference from each failed lookup. Its own members are empty, so a chain such as
    // v["a"]["b"] ends in a null value instead of an exception.
    static const JsonValue missing;
    auto found = members.find(key);
    return found == members.end() ? missing : found->second;
}

namespace {

class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}

    JsonValue document() {
        JsonValue v = value();
        skipSpace();
        if (pos_ != s_.size()) fail("text after the value");
        return v;
    }

private:
    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string("bad JSON at byte ") + std::to_string(pos_) + ": " +
                                 what);
    }
    void skipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    bool take(char c) {
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) fail(std::string(1, c).append(" expected").c_str());
    }
    // Moves pos_ only when the whole word matches, so value() can try one word after another from
    // the same place.
    bool word(const char* w) {
        const std::string text(w);
        if (s_.compare(pos_, text.size(), text) != 0) return false;
        pos_ += text.size();
        return true;
    }

    JsonValue value() {
        skipSpace();
        if (pos_ >= s_.size()) fail("value expected");
        JsonValue v;
        const char c = s_[pos_];
        if (c == '{') {
            v.type = JsonValue::Type::Object;
            ++pos_;
            if (take('}')) return v;
            // A comma demands another member: {"a":1,} fails in string() at the closing brace. A
            // repeated key overwrites the earlier value.
            do {
                skipSpace();
                std::string key = string();
                expect(':');
                v.members[key] = value();
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            v.type = JsonValue::Type::Array;
            ++pos_;
            if (take(']')) return v;
            do v.items.push_back(value());
            while (take(','));
            expect(']');
        } else if (c == '"') {
            v.type = JsonValue::Type::String;
            v.text = string();
        } else if (word("true") || word("false")) {
            v.type = JsonValue::Type::Bool;
            // c was read before word() moved pos_, so it still holds the word's first letter.
            v.boolean = c == 't';
        } else if (word("null")) {
        } else {
            // Whatever starts no other kind lands here. In [1,] the run of number characters
            // before the bracket is empty, and parseWholeNumber refuses it just as it refuses a
            // malformed run such as 1-2.
            v.type = JsonValue::Type::Number;
            const size_t start = pos_;
            while (pos_ < s_.size() && std::strchr("+-.0123456789eE", s_[pos_]) != nullptr) ++pos_;
            if (!parseWholeNumber(s_.substr(start, pos_ - start), v.number)) fail("value expected");
        }
        return v;
    }

    // Skips no space itself, so callers do that first. pos_ must stand on the opening quote and
    // ends up past the closing one.
    std::string string() {
        if (pos_ >= s_.size() || s_[pos_] != '"') fail("string expected");
        ++pos_;
        std::string out;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            char c = s_[pos_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last byte leaves the loop for the unterminated-string error
            // below.
            if (pos_ >= s_.size()) break;
            c = s_[pos_++];
            switch (c) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    if (pos_ + 4 > s_.size()) fail("short \\u escape");
                    const long code = std::strtol(s_.substr(pos_, 4).c_str(), nullptr, 16);
                    pos_ += 4;
                    // The descriptor escapes only control bytes this way; others pass as UTF-8.
                    if (code < 0x80)
                        out += static_cast<char>(code);
                    else
                        out += '?';
                    break;
                }
                default:
                    out += c;  // \" \\ \/
            }
        }
        if (pos_ >= s_.size()) fail("unterminated string");
        ++pos_;
        return out;
    }

    // A reference, not a copy: the text must outlive the Reader, as it does within parseJson.
    const std::string& s_;
    size_t pos_ = 0;
};

}  // namespace

JsonValue parseJson(const std::string& text) { return Reader(text).document(); }

}  // namespace render
