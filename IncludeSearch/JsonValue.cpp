/*
 * Reads a JSON text into a tree of JsonValue by recursive descent. value() looks at one character
 * and passes control to the method for that kind, and object() and array() call it again for their
 * parts. All of them share pos, the next unread byte, and error, the first failure. A false result
 * travels up through every caller to read(), which then drops the partial tree and returns the
 * message with its position.
 */
#include "IncludeSearch/JsonValue.h"

#include <cstdlib>

namespace IncludeSearch {

// Searches in the order of the text, so the first of two equal names wins. The pointer leads into
// this value and is good only as long as members is left unchanged. A value that is no object has
// no members and gives null.
const JsonValue* JsonValue::member(std::string_view key) const
{
    for (const auto& [name, value] : members)
        if (name == key)
            return &value;
    return nullptr;
}

namespace {

// Each level of nesting uses stack for the recursion, so the depth needs a bound. The outermost
// value has depth 0; one at depth 256 is still read, and one at 257 fails.
constexpr int maxDepth = 256;

class Reader {
public:
    explicit Reader(std::string_view text) : text(text) {}

    JsonParse read()
    {
        JsonParse result;
        // A value must be followed by nothing but blanks. For "[1] 2" the list is read, the blank
        // is skipped, and the error names byte 4.
        if (value(result.value, 0)) {
            space();
            if (pos != text.size())
                fail("text after the value");
        }
        if (!error.empty())
            result = JsonParse{JsonValue{}, error + " at byte " + std::to_string(pos)};
        return result;
    }

private:
    // Returns false so that a caller can report and leave in one statement. Only the first message
    // is kept.
    bool fail(const char* what)
    {
        if (error.empty())
            error = what;
        return false;
    }

    void space()
    {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
            ++pos;
    }

    // Compares only as many characters as the word has. In nullx the x is left over and is refused
    // by whoever reads on.
    bool literal(std::string_view word)
    {
        if (text.substr(pos, word.size()) != word)
            return fail("unknown word");
        pos += word.size();
        return true;
    }

    // out must be a fresh value: the cases for false and null rely on its defaults and do not set
    // them.
    bool value(JsonValue& out, int depth)
    {
        if (depth > maxDepth)
            return fail("nested too deeply");
        space();
        if (pos >= text.size())
            return fail("unexpected end");
        switch (text[pos]) {
        case '{': return object(out, depth);
        case '[': return array(out, depth);
        case '"': out.kind = JsonValue::Kind::String; return string(out.string);
        case 't': out.kind = JsonValue::Kind::Boolean; out.boolean = true; return literal("true");
        case 'f': out.kind = JsonValue::Kind::Boolean; return literal("false");
        case 'n': return literal("null");
        default: return number(out);
        }
    }

    bool object(JsonValue& out, int depth)
    {
        out.kind = JsonValue::Kind::Object;
        ++pos;
        space();
        // Only here may the closing brace come without a member before it. After a comma the loop
        // demands a name, so a trailing comma fails.
        if (pos < text.size() && text[pos] == '}') {
            ++pos;
            return true;
        }
        for (;;) {
            space();
            if (pos >= text.size() || text[pos] != '"')
                return fail("expected a member name");
            std::string name;
            if (!string(name))
                return false;
            space();
            if (pos >= text.size() || text[pos] != ':')
                return fail("expected ':'");
            ++pos;
            // The member is added first and its value read in place, which saves a copy. Reading
            // it changes only containers inside that value, so the reference from back() stays
            // valid.
            out.members.emplace_back(std::move(name), JsonValue{});
            if (!value(out.members.back().second, depth + 1))
                return false;
            space();
            if (pos < text.size() && text[pos] == ',') {
                ++pos;
                continue;
            }
            if (pos < text.size() && text[pos] == '}') {
                ++pos;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    bool array(JsonValue& out, int depth)
    {
        out.kind = JsonValue::Kind::Array;
        ++pos;
        space();
        if (pos < text.size() && text[pos] == ']') {
            ++pos;
            return true;
        }
        for (;;) {
            out.items.emplace_back();
            // After a comma this call meets the bracket of "[1,]" and fails in number(), since no
            // value starts with it.
            if (!value(out.items.back(), depth + 1))
                return false;
            space();
            if (pos < text.size() && text[pos] == ',') {
                ++pos;
                continue;
            }
            if (pos < text.size() && text[pos] == ']') {
                ++pos;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    bool number(JsonValue& out)
    {
        const std::size_t start = pos;
        // Gathers every character a number may contain and leaves their order to strtod. A text
        // such as 1-2 is gathered whole, but strtod stops after the 1, so the check of end refuses
        // it.
        while (pos < text.size() && (std::string_view("+-.eE0123456789").find(text[pos]) != std::string_view::npos))
            ++pos;
        if (pos == start)
            return fail("unexpected character");
        // strtod needs a terminating zero, which a string_view does not promise, hence the copy.
        const std::string digits(text.substr(start, pos - start));
        char* end = nullptr;
        out.kind = JsonValue::Kind::Number;
        out.number = std::strtod(digits.c_str(), &end);
        if (end != digits.c_str() + digits.size())
            return fail("malformed number");
        return true;
    }

    // The leading byte tells the length, and each further byte carries six bits. For 0xE9 the
    // upper part is 3 and the lower six bits are 0x29, which gives C3 A9.
    static void appendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    bool hex4(unsigned& code)
    {
        // Checked once for all four digits, so the loop can read without testing for the end.
        if (pos + 4 > text.size())
            return fail("short \\u escape");
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text[pos++];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= unsigned(c - 'A' + 10);
            else
                return fail("bad \\u escape");
        }
        return true;
    }

    // Appends to out, so the caller passes an empty string. On success pos is just past the
    // closing quote.
    bool string(std::string& out)
    {
        ++pos; // the opening quote
        while (pos < text.size()) {
            const char c = text[pos++];
            if (c == '"')
                return true;
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // would be refused as control characters, and with them all UTF-8 text beyond ASCII.
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last byte leaves the loop and is reported as an unterminated
            // string.
            if (pos >= text.size())
                break;
            const char e = text[pos++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned code = 0;
                if (!hex4(code))
                    return false;
                // Characters above 0xFFFF come as two escapes of ten bits each. For D83D and DE00
                // the sum is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. If the second is no low
                // half, pos goes back so that it is read again as an escape of its own.
                if (code >= 0xD800 && code < 0xDC00 && text.substr(pos, 2) == "\\u") {
                    const std::size_t back = pos;
                    pos += 2;
                    unsigned low = 0;
                    if (!hex4(low))
                        return false;
                    if (low >= 0xDC00 && low < 0xE000)
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    else
                        pos = back;
                }
                appendUtf8(out, code);
                break;
            }
            default: return fail("bad escape");
            }
        }
        return fail("unterminated string");
    }

    // Only a view: the text must outlive the Reader, while the strings in the result are copies.
    std::string_view text;
    std::size_t pos = 0;
    std::string error;
};

} // namespace

// A new Reader for each call, because pos and error are not reset between readings.
JsonParse parseJson(std::string_view text)
{
    return Reader(text).read();
}

} // namespace IncludeSearch
