#pragma once
// spelling: a token's text with its backslash-newlines removed. Returns a view
// into the source when the token holds none (the usual case), else a view of
// `scratch`, which it overwrites.

#include "Tokenizer/Token.h"

#include <string>
#include <string_view>

namespace Tokenizer {

std::string_view spelling(std::string_view source, const Token& token, std::string& scratch);

} // namespace Tokenizer
