/*
 * Replays one file's scope events in order over a stack of open scopes, and joins the names on
 * that stack into a qualified name at each definition. Macro words expand to the opens and closes
 * that the tree's macros give them, and conditionals save and restore the whole stack. TypeTable
 * runs it once for the include scopes alone, with a definition count of 0, and once for the names.
 * Arguments are only read, so separate tasks can replay different files with the same macros and
 * inline names.
 */
#include "TypeTable/ScopeReplay.h"

#include <algorithm>
#include <string_view>

namespace TypeTable {

using TypeExtraction::MacroStep;
using TypeExtraction::ScopeEvent;
using TypeExtraction::ScopeKind;

namespace {

// The name is a view into the event text or a macro step, so both must stay unchanged until the
// replay ends.
struct Frame {
    ScopeKind kind;
    std::string_view name;
};

// One open conditional. Each Else goes back to atIf; afterFirst holds the stack as the first
// branch not skipped left it, which is what counts after the Endif.
struct Conditional {
    std::vector<Frame> atIf;
    std::vector<Frame> afterFirst;
    bool haveFirst = false;
    bool branchSkipped = false;
};

} // namespace

std::vector<std::string> replayScopes(const std::vector<ScopeEvent>& events, const std::string& eventText,
                                      std::size_t definitionCount, const TypeExtraction::NamespaceMacros& macros,
                                      const std::unordered_set<std::string>& inlineNamespaces,
                                      std::vector<std::pair<std::uint32_t, std::string>>* includeScopes)
{
    std::vector<std::string> qualified(definitionCount);
    std::vector<Frame> frames;
    std::vector<Conditional> conditionals;
    std::string scratch;
    // A namespace opened without "inline" still becomes inline here if its name is in the set, so
    // reopening one gives the same qualified names as its inline declaration.
    auto open = [&](ScopeKind kind, std::string_view name) {
        if (kind == ScopeKind::Namespace) {
            scratch.assign(name);
            if (inlineNamespaces.count(scratch))
                kind = ScopeKind::InlineNamespace;
        }
        frames.push_back({kind, name});
    };
    for (const ScopeEvent& e : events) {
        const std::string_view text = std::string_view(eventText).substr(e.textBegin, e.textLength);
        switch (e.kind) {
        case ScopeEvent::Kind::Open: open(e.scope, text); break;
        case ScopeEvent::Kind::Close:
            if (!frames.empty())
                frames.pop_back();
            break;
        case ScopeEvent::Kind::MacroWord:
            if (const auto* steps = macros.find(text)) {
                // "inline LIB_BEGIN" makes only the first namespace it opens inline.
                bool first = true;
                for (const MacroStep& step : *steps) {
                    if (step.kind == MacroStep::Kind::Close) {
                        if (!frames.empty())
                            frames.pop_back();
                    } else if (step.kind == MacroStep::Kind::Open) {
                        open(e.flag && first && step.scope == ScopeKind::Namespace ? ScopeKind::InlineNamespace
                                                                                   : step.scope,
                             step.name);
                    }
                    first = false;
                }
            }
            break;
        case ScopeEvent::Kind::Definition:
            // An index that no event names keeps an empty string, for which finish() leaves the
            // definition's own qualified name in place.
            if (e.definition < definitionCount) {
                std::string& q = qualified[e.definition];
                for (const Frame& f : frames)
                    if (Scopes::addsToQualifiedName(f.kind, !f.name.empty())) {
                        q += f.name;
                        q += "::";
                    }
                q += text;
            }
            break;
        case ScopeEvent::Kind::Include:
            // An #include in code brings no definitions of namespace or class scope.
            if (includeScopes != nullptr &&
                std::none_of(frames.begin(), frames.end(), [](const Frame& f) { return f.kind == ScopeKind::Code; })) {
                std::string scope;
                for (const Frame& f : frames)
                    if (Scopes::addsToQualifiedName(f.kind, !f.name.empty())) {
                        if (!scope.empty())
                            scope += "::";
                        scope += f.name;
                    }
                // For an Include event the definition field carries the include's index.
                includeScopes->emplace_back(e.definition, std::move(scope));
            }
            break;
        case ScopeEvent::Kind::If: {
            Conditional c;
            c.atIf = frames;
            c.branchSkipped = e.flag;
            conditionals.push_back(std::move(c));
            break;
        }
        case ScopeEvent::Kind::Else:
            if (!conditionals.empty()) {
                Conditional& c = conditionals.back();
                if (!c.branchSkipped && !c.haveFirst) {
                    c.afterFirst = frames;
                    c.haveFirst = true;
                }
                // Copied, not moved, since a further Else of the same conditional needs atIf
                // again.
                frames = c.atIf;
                c.branchSkipped = e.flag;
            }
            break;
        case ScopeEvent::Kind::Endif:
            if (!conditionals.empty()) {
                // If the first branch opens a and the Else branch opens b, a stays open
                // afterwards. If the first was skipped, nothing was saved at the Else, and b stays
                // open.
                if (conditionals.back().haveFirst)
                    frames = std::move(conditionals.back().afterFirst);
                conditionals.pop_back();
            }
            break;
        }
    }
    return qualified;
}

} // namespace TypeTable
