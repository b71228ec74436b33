#pragma once
// keywordOf: the Keyword that an identifier's spelling names, or
// Keyword::None for an ordinary identifier. Contextual words (final,
// override) are identifiers. Lookup is one table probe on the spelling's
// length and first byte plus at most a few comparisons.

#include "Tokenizer/Token.h"

#include <string_view>

namespace Tokenizer {

Keyword keywordOf(std::string_view spelling);

} // namespace Tokenizer
