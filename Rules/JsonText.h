#pragma once
// JSON writing for the rules' reports and baselines: strings escaped as the
// --deps report escapes them (well-formed UTF-8 unchanged; `"`, `\` and
// control bytes escaped; each byte that is not part of well-formed UTF-8
// written \udcXX), and the lists that the reports use.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Rules {

void appendJsonString(std::string& out, std::string_view bytes);
void appendJsonStrings(std::string& out, const std::vector<std::string>& items);
void appendJsonNumbers(std::string& out, const std::vector<std::uint32_t>& items);

} // namespace Rules
