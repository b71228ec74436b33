#include "Preprocessor/UnitPreprocessor.h"
#include "Preprocessor/InputIdSet.h"

#include "Preprocessor/Condition.h"
#include "Preprocessor/ConditionalStack.h"
#include "Preprocessor/NameSet.h"

#include "Tokenizer/Directive.h"
#include "Tokenizer/Lexer.h"
#include "Tokenizer/Spelling.h"

#include <algorithm>
#include <forward_list>
#include <unordered_map>
#include <unordered_set>

namespace Preprocessor {

using Tokenizer::Lexer;
using Tokenizer::Token;
using Tokenizer::TokenKind;

namespace {

bool isConditional(DirectiveName n)
{
    switch (n) {
    case DirectiveName::If: case DirectiveName::Ifdef: case DirectiveName::Ifndef: case DirectiveName::Elif:
    case DirectiveName::Elifdef: case DirectiveName::Elifndef: case DirectiveName::Else: case DirectiveName::Endif:
        return true;
    default:
        return false;
    }
}

// What one header walk read and wrote, while it is walked.
// Names are kept once per walk, in `names`, whose elements never move, or
// are those of the nested headers' effects, which `nested` keeps alive: the
// sets and lists view them.
// A list of UnitInputs.h ids that grows by whole effects, each id kept
// once: a walk that takes in many effects with overlapping inputs keeps
// their union, at a cost per id taken in, not per list.
struct InputList {
    std::vector<std::uint32_t>* ids;
    InputIdSet* seen;

    void add(std::uint32_t id)
    {
        if (seen->insert(id))
            ids->push_back(id);
    }
    void add(const std::vector<std::uint32_t>& more)
    {
        for (const std::uint32_t id : more)
            add(id);
    }
};

struct Recorder {
    Recorder() = default;
    Recorder(const Recorder&) = delete; // a copy's views would be the original's
    Recorder& operator=(const Recorder&) = delete;
    Recorder(Recorder&&) = default;
    Recorder& operator=(Recorder&&) = default;

    std::string_view keep(std::string_view name)
    {
        names.emplace_front(name);
        return names.front();
    }

    std::forward_list<std::string> names; // allocates nothing while empty
    std::vector<std::pair<std::string_view, std::uint64_t>> reads;
    NameSet readNames;
    std::vector<std::pair<std::string, bool>> onceReads;
    std::vector<std::string_view> written;
    NameSet writtenNames;
    std::vector<std::shared_ptr<const HeaderEffect>> nested;
    std::vector<std::string> onceEntered;
    std::vector<PreprocessorWarning> warnings;
    std::size_t filesWalked = 0;
    WalkedFiles walked;
    std::vector<std::uint32_t> inputs; // UnitInputs.h ids, each once
    InputIdSet inputsSeen;
    InputList inputList() { return InputList{&inputs, &inputsSeen}; }
    bool replayable = true;
    std::size_t entryDepth = 0;    // the depth the header was walked at
    std::size_t deepest = 0;       // the deepest walk it made, itself included
    std::size_t entriesBefore = 0; // the unit's entries before the header's own
    // The include depth was passed inside: no further include of the unit is
    // followed. The effect then holds only at the same depth, and when the
    // unit's entries leave room for the `entriesMade` the walk made.
    bool cutByDepth = false;
    std::size_t entriesMade = 0;
    // The record grew past UnitOptions::maxRecordedNames: nothing more is
    // recorded and no effect is kept (the walk goes on as before).
    bool abandoned = false;
    bool tooLarge = false; // this walk's own record passed the bound
    // The bound of this walk's record: its header's own (larger when the
    // header is costly to walk), or the larger one of a walk around it,
    // which needs this walk's names; an effect is kept for the header only
    // within its own bound.
    std::size_t bound = 0;
    std::size_t ownBound = 0;
    std::size_t namesAtBound = 0;          // the record's size when it passed `bound`
    std::uint64_t substitutionsBefore = 0; // the expander's count when the walk began

    // Drops what only the effect would have used.
    void release()
    {
        abandoned = true;
        names = {};
        reads = {};
        readNames = {};
        onceReads = {};
        written = {};
        writtenNames = {};
        nested = {};
        onceEntered = {};
        warnings = {};
        inputs = {};
        inputsSeen.clear();
    }
};

// The main file's tokens after the one being expanded, up to the next
// directive: the expander takes a macro's arguments from here.
class MainSource : public TokenSource {
public:
    MainSource(std::string_view text, Lexer& lexer) : text(text), lexer(lexer) {}

    // The next raw token (peeked or not), for the main loop.
    Token nextRaw()
    {
        if (hasPeeked) {
            hasPeeked = false;
            return peeked;
        }
        return lexer.next();
    }

    const PPToken* peek() override
    {
        if (!hasPeeked) {
            peeked = lexer.next();
            hasPeeked = true;
        }
        if (peeked.kind == TokenKind::End || peeked.kind == TokenKind::Directive)
            return nullptr;
        converted = fromToken(text, peeked, scratch, peeked.offset > lastEnd);
        return &converted;
    }

    void take() override
    {
        if (!hasPeeked)
            return;
        hasPeeked = false;
        lastEnd = peeked.offset + peeked.length;
    }

