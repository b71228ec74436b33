#include "Analyze/TypePass.h"

#include "Analyze/SettlePromise.h"
#include "Analyze/SourceText.h"
#include "Escaping/TerminalText.h"
#include "Platform/PathSeparator.h"
#include "Preprocessor/WalksInProgress.h"
#include "TypeExtraction/ScopeNames.h"
#include "TypeExtraction/TypeExtractor.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

namespace Analyze {

namespace {

// The files whose units may read `file`, in the order to try them: those
// that include it, directly or through others, nearest first; at each
// distance those that need no includer themselves first, each group by
// path. At most `most`.
std::vector<std::string> unitsEntering(const std::string& file,
                                       const std::unordered_map<std::string, std::vector<std::string>>& includedBy,
                                       const std::unordered_set<std::string>& needIncluder, std::size_t most)
{
    std::vector<std::string> units;
    std::unordered_set<std::string_view> seen{file};
    std::vector<const std::string*> level{&file};
    while (!level.empty() && units.size() < most) {
        std::vector<const std::string*> next;
        for (const std::string* f : level) {
            const auto it = includedBy.find(*f);
            if (it == includedBy.end())
                continue;
            for (const std::string& includer : it->second)
                if (seen.insert(includer).second)
                    next.push_back(&includer);
        }
        std::sort(next.begin(), next.end(), [&](const std::string* x, const std::string* y) {
            return std::make_pair(needIncluder.count(*x) != 0, std::cref(*x)) <
                   std::make_pair(needIncluder.count(*y) != 0, std::cref(*y));
        });
        for (const std::string* f : next)
            if (units.size() < most)
                units.push_back(*f);
        level = std::move(next);
    }
    return units;
}

} // namespace

void TypePass::WalkEvents::file(std::string path)
{
    pass->postFile(std::move(path));
}

// Sent to the merge, the one writer of standard error during the pass; the
// walk's own results go before its end marker.
void TypePass::WalkEvents::unlisted(const std::string& directory, const std::string& reason)
{
    auto result = std::make_shared<FileResult>();
    result->file = directory;
    result->unlistedDirectory = true;
    result->problem = "cannot list " + directory + ": " + reason;
    pass->treeBroken.store(true); // the tree entry keeps only whole walks
    pass->results.enqueue(result);
}

void TypePass::WalkEvents::done(std::size_t, std::exception_ptr failure)
{
    pass->doDone(failure);
}

namespace {

// Walkers: the analysing workers, all but the one the merge holds.
std::size_t walkersOf(const ThreadPool& pool)
{
    return std::max<std::size_t>(1, pool.workerCount() - 1);
}

} // namespace

TypePass::TypePass(ThreadPool& pool, const std::string& root, const std::vector<std::string>& patterns,
                   std::vector<std::string> extraFiles, SourcePreprocessor& preprocessor, Progress& progress,
                   const ExcludedPaths* excluded)
    : posts(pool), onPool(parallelOn(pool)), excluded(excluded), finishWorkers(std::max<std::size_t>(1, pool.workerCount() - 1)),
      root(root), patterns(patterns), preprocessor(preprocessor), progress(progress), extraFiles(std::move(extraFiles)),
      extraSet(this->extraFiles.begin(), this->extraFiles.end()),
      walk(root, patterns, walkersOf(pool),
           [this](const TreeWalk::ParallelWalk::Task& task) {
               posts.post([task] {
                   task();
                   return true;
               });
           },
           walkEvents)
{
}

TypePass::~TypePass()
{
    posts.waitForAll();
}

// What, besides its files, decides the pass's result: the tree entry is
// named by it (its units and their inputs are checked).
std::string TypePass::treeIdentity() const
{
    std::string identity = "tree\n" + root + "\n";
    for (const std::string& p : patterns)
        identity += "pattern " + std::to_string(p.size()) + " " + p + "\n";
    for (const std::string& f : extraFiles)
        identity += "extra " + std::to_string(f.size()) + " " + f + "\n";
    return identity;
}

void TypePass::start()
{
    // Only a run of this pass alone: the next pass needs the merged table.
    treeMode = factsCache != nullptr && !keepDefines;
    if (factsCache) {
        // The stamp index and the tree entry read at once.
        const std::string identity = treeIdentity();
        if (treeMode)
            factsCache->gatherTreeInputs();
        onPool(treeMode ? 2 : 1, [&](std::size_t i) {
            if (i == 0)
                factsCache->useStampIndex(identity);
            else
                tree = factsCache->findTree(identity);
        });
        if (tree) {
            treeCheck = factsCache->checkTree(*tree, treeBroken);
            if (!treeCheck)
                tree.reset();
        }
    }
    posts.post([this] {
        merge();
        return true;
    });
    // Set before the walk starts, so that the merge, which sees the walk's
    // end, sees them; the parts are posted after the walk's first listings.
    if (treeCheck) {
        treeChecked = checkOver.get_future();
        checkPosted = true;
        checkPartsLeft.store(treeCheck->parts());
    }
    try {
        walk.start();
    } catch (...) {
        // The merge already waits: it is released with an empty search.
        if (treeCheck) {
            checkFailed.store(true);
            checkPartEnded(treeCheck->parts());
        }
        results.enqueue(nullptr);
        throw;
    }
    if (treeCheck)
        postTreeCheck();
}

// The tree entry's check beside the walk: the walk's first listings go
// first, then the check's parts and the files' items share the workers.
void TypePass::postTreeCheck()
{
    const std::size_t parts = treeCheck->parts();
    if (parts == 0) {
        checkOver.set_value();
        return;
    }
    std::size_t posted = 0;
    try {
        for (; posted < parts; ++posted)
            posts.post([this, posted] {
                try {
                    treeCheck->runPart(posted);
                } catch (...) {
                    checkFailed.store(true);
                }
                checkPartEnded(1);
                return true;
            });
    } catch (...) {
        // The parts not posted count as ended, and the check as failed.
        checkFailed.store(true);
        checkPartEnded(parts - posted);
    }
}

void TypePass::checkPartEnded(std::size_t parts)
{
    if (checkPartsLeft.fetch_sub(parts) == parts)
        checkOver.set_value();
}

TypePassResult TypePass::wait()
{
    return resultPromise.get_future().get();
}

void TypePass::postFile(std::string file)
{
    if (excluded != nullptr && excluded->excluded(file))
        return;
    // An extra file is analysed once, whether the walk finds it or not.
    if (extraSet.count(file) != 0) {
        std::lock_guard<std::mutex> lock(extrasMutex);
        if (!extrasPosted.insert(file).second)
            return;
    }
    // The result is made here, so that the item has it to hand back even
    // when its analysis runs out of memory.
    auto result = std::make_shared<FileResult>();
    result->file = std::move(file);
    posts.post([this, result] {
        analyzeTry(result);
        return true;
    });
    // Counted once posted: the merge waits for exactly the items that exist.
    filesFound.fetch_add(1);
}

// Called once, after every other call of the walk: the extra files follow
// the tree's, then the count goes before the end marker, so that the merge
// sees it with the marker.
void TypePass::doDone(std::exception_ptr walkFailure)
{
    searchFailure = walkFailure;
    if (!searchFailure) {
        try {
            for (const std::string& file : extraFiles)
                postFile(file);
        } catch (...) {
            searchFailure = std::current_exception();
        }
    }
    fileCount.store(filesFound.load());
    results.enqueue(nullptr);
}

// A file whose unit reaches a header that another unit is walking steps
// aside: it is tried again once that walk ends (its effect is in the memo
// then), so that the worker analyses other files meanwhile instead of
// walking that header too or waiting for it. A later try walks the headers
// it stepped aside for before, and after a few tries it waits.
// With a cache every try waits: a second would ask the cache again and
// count the file twice.
void TypePass::analyzeTry(const ResultPointer& result)
{
    constexpr std::size_t maxTriesThatStepAside = 4;
    std::string busyHeader;
    {
        const bool mayStepAside = !factsCache && result->busyHeaders.size() < maxTriesThatStepAside;
        const Preprocessor::BusyHeaders busy(mayStepAside ? Preprocessor::BusyHeaders::Defer
                                                          : Preprocessor::BusyHeaders::Wait,
                                             &result->busyHeaders);
        try {
            analyzeFile(*result);
            results.enqueue(result);
            return;
        } catch (const Preprocessor::HeaderBusy& busy) {
            busyHeader = busy.header;
        }
    }
    result->busyHeaders.push_back(busyHeader);
    // Called on the thread that ends the walk, inside its unit: it only posts.
    const auto tryAgain = [this, result] {
        try {
            posts.post([this, result] {
                analyzeTry(result);
                return true;
            });
        } catch (...) {
            result->failure = std::current_exception();
            results.enqueue(result);
        }
    };
    try {
        preprocessor.whenWalked(result->file, busyHeader, tryAgain);
    } catch (...) {
        tryAgain();
    }
}

void TypePass::analyzeFile(FileResult& result)
{
    try {
        AnalysisCache::TypeFacts facts;
        std::string flags;
        std::optional<AnalysisCache::UnitKey> known;
        bool found = false;
        FileContents contents;
        bool read = false;
        // Reads the file; one that cannot be read also breaks the tree entry.
        const auto readFile = [&] {
            const ReadResult outcome = readSource(result.file, contents);
            result.problem = problemMessage(result.file, outcome);
            if (outcome.outcome == ReadOutcome::Read)
                return true;
            treeBroken.store(true);
            return false;
        };
        if (factsCache) {
            flags = preprocessor.flagsOf(result.file);
            // A file this run has read as another unit's input is not read
            // again for its key, nor at all when its entry holds.
            known = factsCache->keyIfRead(result.file, flags);
            if (!known)
                known = factsCache->keyIfUnchanged(result.file, flags);
            if (tree && !result.again && !treeBroken.load()) {
                if (!known) {
                    if (!readFile())
                        return;
                    read = true;
                    known = factsCache->keyOf(result.file, contents.text(), flags);
                }
                const auto it = tree->units.find(result.file);
                result.keyed = true;
                result.key = known->key;
                if (it != tree->units.end() && it->second == known->key) {
                    result.deferred = true;
                    return;
                }
                treeBroken.store(true);
            }
            found = known && factsCache->findTypes(*known, facts);
            if (found) {
                result.keyed = true;
                result.key = known->key;
            }
        }
        if (!found) {
            if (!read && !readFile())
                return;
            AnalysisCache::UnitKey unit;
            if (factsCache) {
                unit = factsCache->keyOf(result.file, contents.text(), flags);
                result.keyed = true;
                result.key = unit.key;
                if (!known || !(known->key == unit.key))
                    found = factsCache->findTypes(unit, facts);
            }
            if (!found) {
                LiveSource live = preprocessor.live(result.file, contents.text());
                facts.types = TypeExtraction::extractTypes(live.text);
                facts.types.testsUndefinedMacro = live.testsUndefinedMacro;
                facts.warnings = std::move(live.warnings);
                facts.includedFiles = std::move(live.includedFiles);
                facts.definedInDeadBranches = std::move(live.definedInDeadBranches);
                if (factsCache)
                    factsCache->storeTypes(unit, live.inputs, facts);
            }
        }
        result.types = std::move(facts.types);
        result.warnings = std::move(facts.warnings);
        result.includedFiles = std::move(facts.includedFiles);
        result.needsIncluder = result.types.callsUndefinedMacro || result.types.reachesError ||
                               result.types.testsUndefinedMacro ||
                               TypeExtraction::namesScopeOrDefinition(result.types, facts.definedInDeadBranches);
        // Every file's result is held until the table is finished: no
        // spare capacity.
        TypeExtraction::FileTypes& t = result.types;
        t.definitions.shrink_to_fit();
        t.includes.shrink_to_fit();
        t.events.shrink_to_fit();
        t.eventText.shrink_to_fit();
        t.macros.shrink_to_fit();
        if (keepDefines)
            t.defines.shrink_to_fit();
        else
            t.defines = std::vector<TypeExtraction::MacroText>();
    } catch (const Preprocessor::HeaderBusy&) {
        throw; // tried again later
    } catch (...) {
        result.types = TypeExtraction::FileTypes();
        result.failure = std::current_exception();
    }
}

void TypePass::analyzeIncluded(FileResult& result, const std::vector<std::string>& units,
                               const std::unordered_set<std::string>& scopeMacros)
{
    FileContents contents;
    if (readSource(result.file, contents).outcome != ReadOutcome::Read)
        return; // the first analysis stands
    std::optional<LiveSource> chosen;
    TypeExtraction::FileTypes chosenTypes;
    for (const std::string& unit : units) {
        FileContents unitContents;
        if (readSource(unit, unitContents).outcome != ReadOutcome::Read)
            continue;
        std::optional<LiveSource> live =
            preprocessor.liveIncluded(result.file, contents.text(), unit, unitContents.text());
        if (!live)
            continue;
        TypeExtraction::FileTypes types = TypeExtraction::extractTypes(live->text);
        types.testsUndefinedMacro = live->testsUndefinedMacro;
        const bool settled = !types.callsUndefinedMacro && !types.reachesError && !types.testsUndefinedMacro &&
                             !TypeExtraction::leavesScopeMacroUndefined(types, scopeMacros) &&
                             !TypeExtraction::namesScopeOrDefinition(types, live->definedInDeadBranches);
        // The first unit that enters the file serves unless a later one
        // defines all that the file needs.
        if (!chosen || settled) {
            chosen = std::move(live);
            chosenTypes = std::move(types);
        }
        if (settled)
            break;
    }
    if (!chosen)
        return;
    preprocessor.keepForSecondPass(result.file, contents.text(), *chosen);
    if (!keepDefines)
        chosenTypes.defines = std::vector<TypeExtraction::MacroText>();
    result.types = std::move(chosenTypes);
    result.warnings = std::move(chosen->warnings);
}

void TypePass::reanalyzeWhereIncluded(std::vector<ResultPointer>& waiting,
                                      const std::unordered_map<std::string, std::vector<std::string>>& units,
                                      const std::unordered_set<std::string>& scopeMacros)
{
    std::vector<std::pair<FileResult*, const std::vector<std::string>*>> work;
    for (const ResultPointer& r : waiting) {
        const auto it = units.find(r->file);
        if (it != units.end())
            work.emplace_back(r.get(), &it->second);
    }
    onPool(work.size(), [&](std::size_t i) { analyzeIncluded(*work[i].first, *work[i].second, scopeMacros); });
}

void TypePass::merge()
{
    settlePromise(resultPromise, [this](TypePassResult& out) { collect(out); });
}

void TypePass::collect(TypePassResult& out)
{
    out.table = std::make_unique<TypeTable::TypeTable>();
    std::exception_ptr failure;
    std::set<Preprocessor::PreprocessorWarning, WarningOrder> warnings;
    std::size_t taken = 0;
    bool searchOver = false;
    // Files that call macros their own unit does not define wait for their
    // includers; every file's includes in the tree are noted for that.
    std::vector<ResultPointer> waiting;
    std::unordered_set<std::string> needIncluder;
    std::unordered_map<std::string, std::vector<std::string>> includedBy;
    // A file that leaves a word at declaration level unexpanded is judged
    // once the tree's scope macros are known.
    std::vector<ResultPointer> undecided;
    std::unordered_set<std::string> scopeMacros;
    // With a tree entry: the files that matched it, held until it is known
    // whether it serves; those sent back to be analysed after all.
    std::vector<ResultPointer> deferred;
    std::size_t sentBack = 0;
    std::vector<AnalysisCache::TreeUnit> units; // for the next tree entry
    const auto sendBack = [&](ResultPointer r) {
        r->deferred = false;
        r->again = true;
        ++sentBack;
        posts.post([this, r] {
            analyzeFile(*r);
            results.enqueue(r);
            return true;
        });
    };
    const auto take = [&](ResultPointer r) {
        if (r->failure) {
            if (!failure)
                failure = r->failure;
        } else if (failure) {
            // The pass has failed: the rest is only counted.
        } else if (r->problem.empty()) {
            if (treeMode && r->keyed)
                units.push_back(AnalysisCache::TreeUnit{r->file, r->key});
            for (auto& included : r->includedFiles)
                if (included.first != r->file)
                    includedBy[included.first].push_back(r->file);
            out.table->addIncludedFiles(r->file, std::move(r->includedFiles));
            r->includedFiles = {};
            out.files.push_back(r->file);
            TypeExtraction::addScopeMacroNames(r->types.macros, scopeMacros);
            const bool leavesWords =
                std::any_of(r->types.events.begin(), r->types.events.end(), [](const TypeExtraction::ScopeEvent& e) {
                    return e.kind == TypeExtraction::ScopeEvent::Kind::MacroWord;
                });
            if (r->needsIncluder) {
                needIncluder.insert(r->file);
                waiting.push_back(std::move(r));
            } else if (leavesWords) {
                undecided.push_back(std::move(r));
            } else {
                warnings.insert(r->warnings.begin(), r->warnings.end());
                out.table->add(r->file, std::move(r->types));
            }
        } else {
            progress.message(Escaping::terminalSafe("orrisgate-analyze: " + r->problem));
            out.unreadable.push_back(r->file);
        }
    };
    // Results may still arrive after the end marker: the pass is complete
    // only when the marker and one result per file are in (and each one
    // sent back). A failed file still counts, so that the pass ends; its
    // failure is the pass's.
    while (!searchOver || taken < fileCount.load() || sentBack > 0) {
        ResultPointer r = results.dequeue();
        if (!r) {
            searchOver = true;
            if (!failure)
                failure = searchFailure;
        } else if (r->unlistedDirectory) {
            progress.message(Escaping::terminalSafe("orrisgate-analyze: " + r->problem));
            out.unlisted.push_back(r->file);
        } else {
            if (r->again)
                --sentBack;
            else
                ++taken;
            if (!r->deferred)
                take(std::move(r));
            else if (treeBroken.load())
                sendBack(std::move(r));
            else
                deferred.push_back(std::move(r));
        }
        if (treeBroken.load() && !deferred.empty()) {
            for (ResultPointer& d : deferred)
                sendBack(std::move(d));
            deferred.clear();
        }
        progress.show(taken, searchOver ? fileCount.load() : filesFound.load());
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!deferred.empty() && takeTree(deferred, out))
        return;
    // The check's parts ask the preprocessor's include search, which
    // firstPassOver() lets go: they are stopped and waited for first.
    if (checkPosted) {
        treeBroken.store(true);
        treeChecked.wait();
    }
    if (!deferred.empty()) {
        // Analysed here after all, on the idle workers.
        onPool(deferred.size(), [&](std::size_t i) {
            deferred[i]->deferred = false;
            deferred[i]->again = true;
            analyzeFile(*deferred[i]);
        });
        for (ResultPointer& d : deferred)
            take(std::move(d));
        deferred.clear();
        if (failure)
            std::rethrow_exception(failure);
    }
    // The files judged in runs on the idle workers, then taken in arrival order here.
    std::vector<char> leavesUndefined(undecided.size());
    const std::size_t judgingRuns = std::max<std::size_t>(1, std::min(finishWorkers, undecided.size() / 64));
    onPool(judgingRuns, [&](std::size_t run) {
        for (std::size_t i = undecided.size() * run / judgingRuns; i < undecided.size() * (run + 1) / judgingRuns; ++i)
            leavesUndefined[i] = TypeExtraction::leavesScopeMacroUndefined(undecided[i]->types, scopeMacros);
    });
    for (std::size_t i = 0; i < undecided.size(); ++i) {
        ResultPointer& r = undecided[i];
        if (leavesUndefined[i]) {
            needIncluder.insert(r->file);
            waiting.push_back(std::move(r));
        } else {
            warnings.insert(r->warnings.begin(), r->warnings.end());
            out.table->add(r->file, std::move(r->types));
        }
    }
    undecided.clear();
    if (!waiting.empty()) {
        // A file is tried in at most three units.
        std::unordered_map<std::string, std::vector<std::string>> includers;
        for (const ResultPointer& r : waiting) {
            std::vector<std::string> units = unitsEntering(r->file, includedBy, needIncluder, 3);
            if (!units.empty())
                includers.emplace(r->file, std::move(units));
        }
        includedBy.clear();
        reanalyzeWhereIncluded(waiting, includers, scopeMacros);
        for (ResultPointer& r : waiting) {
            warnings.insert(r->warnings.begin(), r->warnings.end());
            out.table->add(r->file, std::move(r->types));
        }
        waiting.clear();
    }
    preprocessor.firstPassOver();
    out.types = out.table->finish(finishWorkers, onPool);
    std::vector<std::string> messages;
    for (const auto& cut : out.table->expansionCuts())
        messages.push_back(Escaping::terminalSafe(TypeExtraction::describeCut(cut)));
    // A limit met in a header that many units include is named once.
    for (const Preprocessor::PreprocessorWarning& w : warnings)
        messages.push_back(Escaping::terminalSafe(describeWarning(w)));
    for (const std::string& m : messages)
        progress.message(m);
    std::sort(out.unreadable.begin(), out.unreadable.end());
    std::sort(out.unlisted.begin(), out.unlisted.end());
    storeTree(units, out, messages);
}

bool TypePass::takeTree(std::vector<ResultPointer>& deferred, TypePassResult& out)
{
    if (treeBroken.load() || !checkPosted || deferred.size() != tree->units.size() || !out.files.empty() ||
        !out.unreadable.empty() || !out.unlisted.empty())
        return false;
    treeChecked.wait();
    if (checkFailed.load() || !treeCheck->holds())
        return false;
    factsCache->useTree(*tree);
    AnalysisCache::TreeTypes& result = treeCheck->result();
    preprocessor.firstPassOver();
    out.types = std::move(result.types);
    for (const ResultPointer& d : deferred)
        out.files.push_back(d->file);
    deferred.clear();
    for (const std::string& m : result.messages)
        progress.message(m);
    return true;
}

// Only a whole walk of readable files, each with its key, is kept.
void TypePass::storeTree(const std::vector<AnalysisCache::TreeUnit>& units, const TypePassResult& out,
                         const std::vector<std::string>& messages)
{
    if (!treeMode || !out.unreadable.empty() || !out.unlisted.empty() || units.size() != out.files.size())
        return;
    factsCache->storeTree(treeIdentity(), units, out.types, messages);
}

} // namespace Analyze
