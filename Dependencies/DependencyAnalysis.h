#pragma once
// DependencyAnalysis: which types of other files one file uses.
//
// Built once, after the type pass, from the merged type table and every
// file's include directives; analyzeFile() then tokenizes one file's text and
// resolves each use of a type name that the table holds to the definitions a
// compiler would pick, as far as names and files allow (see TypeResolver.h
// for the rules). The result names each other file the text depends on and
// the qualified names that cause it, with the lines of the uses and the
// include through which the other file is seen. The object copies what it needs from
// its arguments and keeps no reference to them. analyzeFile() is const and
// safe to call from many threads at once; it never throws on bad input.

#include "Dependencies/Evidence.h"
#include "Dependencies/ParallelFor.h"
#include "TypeExtraction/NamespaceMacros.h"
#include "TypeTable/TypeTable.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Dependencies {

struct Dependency {
    std::string file;               // full path, as in the type table
    std::vector<std::string> types; // qualified names, sorted, unique
    Evidence evidence = {};         // one use entry per name of `types`, in the same order
};

struct FileDependencies {
    std::string file;
    std::vector<Dependency> dependsOn; // sorted by file; never the file itself
    // The macros whose expansion at a use in this file was cut at a limit
    // (named with the file of the definition taken), sorted.
    std::vector<TypeExtraction::ExpansionCut> cuts;
};

class DependencyAnalysis {
public:
    // `root` and `includeDirs` are the folders that include directives are
    // searched in (see IncludeGraph.h); `merged` supplies the include
    // directives of every analysed file and the tree's namespace macros.
    // `parallel` spreads the parts of the construction that split; the
    // analysis is the same however it runs them.
    DependencyAnalysis(const std::vector<TypeTable::TypeEntry>& table, const TypeTable::TypeTable& merged,
                       std::string root, std::vector<std::string> includeDirs,
                       const ParallelFor& parallel = sequentially);
    // The same from the parts: every analysed file with its include
    // directives, the tree's namespace macros (resolved; may be null), and
    // the files' #defines whose replacement holds words.
    using FileIncludes = std::vector<std::pair<std::string, std::vector<TypeExtraction::IncludeDirective>>>;
    using FileDefines = TypeTable::TypeTable::FileDefines;
    DependencyAnalysis(const std::vector<TypeTable::TypeEntry>& table, const FileIncludes& includes,
                       const TypeExtraction::NamespaceMacros* macros, std::string root,
                       std::vector<std::string> includeDirs, const FileDefines& defines = {},
                       const ParallelFor& parallel = sequentially);
    ~DependencyAnalysis();
    DependencyAnalysis(const DependencyAnalysis&) = delete;
    DependencyAnalysis& operator=(const DependencyAnalysis&) = delete;

    // `file` is the full path as the finder gave it (the key of the type
    // table and of the include directives); `source` its text.
    FileDependencies analyzeFile(const std::string& file, std::string_view source) const;

private:
    struct Data;
    std::unique_ptr<const Data> data;
};

} // namespace Dependencies