    std::uint32_t lastEnd = 0; // end offset of the last token taken

private:
    std::string_view text;
    Lexer& lexer;
    Token peeked;
    bool hasPeeked = false;
    PPToken converted;
    std::string scratch;
};

// The indentation before a directive that is blanked goes with it.
void dropIndentation(std::string& out)
{
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t'))
        out.pop_back();
}

void appendNewlines(std::string& out, std::string_view text)
{
    for (char c : text)
        if (c == '\n')
            out += '\n';
}

} // namespace

// A header this unit claimed for its walk (WalksInProgress), released when
// the walk ends, by an exception too.
class ClaimedWalk {
public:
    ClaimedWalk(WalksInProgress& w, std::size_t& held) : walks(w), claimsHeld(held) {}
    ~ClaimedWalk()
    {
        if (claimed.empty())
            return;
        walks.release(claimed);
        --claimsHeld;
    }
    ClaimedWalk(const ClaimedWalk&) = delete;
    ClaimedWalk& operator=(const ClaimedWalk&) = delete;

    bool take(const std::string& header)
    {
        if (!walks.claim(header))
            return false;
        claimed = header;
        ++claimsHeld;
        return true;
    }

private:
    WalksInProgress& walks;
    std::size_t& claimsHeld;
    std::string claimed;
};

struct UnitRun : ReadObserver {
    IncludeResolver& resolver;
    HeaderCache& headers;
    IncludeMemo& memo;
    WalksInProgress& walks;
    std::size_t claimsHeld = 0; // of the headers this unit is walking
    const UnitOptions& options;
    MacroTable table;
    MacroExpander expander;
    UnitResult result;
    InputIdSet resultInputsSeen;
    InputList resultInputs() { return InputList{&result.inputs, &resultInputsSeen}; }
    std::unordered_set<std::string> onceFiles;
    std::unordered_map<std::string, std::vector<MacroEntry>> pushedMacros;
    std::vector<Recorder> recorders;
    const HeaderDirectives* walking = nullptr; // the header whose directives are walked, none in the main file
    std::size_t entries = 0;
    bool entryLimitWarned = false;
    bool includesStopped = false; // the depth was passed: no include is followed any more
    std::string mainPath;
    // runIncluded: the file at whose first entry the includer's walk stops
    // (thrown as Reached); the memo is not asked meanwhile, since a
    // remembered effect would step over that entry.
    std::string stopAt;
    struct Reached {};
    std::shared_ptr<const std::string> ownFile; // shared by the definitions the unit parses itself
    WalkedFiles::Probe mainProbe; // of mainPath

    UnitRun(IncludeResolver& r, HeaderCache& h, IncludeMemo& m, WalksInProgress& w, const UnitOptions& o,
            std::shared_ptr<const MacroTable> initial)
        : resolver(r), headers(h), memo(m), walks(w), options(o), table(MacroTable::over(initial)), expander(table, o.limits)
    {
        table.setOutsidePolicy(o.mayBeDefinedOutside);
    }

    // The innermost header walk, when it still records.
    Recorder* recording() { return recorders.empty() || recorders.back().abandoned ? nullptr : &recorders.back(); }

    // The innermost walk's record holds more names than an effect may: it
    // and every walk around it (whose records would hold all of it) stop
    // recording. Large effects cost their closure to check and to fold into
    // their includers' records, and are rarely replayed where they hold, so
    // these walks are walked again instead.
    static std::size_t recordedNames(const Recorder& r) { return r.reads.size() + r.written.size() + r.onceReads.size(); }

    void abandonIfLarge()
    {
        Recorder& r = recorders.back();
        const std::size_t names = recordedNames(r);
        if (names <= r.bound)
            return;
        r.tooLarge = true;
        r.namesAtBound = names;
        for (Recorder& o : recorders)
            if (!o.abandoned)
                o.release();
        table.setReadObserver(nullptr);
    }

    // A name the table was asked about goes to the innermost header walk,
    // with its state then, unless the walk wrote it first.
    void read(std::string_view name) override
    {
        Recorder* r = recording();
        if (!r)
            return;
        const std::uint64_t hash = macroNameHash(name);
        if (r->writtenNames.contains(name, hash) || r->readNames.contains(name, hash))
            return;
        const std::string_view kept = r->keep(name);
        r->reads.emplace_back(kept, fingerprintOf(kept));
        r->readNames.insert(kept, hash);
        abandonIfLarge();
    }

    void noteWrite(std::string_view name)
    {
        Recorder* r = recording();
        if (!r)
            return;
        const std::uint64_t hash = macroNameHash(name);
        if (!r->writtenNames.contains(name, hash)) {
            const std::string_view kept = r->keep(name);
            r->writtenNames.insert(kept, hash);
            r->written.push_back(kept);
            abandonIfLarge();
        }
    }

    // An input of the unit and of the innermost header walk.
    void noteInput(std::uint32_t id)
    {
        resultInputs().add(id);
        if (Recorder* r = recording())
            r->inputList().add(id);
    }

    ResolvedInclude lookUp(const std::string& includer, const std::string& name, bool angled, bool next,
                           std::uint32_t* input = nullptr)
    {
        ResolvedInclude r = next ? resolver.resolveNext(includer, name, angled) : resolver.resolve(includer, name, angled);
        if (options.recordInputs) {
            const std::uint32_t id = lookupId(IncludeLookup{includer, name, angled, next, r});
            noteInput(id);
            if (input)
                *input = id;
        }
        return r;
    }

    void addWarning(PreprocessorWarning w)
    {
        if (Recorder* r = recording())
            r->warnings.push_back(w);
        result.warnings.push_back(std::move(w));
    }

