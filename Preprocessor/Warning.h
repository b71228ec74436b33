#pragma once
// PreprocessorWarning: a limit that the preprocessor hit (an expansion too
// long or too deep, includes nested too deep or too many), with the macro or
// header concerned and where it happened. Warnings never stop the work: the
// part concerned is given back as the warning's text says.

#include <cstdint>
#include <string>

namespace Preprocessor {

struct PreprocessorWarning {
    std::string file;    // the file being read when the limit was hit
    std::uint32_t line = 0;
    std::string subject; // the macro or the header name
    std::string message;
};

} // namespace Preprocessor
