#pragma once
// MacroWords: the names a #define's replacement writes where the macro is
// used, for a later pass that resolves them there.
//
// readMacroWords() reads one #define: each name or qualified name of the
// replacement ("T", "ns::T", "::ns::T"), except keywords, the parameters and
// what starts with one, the operands of # and ##, member names after "." and
// "->" and the variables before them, destructor names, and the names the
// replacement itself declares ("T name;", "T* name = ..."). Nothing when the
// directive defines no macro; empty words when no name is left. At most the
// first 256 different names are kept.

#include "TypeExtraction/FileTypes.h"
#include "Tokenizer/Directive.h"

#include <optional>
#include <string_view>

namespace TypeExtraction {

std::optional<MacroText> readMacroWords(std::string_view source, const Tokenizer::Directive& directive);

} // namespace TypeExtraction