    void takeExpanderWarnings()
    {
        for (PreprocessorWarning& w : expander.takeWarnings())
            addWarning(std::move(w));
    }

    Truth evaluate(const std::vector<PPToken>& body, const std::string& path, std::uint32_t line)
    {
        expander.setLocation(path, line);
        const HasIncludeCallback hasInclude = [&](const std::string& name, bool angled) {
            return lookUp(path, name, angled, false).status;
        };
        const Truth t = evaluateCondition(body, expander, table, hasInclude);
        takeExpanderWarnings();
        return t;
    }

    Truth definedTruth(const std::vector<PPToken>& body, bool negate)
    {
        if (body.empty() || !body[0].isWord())
            return Truth::Undecided;
        const std::string& name = body[0].text;
        if (name == "__has_include" || name == "__has_include_next" || name == "__has_cpp_attribute" ||
            name == "__has_attribute" || name == "__has_builtin")
            return negate ? Truth::False : Truth::True; // operators that "defined" sees as macros
        const MacroState s = table.state(name);
        if (s == MacroState::Unknown)
            return Truth::Undecided;
        const bool defined = s == MacroState::Defined;
        return defined != negate ? Truth::True : Truth::False;
    }

    static std::string conditionText(const CachedDirective& d)
    {
        switch (d.name) {
        case DirectiveName::Ifdef: case DirectiveName::Elifdef: return "defined(" + d.bodyText + ")";
        case DirectiveName::Ifndef: case DirectiveName::Elifndef: return "!defined(" + d.bodyText + ")";
        default: return d.bodyText;
        }
    }

    // Whether the stack will evaluate the condition of a conditional
    // directive met now (else neither its body nor its text is read).
    static bool conditionRead(DirectiveName name, const ConditionalStack& stack)
    {
        switch (name) {
        case DirectiveName::If: case DirectiveName::Ifdef: case DirectiveName::Ifndef:
            return stack.needsIfCondition();
        case DirectiveName::Elif: case DirectiveName::Elifdef: case DirectiveName::Elifndef:
            return stack.needsElifCondition();
        default:
            return false;
        }
    }

    // Feeds a conditional directive to the stack (which reads the condition's
    // text only when it is undecided).
    DirectiveRole conditional(const CachedDirective& d, ConditionalStack& stack, const std::string& path)
    {
        switch (d.name) {
        case DirectiveName::If: case DirectiveName::Ifdef: case DirectiveName::Ifndef: {
            Truth t = Truth::False;
            if (stack.needsIfCondition())
                t = d.name == DirectiveName::If ? evaluate(d.body, path, d.line)
                                                : definedTruth(d.body, d.name == DirectiveName::Ifndef);
            return stack.pushIf(t, t == Truth::Undecided ? conditionText(d) : std::string());
        }
        case DirectiveName::Elif: case DirectiveName::Elifdef: case DirectiveName::Elifndef: {
            Truth t = Truth::False;
            if (stack.needsElifCondition())
                t = d.name == DirectiveName::Elif ? evaluate(d.body, path, d.line)
                                                  : definedTruth(d.body, d.name == DirectiveName::Elifndef);
            return stack.elif(t, t == Truth::Undecided ? conditionText(d) : std::string());
        }
        case DirectiveName::Else: return stack.elseBranch();
        case DirectiveName::Endif: return stack.endif();
        default: return DirectiveRole::Blank;
        }
    }

    // A directive other than a conditional, in a region that is not Dead.
    void act(const CachedDirective& d, Liveness live, const std::string& path, std::size_t depth, bool main,
             const ConditionalStack& stack)
    {
        switch (d.name) {
        case DirectiveName::Define: {
            // The cache holds its definitions as long as it lives: tables and
            // effects share them without counting (no atomic count shared by
            // every worker, for names that every unit defines).
            std::shared_ptr<const MacroDefinition> def(std::shared_ptr<const MacroDefinition>(), d.definition.get());
            if (!d.defineParsed) {
                if (auto own = parseDefinition(d.body)) {
                    if (!ownFile || *ownFile != path)
                        ownFile = std::make_shared<const std::string>(path);
                    own->file = ownFile;
                    own->line = d.line;
                    def = std::move(own);
                }
            }
            if (!def)
                return;
            if (live != Liveness::Live)
                (void)table.state(def->name); // the alternatives kept depend on the state before
            noteWrite(def->name);
            if (live == Liveness::Live)
                table.define(std::move(def));
            else
                table.defineUnder(std::move(def), stack.condition());
            return;
        }
        case DirectiveName::Undef:
            if (d.body.empty() || !d.body[0].isWord())
                return;
            if (live != Liveness::Live)
                (void)table.state(d.body[0].text);
            noteWrite(d.body[0].text);
            if (live == Liveness::Live)
                table.undefine(d.body[0].text);
            else
                table.undefineUnder(d.body[0].text, stack.condition());
            return;
        case DirectiveName::Include: case DirectiveName::IncludeNext: case DirectiveName::Import:
            if (live == Liveness::Live)
                include(d, path, depth, main);
            return;
        case DirectiveName::Pragma:
            if (live == Liveness::Live)
                pragma(d, path, main);
            return;
        default:
            return;
        }
    }

