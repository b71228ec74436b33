#pragma once
// IncludeResolver: the interface through which the preprocessor asks where an
// #include (or __has_include) leads. The preprocessor knows no file system:
// the resolver does the search (include paths, the includer's folder) and
// answers with a path that the HeaderCache's reader understands, "absent"
// (surely not found), or "unknown" (cannot tell: a system header that is not
// modelled, say). An implementation shared by several UnitPreprocessors on
// several threads must be safe to call concurrently, and must give the same
// answer for the same question (the include memo relies on that).

#include <string>

namespace Preprocessor {

enum class IncludeStatus { Found, Absent, Unknown };

struct ResolvedInclude {
    IncludeStatus status = IncludeStatus::Unknown;
    std::string path; // when Found
};

class IncludeResolver {
public:
    virtual ~IncludeResolver() = default;
    // `name` as written between the quotes or angles; `angled` for <name>.
    virtual ResolvedInclude resolve(const std::string& includerPath, const std::string& name, bool angled) = 0;
    // #include_next: the search goes on after the folder in which the
    // includer itself was found. By default as resolve().
    virtual ResolvedInclude resolveNext(const std::string& includerPath, const std::string& name, bool angled)
    {
        return resolve(includerPath, name, angled);
    }
};

} // namespace Preprocessor
