#pragma once
// JsonValue: a small reader of JSON texts (RFC 8259), for the files the
// analyser is given to read (a compile_commands.json). parseJson() never
// throws and never recurses deeper than a fixed bound: a malformed or
// hostile text gives an error message with its byte offset.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace IncludeSearch {

struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string string; // a String's text, UTF-8; lone surrogates as WTF-8
    std::vector<JsonValue> items;                 // an Array's
    std::vector<std::pair<std::string, JsonValue>> members; // an Object's, in order

    // The first member named `key` of an Object, or null.
    const JsonValue* member(std::string_view key) const;
};

struct JsonParse {
    JsonValue value;
    std::string error; // empty when the text is one well-formed value
};

JsonParse parseJson(std::string_view text);

} // namespace IncludeSearch