    void pragma(const CachedDirective& d, const std::string& path, bool main)
    {
        if (d.body.empty())
            return;
        const std::string& what = d.body[0].text;
        if (what == "once") {
            if (!main && onceFiles.insert(path).second && recording())
                recorders.back().onceEntered.push_back(path);
            return;
        }
        // push_macro("NAME") / pop_macro("NAME")
        if ((what == "push_macro" || what == "pop_macro") && d.body.size() >= 4 && d.body[1].text == "(" &&
            d.body[2].kind == TokenKind::String && d.body[2].text.size() >= 2) {
            const std::string name = d.body[2].text.substr(1, d.body[2].text.size() - 2);
            // The stack of pushed macros belongs to the unit: an effect that
            // uses it cannot be replayed elsewhere.
            for (Recorder& r : recorders)
                r.replayable = false;
            if (what == "push_macro") {
                (void)table.state(name);
                        pushedMacros[name].push_back(table.lookup(name));
            } else {
                auto it = pushedMacros.find(name);
                if (it == pushedMacros.end() || it->second.empty())
                    return;
                noteWrite(name);
                table.set(name, std::move(it->second.back()));
                it->second.pop_back();
            }
        }
    }

    void include(const CachedDirective& d, const std::string& path, std::size_t depth, bool main)
    {
        // In a header's walk, an include whose target the header's
        // directives keep: the same lookup, answered without asking.
        const IncludeTargets* targets = main || !walking ? nullptr : walking->targets.get();
        const std::size_t index = targets ? std::size_t(&d - walking->directives.data()) : 0;
        if (const IncludeTarget* t = targets ? targets->get(index) : nullptr) {
            if (t->resolver == &resolver && (t->hasInputs || !options.recordInputs)) {
                if (includesStopped)
                    return;
                if (options.recordInputs)
                    noteInput(t->lookupInput);
                if (t->resolved.status == IncludeStatus::Found)
                    enter(t->resolved.path, d.line, path, depth, t, nullptr);
                return;
            }
        }
        // Only a computed include's tokens are expanded (a copy of them).
        std::vector<PPToken> expanded;
        const std::vector<PPToken>* tokens = &d.body;
        if (!d.body.empty() && d.body[0].kind != TokenKind::String && d.body[0].text != "<") {
            expander.setLocation(path, d.line);
            expanded = expander.expand(std::vector<PPToken>(d.body));
            takeExpanderWarnings();
            tokens = &expanded;
        }
        const std::vector<PPToken>& body = *tokens;
        std::string name;
        bool angled = false;
        if (!body.empty() && body[0].kind == TokenKind::String && body[0].text.size() >= 2 &&
            body[0].text.front() == '"') {
            name = body[0].text.substr(1, body[0].text.size() - 2);
        } else if (!body.empty() && body[0].text == "<") {
            std::size_t i = 1;
            for (; i < body.size() && body[i].text != ">"; ++i) {
                if (i > 1 && body[i].spaceBefore)
                    name += ' ';
                name += body[i].text;
            }
            if (i >= body.size())
                return;
            angled = true;
        } else {
            return;
        }
        if (includesStopped && !main)
            return;
        std::uint32_t lookupInput = 0;
        const ResolvedInclude r = lookUp(path, name, angled, d.name == DirectiveName::IncludeNext, &lookupInput);
        if (main)
            result.includes.push_back(LiveInclude{d.line, name, angled, r.status, r.path});
        // Only an include as written is kept: a computed one depends on the macros.
        const bool keep = targets && tokens == &d.body;
        if (r.status != IncludeStatus::Found) {
            if (keep) {
                auto t = std::make_unique<IncludeTarget>();
                t->resolver = &resolver;
                t->resolved = r;
                t->hasInputs = options.recordInputs;
                t->lookupInput = lookupInput;
                targets->set(index, std::move(t));
            }
            return;
        }
        const PendingTarget pending{targets, index, &r, lookupInput};
        enter(r.path, d.line, path, depth, nullptr, keep ? &pending : nullptr);
    }

    // An include target to keep once the header's directives are fetched.
    struct PendingTarget {
        const IncludeTargets* targets;
        std::size_t index;
        const ResolvedInclude* resolved;
        std::uint32_t lookupInput;
    };

