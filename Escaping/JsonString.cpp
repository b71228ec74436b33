/*
 * Builds JSON text by appending to the caller's string, leaving what it already holds. One scan
 * copies unchanged bytes in runs and stops only for escapes; the array writers share a template
 * that calls it, or std::to_string, for each item.
 */
#include "Escaping/JsonString.h"

#include "Escaping/Utf8.h"

namespace Escaping {

namespace {

const char hexDigits[] = "0123456789abcdef";

// "\u" and four hexadecimal digits: `high` the first two, `byte` the last two.
void appendEscape(std::string& out, unsigned char high, unsigned char byte)
{
    const char escape[] = {'\\', 'u', hexDigits[high >> 4], hexDigits[high & 0xF],
                           hexDigits[byte >> 4], hexDigits[byte & 0xF]};
    // The array has no terminating null, so its size is passed.
    out.append(escape, sizeof escape);
}

} // namespace

void appendJsonString(std::string& out, std::string_view bytes)
{
    out += '"';
    // Bytes that pass unchanged are appended a run at a time.
    std::size_t run = 0, i = 0;
    // Bytes from run up to i are accepted but not yet written; each escape writes them first, then
    // restarts the run behind itself.
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t n = utf8SequenceLength(bytes, i);
            if (n != 0) {
                i += n;
                continue;
            }
        }
        out.append(bytes.data() + run, i - run);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: appendEscape(out, c >= 0x80 ? 0xDC : 0x00, c);
        }
        run = ++i;
    }
    // The last run has no escape behind it to write it out.
    out.append(bytes.data() + run, bytes.size() - run);
    out += '"';
}

namespace {

// A JSON array of `items`, each written by `appendItem`.
template <typename Item, typename AppendItem>
void appendJsonArray(std::string& out, const std::vector<Item>& items, AppendItem appendItem)
{
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += ", ";
        appendItem(out, items[i]);
    }
    out += ']';
}

} // namespace

void appendJsonStrings(std::string& out, const std::vector<std::string>& items)
{
    appendJsonArray(out, items, [](std::string& text, const std::string& item) { appendJsonString(text, item); });
}

void appendJsonNumbers(std::string& out, const std::vector<std::uint32_t>& items)
{
    appendJsonArray(out, items, [](std::string& text, std::uint32_t item) { text += std::to_string(item); });
}

} // namespace Escaping
