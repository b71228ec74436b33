#pragma once
// TypeTable: the one type table of a tree, merged from the per-file results.
//
// add() takes each file's FileTypes as they arrive (one thread, the merge
// stage); finish() resolves what needs the whole tree and returns every
// definition sorted by qualified name, then file, then line. Resolving means:
// gathering every file's namespace macros (NamespaceMacros, files taken in
// path order so the result does not depend on arrival order), the names of
// namespaces declared inline anywhere (a reopened "namespace __v {" of an
// inline namespace adds nothing either), and replaying each file's scope
// events with both to give each definition its qualified name. A definition
// reported twice at the same file, line, name and kind (two conditional
// branches) is kept once.

#include "TypeExtraction/FileTypes.h"
#include "TypeExtraction/NamespaceMacros.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace TypeTable {

struct TypeEntry {
    TypeExtraction::TypeDefinition definition;
    std::string file; // the file's full path as the finder gave it
};

class TypeTable {
public:
    void add(const std::string& file, TypeExtraction::FileTypes types);
    // The files that `file`'s live #includes found, with the directives'
    // lines: a file included only inside a namespace or class body (directly
    // or through other such files) has its definitions qualified by that
    // scope, as the compiler reads its text there. Any order against add().
    void addIncludedFiles(const std::string& file, std::vector<std::pair<std::string, std::uint32_t>> included);
    // Runs task(0) .. task(count - 1), in any order and on any threads, and
    // returns when all have ended; passes on the first exception one threw.
    using RunTasks = std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)>;
    // Runs every task on the calling thread.
    static void runHere(std::size_t count, const std::function<void(std::size_t)>& task);

    // Call once, after the last add(). The macros are gathered and
    // resolved, the files replayed and sorted and the sorted runs merged in
    // up to `parts` tasks at a time given to `run` (which is called several
    // times, never from within a task); the result is the same for any
    // number of parts.
    std::vector<TypeEntry> finish(std::size_t parts = 1, const RunTasks& run = runHere);
    // The types only declared ("class S;"), as finish() qualified them,
    // sorted like its result: targets for the uses of files that see no
    // definition. Not part of the table's report.
    const std::vector<TypeEntry>& declarations() const;

    // The scope that finish() found each file's text to lie in ("ns::Outer"),
    // for the files that have one, sorted by file.
    const std::vector<std::pair<std::string, std::string>>& enclosingScopes() const { return enclosing; }

    // Each file's include directives, in the order of add().
    const std::vector<std::pair<std::string, std::vector<TypeExtraction::IncludeDirective>>>& includes() const;
    // Each file's #defines whose replacement holds words, in the order of add().
    using FileDefines = std::vector<std::pair<std::string, std::vector<TypeExtraction::MacroText>>>;
    const FileDefines& defines() const { return defineLists; }
    // The tree's namespace macros, resolved by finish(): for a later walk of
    // the same files with Scopes::ScopeWalker.
    const TypeExtraction::NamespaceMacros& namespaceMacros() const { return macros; }
    // The namespace macros whose expansion finish() cut at a limit, sorted by
    // file, then macro (see NamespaceMacros.h).
    const std::vector<TypeExtraction::ExpansionCut>& expansionCuts() const { return macros.cuts(); }

private:
    std::vector<TypeEntry> declared;
    struct File {
        std::string path;
        std::vector<TypeExtraction::TypeDefinition> definitions;
        std::vector<TypeExtraction::ScopeEvent> events;
        std::string eventText;
        std::vector<TypeExtraction::MacroDefinition> macros;
        std::size_t includeList = 0; // index into includeLists
    };

    // The scopes files are included in, from the replayed includers: into
    // `enclosing`, and returned by file.
    std::unordered_map<std::string, std::string> findEnclosingScopes(const std::unordered_set<std::string>& inlineNamespaces,
                                                                     std::size_t parts, const RunTasks& run);

    std::vector<File> files;
    std::unordered_map<std::string, std::vector<std::pair<std::string, std::uint32_t>>> includedFiles;
    std::vector<std::pair<std::string, std::string>> enclosing;
    std::vector<std::pair<std::string, std::vector<TypeExtraction::IncludeDirective>>> includeLists;
    FileDefines defineLists;
    TypeExtraction::NamespaceMacros macros;
};

} // namespace TypeTable