    // `known`: the include's kept target (its directives then need no
    // fetching); else `pending`, when the target is to be kept.
    void enter(const std::string& header, std::uint32_t line, const std::string& includer, std::size_t depth,
               const IncludeTarget* known, const PendingTarget* pending)
    {
        // The main file included again from a header it includes before its
        // own guard: the compiler reads its text once, and that text is the
        // main file's own, read here.
        if (header == mainPath) {
            // What the walks in progress leave out is this unit's own text:
            // their effects are not kept for others.
            for (Recorder& r : recorders)
                r.replayable = false;
            return;
        }
        if (!stopAt.empty() && header == stopAt)
            throw Reached{};
        std::uint32_t fileInput = 0;
        if (options.recordInputs) {
            fileInput = known ? known->fileInput : fileReadId(header);
            noteInput(fileInput);
        }
        // The cache keeps every file's directives as long as it lives.
        const HeaderDirectives* h = nullptr;
        if (known) {
            h = known->header;
        } else {
            h = headers.get(header).get();
            if (pending) {
                auto t = std::make_unique<IncludeTarget>();
                t->resolver = &resolver;
                t->resolved = *pending->resolved;
                t->header = h;
                t->hasInputs = options.recordInputs;
                t->lookupInput = pending->lookupInput;
                t->fileInput = fileInput;
                pending->targets->set(pending->index, std::move(t));
            }
        }
        if (!h)
            return;
        if (h->pragmaOnce || onceFiles.count(header)) {
            const bool entered = onceFiles.count(header) != 0;
            if (Recorder* r = recording()) {
                if (std::find(r->onceEntered.begin(), r->onceEntered.end(), header) == r->onceEntered.end()) {
                    r->onceReads.emplace_back(header, entered);
                    abandonIfLarge();
                }
            }
            if (entered)
                return;
        }
        if (!h->guard.empty()) {
            const bool guarded = table.state(h->guard) == MacroState::Defined;
            if (guarded)
                return;
        }
        if (depth + 1 > options.maxIncludeDepth) {
            // A compiler stops the unit here; so does the walk of includes,
            // which keeps includes that recurse without guards cheap.
            addWarning(PreprocessorWarning{includer, line, header,
                                           "includes nested deeper than " + std::to_string(options.maxIncludeDepth) +
                                               ": no further include of the unit is followed"});
            stopIncludes(entries);
            return;
        }
        if (entries >= options.maxIncludedFiles) {
            // What the walks in progress saw depends on this unit's count of
            // entries: their effects are not kept for others.
            for (Recorder& r : recorders)
                r.replayable = false;
            if (!entryLimitWarned)
                addWarning(PreprocessorWarning{includer, line, header,
                                               "more than " + std::to_string(options.maxIncludedFiles) +
                                                   " included files in the unit: the rest are not followed"});
            entryLimitWarned = true;
            return;
        }
        std::shared_ptr<const HeaderEffect> remembered;
        ClaimedWalk claim{walks, claimsHeld};
        // While the includer's walk looks for the file it stops at, the
        // memo is not asked, and its walks record only for walks around them.
        bool keepsMore = stopAt.empty();
        if (stopAt.empty()) {
            const auto recall = [&] {
                return memo.find(header, [&](const HeaderEffect& e) { return matches(e, depth + 1); }, &keepsMore);
            };
            remembered = recall();
            // Another unit walking the header now leaves its effect in the
            // memo soon, while the memo has room and keeps effects of this
            // header: a unit that holds no claim itself steps aside. Once:
            // when that effect does not hold here, the unit walks the header
            // beside the others that it did not hold for, not after them.
            bool waited = false;
            while (!remembered && !claim.take(header)) {
                const bool room = keepsMore && memo.bytes() < memo.bound() / 16 * 15;
                const BusyHeaders::Mode mode = claimsHeld == 0 && room ? BusyHeaders::current(header) : BusyHeaders::Walk;
                if (mode == BusyHeaders::Walk || waited)
                    break;
                if (mode == BusyHeaders::Defer)
                    throw HeaderBusy{header};
                walks.waitForWalk(header);
                waited = true;
                remembered = recall();
            }
        }
        if (remembered) {
            const std::size_t before = entries;
            ++entries;
            apply(remembered);
            if (remembered->cutByDepth)
                stopIncludes(before + remembered->entriesMade);
            else
                noteDepth(depth + 1 + remembered->height);
            ++result.headersFromMemo;
            return;
        }
        const std::size_t ownBound =
            memo.costly(header) ? options.maxRecordedNamesOfCostlyWalks : options.maxRecordedNames;
        const std::size_t outerBound = recording() ? recording()->bound : 0;
        recorders.emplace_back();
        recorders.back().entryDepth = depth + 1;
        recorders.back().deepest = depth + 1;
        recorders.back().entriesBefore = entries;
        recorders.back().ownBound = ownBound;
        recorders.back().bound = std::max(ownBound, outerBound);
        recorders.back().substitutionsBefore = expander.substitutions();
        // No effect is made that the memo would not keep, unless a walk
        // around it records one that holds it.
        if (!keepsMore && (recorders.size() < 2 || recorders[recorders.size() - 2].abandoned))
            recorders.back().release();
        ++entries;
        table.setReadObserver(recording() ? this : nullptr);
        walk(header, *h, depth + 1);
        Recorder done = std::move(recorders.back());
        recorders.pop_back();
        table.setReadObserver(recording() ? this : nullptr);
        if (!recorders.empty())
            noteDepth(done.deepest);
        ++result.headersWalked;
        const std::size_t doneNames = done.abandoned ? done.namesAtBound : recordedNames(done);
        if (doneNames > done.ownBound) {
            // Too large to keep for the header: it is walked from now on,
            // unless the walk cost enough expansion per name to be worth
            // recording up to the larger bound next time.
            const std::uint64_t substitutions = expander.substitutions() - done.substitutionsBefore;
            if (done.ownBound < options.maxRecordedNamesOfCostlyWalks &&
                substitutions >= std::uint64_t(doneNames) * options.costlySubstitutionsPerName)
                memo.markCostly(header);
            else
                memo.close(header);
            done.replayable = false;
        }
        if (done.abandoned)
            return; // so are the walks around it: no effect to make or fold
        done.filesWalked += 1;

        auto effect = std::make_shared<HeaderEffect>();
        effect->reads.reserve(done.reads.size());
        for (const auto& r : done.reads)
            effect->reads.emplace_back(std::string(r.first), r.second);
        effect->onceReads = std::move(done.onceReads);
        std::vector<const MacroDefinition*> defines;
        std::vector<std::pair<std::string, MacroEntry>> writes;
        for (const std::string_view name : done.written) {
            const MacroView view = table.entry(name);
            const MacroDefinition* d = view.definition();
            if (d && d->name == name && d->cached)
                defines.push_back(d);
            else
                writes.emplace_back(std::string(name), table.lookup(name));
        }
        if (!defines.empty() || !writes.empty())
            effect->layer = std::make_shared<const MacroLayer>(std::move(defines), std::move(writes));
        effect->onceEntered = std::move(done.onceEntered);
        effect->warnings = std::move(done.warnings);
        effect->filesWalked = done.filesWalked;
        effect->walked = done.walked;
        effect->walked.add(header);
        std::sort(done.inputs.begin(), done.inputs.end()); // each id is in it once
        effect->inputs = std::move(done.inputs);
        effect->height = done.deepest - done.entryDepth;
        effect->cutByDepth = done.cutByDepth;
        effect->entryDepth = done.entryDepth;
        effect->maxIncludeDepth = options.maxIncludeDepth;
        effect->entriesMade = done.entriesMade;
        if (Recorder* r = recording()) {
            r->warnings.insert(r->warnings.end(), effect->warnings.begin(), effect->warnings.end());
            fold(effect);
        }
        if (done.replayable)
            memo.store(header, std::move(effect));
    }

    std::uint64_t fingerprintOf(std::string_view name) const
    {
        if (const MacroView view = table.entry(name))
            return stateFingerprint(view);
        return stateFingerprint(table.lookup(name));
    }

    // The walks in progress reached `depth`.
    void noteDepth(std::size_t depth)
    {
        for (Recorder& r : recorders)
            r.deepest = std::max(r.deepest, depth);
    }

    // The include depth was passed with the unit's entries at `entriesAtStop`:
    // no further include of the unit is followed.
    void stopIncludes(std::size_t entriesAtStop)
    {
        for (Recorder& r : recorders) {
            if (!r.cutByDepth) {
                r.cutByDepth = true;
                r.entriesMade = entriesAtStop - r.entriesBefore;
            }
        }
        entries = options.maxIncludedFiles;
        entryLimitWarned = true;
        includesStopped = true;
    }

    // Whether an effect holds for the header entered at `depth`: the same
    // macro and once-file state, and the same outcome of the unit's bounds
    // (a walk that stayed within the depth stays within it here; one that
    // passed it is taken only at the same depth, under the same bound, with
    // room for the same entries).
    bool matches(const HeaderEffect& e, std::size_t depth) const
    {
        // A walk that entered this unit's own file read text that this unit
        // reads as its main file, not as a header.
        if (e.walked.mayHold(mainProbe))
            return false;
        if (e.cutByDepth) {
            if (e.entryDepth != depth || e.maxIncludeDepth != options.maxIncludeDepth ||
                entries + e.entriesMade > options.maxIncludedFiles)
                return false;
        } else if (depth + e.height > options.maxIncludeDepth) {
            return false;
        }
        for (const auto& r : e.onceReads)
            if ((onceFiles.count(r.first) != 0) != r.second)
                return false;
        for (const auto& r : e.reads)
            if (fingerprintOf(r.first) != r.second)
                return false;
        return true;
    }

    // A nested header's effect, seen from the header that included it.
    void fold(std::shared_ptr<const HeaderEffect> effect)
    {
        Recorder& r = recorders.back();
        const HeaderEffect& e = *effect;
        r.nested.push_back(std::move(effect)); // its names stay for the recorder's views
        if (e.layer)
            r.writtenNames.reserve(r.writtenNames.size() + e.layer->size());
        for (const auto& read : e.reads) {
            const std::uint64_t hash = macroNameHash(read.first);
            if (r.writtenNames.contains(read.first, hash) || !r.readNames.insert(read.first, hash))
                continue;
            r.reads.emplace_back(read.first, read.second);
        }
        for (const auto& once : e.onceReads)
            if (std::find(r.onceEntered.begin(), r.onceEntered.end(), once.first) == r.onceEntered.end())
                r.onceReads.push_back(once);
        if (e.layer) {
            e.layer->forEach([&](std::string_view name, const MacroView&, std::uint64_t hash) {
                if (r.writtenNames.insert(name, hash))
                    r.written.push_back(name);
            });
        }
        r.onceEntered.insert(r.onceEntered.end(), e.onceEntered.begin(), e.onceEntered.end());
        r.filesWalked += e.filesWalked;
        r.walked.merge(e.walked);
        r.inputList().add(e.inputs);
        abandonIfLarge();
    }

    void apply(const std::shared_ptr<const HeaderEffect>& effect)
    {
        const HeaderEffect& e = *effect;
        table.pushLayer(e.layer);
        for (const std::string& once : e.onceEntered)
            onceFiles.insert(once);
        if (Recorder* r = recording()) {
            r->warnings.insert(r->warnings.end(), e.warnings.begin(), e.warnings.end());
            fold(effect);
        }
        result.warnings.insert(result.warnings.end(), e.warnings.begin(), e.warnings.end());
        resultInputs().add(e.inputs);
    }

    void walk(const std::string& path, const HeaderDirectives& h, std::size_t depth)
    {
        const HeaderDirectives* outer = walking;
        walking = &h;
        ConditionalStack stack;
        for (const CachedDirective& d : h.directives) {
            if (isConditional(d.name)) {
                conditional(d, stack, path);
                continue;
            }
            const Liveness live = stack.current();
            if (live != Liveness::Dead)
                act(d, live, path, depth, false, stack);
        }
        walking = outer;
    }

    void runMain(std::string_view text);
    void noteDeadDefine(std::string_view text, const Tokenizer::Directive& raw);
    void noteUndefinedTest(const std::vector<PPToken>& body);
    void writeDirective(std::string& out, std::string_view text, const Token& token, const CachedDirective& d,
                        DirectiveRole role);
    bool expandInvocation(std::string& out, std::string_view text, const Token& name, MainSource& source,
                          const MacroDefinition& def, std::uint32_t& copiedUpTo);
};

void UnitRun::writeDirective(std::string& out, std::string_view text, const Token& token, const CachedDirective& d,
                             DirectiveRole role)
{
    const std::string_view written = token.text(text);
    switch (role) {
    case DirectiveRole::Blank:
        dropIndentation(out);
        appendNewlines(out, written);
        return;
    case DirectiveRole::WriteIf:
        if (d.name == DirectiveName::Elif)
            out += "#if " + d.bodyText;
        else if (d.name == DirectiveName::Elifdef)
            out += "#ifdef " + d.bodyText;
        else if (d.name == DirectiveName::Elifndef)
            out += "#ifndef " + d.bodyText;
        else {
            out.append(written);
            return;
        }
        appendNewlines(out, written);
        return;
    case DirectiveRole::WriteElse:
        if (d.name == DirectiveName::Else) {
            out.append(written);
            return;
        }
        out += "#else";
        appendNewlines(out, written);
        return;
    case DirectiveRole::WriteElif:
    case DirectiveRole::WriteEndif:
        out.append(written);
        return;
    }
}

bool UnitRun::expandInvocation(std::string& out, std::string_view text, const Token& name, MainSource& source,
                               const MacroDefinition& def, std::uint32_t& copiedUpTo)
{
    if (def.functionLike) {
        const PPToken* next = source.peek();
        if (!next || next->text != "(")
            return false;
    }
    std::string scratch;
    PPToken first;
    first.text = std::string(Tokenizer::spelling(text, name, scratch));
    first.kind = name.kind;
    first.code = name.code;
    first.line = name.line;
    source.lastEnd = name.offset + name.length;
    expander.setLocation(mainPath, name.line);
    std::vector<PPToken> tokens;
    tokens.push_back(std::move(first));
    const std::vector<PPToken> expansion = expander.expand(std::move(tokens), &source);
    takeExpanderWarnings();
    const std::uint32_t end = source.lastEnd;

    out.append(text.substr(copiedUpTo, name.offset - copiedUpTo));
    copiedUpTo = name.offset;
    const std::string spelled = spellTokens(expansion);
    const std::string_view spanned = text.substr(name.offset, end - name.offset);
    // Raw string literals may hold line breaks: the expansion keeps theirs,
    // and when it holds more than the invocation spanned (an argument used
    // twice), the invocation stays as written so that lines keep their numbers.
    const auto breaks = [](std::string_view s) { return std::size_t(std::count(s.begin(), s.end(), '\n')); };
    const std::size_t spannedBreaks = breaks(spanned);
    const std::size_t spelledBreaks = breaks(spelled);
    if (spelledBreaks > spannedBreaks)
        return false;
    if (!spelled.empty() && !out.empty() && mayRunTogether(std::string_view(&out.back(), 1), spelled))
        out += ' ';
    out += spelled;
    if (!spelled.empty() && spannedBreaks == 0 && end < text.size() && mayRunTogether(spelled, text.substr(end, 1)))
        out += ' ';
    out.append(spannedBreaks - spelledBreaks, '\n');
    copiedUpTo = end;
    return true;
}

void UnitRun::noteDeadDefine(std::string_view text, const Tokenizer::Directive& raw)
{
    Lexer body(text, raw.bodyBegin, raw.bodyEnd, raw.bodyLine);
    const Token first = body.next();
    if (first.kind != TokenKind::Identifier && first.kind != TokenKind::Keyword)
        return;
    std::string scratch;
    const std::string_view defined = Tokenizer::spelling(text, first, scratch);
    std::vector<std::string>& names = result.definedInDeadBranches;
    if (std::find(names.begin(), names.end(), defined) == names.end())
        names.emplace_back(defined);
}

namespace {

// Names reserved to the implementation (a leading "_" and a capital or a
// second "_", or "__" anywhere): their being undefined is the compiler's own
// answer, never a setting that an includer is meant to give.
bool reservedName(const std::string& name)
{
    return name.find("__") != std::string::npos ||
           (name.size() >= 2 && name[0] == '_' && name[1] >= 'A' && name[1] <= 'Z');
}

} // namespace

// An #if or #elif of the main file, before its first #include, that its
// unit decided false while it reads a macro's value that nothing has
// defined ("#if LIB_VERSION >= 2"): at that point only the predefined
// macros, the command line's and the includer's can be defined, so the value
// is meant to come from the includer. A name that the expression also tests
// with "defined" is optional by intent.
void UnitRun::noteUndefinedTest(const std::vector<PPToken>& body)
{
    std::vector<const std::string*> tested;
    std::vector<const std::string*> read;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (!body[i].isWord())
            continue;
        const bool operand = (i >= 1 && body[i - 1].text == "defined") ||
                             (i >= 2 && body[i - 1].text == "(" && body[i - 2].text == "defined");
        // An undefined name called like a function ("#if LIB_CONFIG(x)")
        // makes the expression ill-formed, not 0: no setting is read there.
        const bool called = i + 1 < body.size() && body[i + 1].text == "(";
        if (body[i].text != "defined" && !called)
            (operand ? tested : read).push_back(&body[i].text);
    }
    for (const std::string* name : read) {
        if (reservedName(*name) || *name == "true" || *name == "false" ||
            table.state(*name) != MacroState::Undefined)
            continue;
        if (std::none_of(tested.begin(), tested.end(), [&](const std::string* t) { return *t == *name; })) {
            result.testsUndefinedMacro = true;
            return;
        }
    }
}

void UnitRun::runMain(std::string_view text)
{
    std::string& out = result.liveText;
    out.reserve(text.size() + text.size() / 16);
    Lexer lexer(text);
    MainSource source(text, lexer);
    ConditionalStack stack;
    std::uint32_t copiedUpTo = 0;   // text before this offset is written
    std::uint32_t deadFrom = 0;     // a dead region starts here, when dead
    bool dead = false;
    std::string scratch;

    for (Token t = source.nextRaw(); t.kind != TokenKind::End; t = source.nextRaw()) {
        if (t.kind == TokenKind::Directive) {
            if (dead) {
                appendNewlines(out, text.substr(deadFrom, t.offset - deadFrom));
            } else {
                out.append(text.substr(copiedUpTo, t.offset - copiedUpTo));
            }
            const Tokenizer::Directive raw = Tokenizer::readDirective(text, t);
            const DirectiveName name = directiveNameOf(raw.name);
            const bool conditionalDirective = isConditional(name);
            const Liveness before = stack.current();
            CachedDirective d;
            if (conditionalDirective ? conditionRead(name, stack) : before != Liveness::Dead) {
                d = readCachedDirective(text, t, false);
            } else {
                d.name = name;
                d.line = t.line;
            }
            if (conditionalDirective) {
                const bool evaluated = (name == DirectiveName::If || name == DirectiveName::Elif) &&
                                       conditionRead(name, stack);
                const DirectiveRole role = conditional(d, stack, mainPath);
                if (evaluated && stack.current() == Liveness::Dead && result.includes.empty())
                    noteUndefinedTest(d.body);
                writeDirective(out, text, t, d, role);
            } else if (before == Liveness::Dead) {
                if (name == DirectiveName::Define)
                    noteDeadDefine(text, raw);
                dropIndentation(out);
                appendNewlines(out, t.text(text));
            } else {
                act(d, before, mainPath, 0, true, stack);
                out.append(t.text(text));
            }
            copiedUpTo = t.offset + t.length;
            dead = stack.current() == Liveness::Dead;
            deadFrom = copiedUpTo;
            continue;
        }
        if (dead || stack.current() != Liveness::Live)
            continue;
        if (t.kind != TokenKind::Identifier && t.kind != TokenKind::Keyword)
            continue;
        const std::string_view spelling = Tokenizer::spelling(text, t, scratch);
        const MacroDefinition* def = table.find(spelling); // the observer is off in the main file
        if (!def)
            continue;
        expandInvocation(out, text, t, source, *def, copiedUpTo);
    }
    if (dead)
        appendNewlines(out, text.substr(deadFrom));
    else
        out.append(text.substr(copiedUpTo));
}

UnitPreprocessor::UnitPreprocessor(IncludeResolver& resolver_, HeaderCache& headers_, IncludeMemo& memo_,
                                   UnitOptions options_)
    : resolver(resolver_), headers(headers_), memo(memo_), options(std::move(options_)),
      initial(std::make_shared<const MacroTable>(initialMacros(options.target, options.standard, options.commandLine)))
{
}

UnitPreprocessor::~UnitPreprocessor()
{
    initial.reset();
    MacroTable::releaseSpareStorage();
}

UnitResult UnitPreprocessor::run(const std::string& path, std::string_view text) const
{
    UnitRun unit(resolver, headers, memo, walks, options, initial);
    unit.table.reserve(tableSizeHint.load(std::memory_order_relaxed));
    unit.mainPath = path;
    unit.mainProbe = WalkedFiles::probe(path);
    unit.runMain(text);
    return finishUnit(unit);
}

std::optional<UnitResult> UnitPreprocessor::runIncluded(const std::string& includerPath,
                                                        std::string_view includerText, const std::string& path,
                                                        std::string_view text) const
{
    UnitRun unit(resolver, headers, memo, walks, options, initial);
    unit.table.reserve(tableSizeHint.load(std::memory_order_relaxed));
    unit.mainPath = includerPath;
    unit.mainProbe = WalkedFiles::probe(includerPath);
    unit.stopAt = path;
    try {
        unit.runMain(includerText);
        return std::nullopt; // the includer's unit never enters the file
    } catch (const UnitRun::Reached&) {
    }
    // The walks in progress at the stop are left unfinished: nothing of
    // theirs is kept.
    unit.recorders.clear();
    unit.walking = nullptr;
    unit.table.setReadObserver(nullptr);
    unit.stopAt.clear();
    unit.result.liveText.clear();
    unit.result.warnings.clear();
    unit.result.includes.clear();
    unit.result.definedInDeadBranches.clear();
    unit.result.testsUndefinedMacro = false;
    unit.mainPath = path;
    unit.mainProbe = WalkedFiles::probe(path);
    unit.runMain(text);
    return finishUnit(unit);
}

UnitResult UnitPreprocessor::finishUnit(UnitRun& unit) const
{
    tableSizeHint.store(unit.table.ownNames(), std::memory_order_relaxed);
    unit.table.setReadObserver(nullptr);
    unit.result.macros = std::move(unit.table);
    unit.result.macros.setOutsidePolicy(options.mayBeDefinedOutside);
    std::vector<std::uint32_t>& inputs = unit.result.inputs;
    std::sort(inputs.begin(), inputs.end()); // each id is in it once
    return std::move(unit.result);
}

} // namespace Preprocessor
