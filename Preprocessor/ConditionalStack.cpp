/*
 * Tracks nested conditional chains as a stack of frames, one per open #if, and answers from the
 * top frame alone. pushIf stores the enclosing liveness and condition text in a new frame and lets
 * enter settle the first branch; elif and elseBranch send later branches through enter again. The
 * taken, undecided and earlier fields carry a chain's history from branch to branch until endif
 * drops the frame.
 */
#include "Preprocessor/ConditionalStack.h"

namespace Preprocessor {

namespace {

// Condition texts are kept to this length, so that long chains of undecided
// #elif (or deep nesting) cost linear time: a longer text ends in "...".
constexpr std::size_t kMaxConditionText = 4096;

void capped(std::string& text)
{
    if (text.size() > kMaxConditionText) {
        text.resize(kMaxConditionText);
        text += "...";
    }
}

} // namespace

bool ConditionalStack::needsIfCondition() const { return current() != Liveness::Dead; }

bool ConditionalStack::needsElifCondition() const
{
    if (frames.empty())
        return true;
    const Frame& f = frames.back();
    return f.outer != Liveness::Dead && !f.taken && !f.sawElse;
}

Liveness ConditionalStack::current() const { return frames.empty() ? Liveness::Live : frames.back().branch; }

DirectiveRole ConditionalStack::enter(Frame& f, Truth truth, const std::string& condition)
{
    if (f.outer == Liveness::Dead || f.taken) {
        f.branch = Liveness::Dead;
        return DirectiveRole::Blank;
    }
    switch (truth) {
    case Truth::False:
        f.branch = Liveness::Dead;
        return DirectiveRole::Blank;
    case Truth::True:
        f.taken = true;
        // A sure branch after undecided ones is reached only if those failed, so its text is their
        // negations: after an undecided B, an #else gets "!(B)".
        f.condition = f.earlier;
        f.branch = f.undecided || f.outer == Liveness::Undecided ? Liveness::Undecided : Liveness::Live;
        return f.undecided ? DirectiveRole::WriteElse : DirectiveRole::Blank;
    case Truth::Undecided: {
        std::string own = "(" + condition + ")";
        capped(own);
        // Past the cap earlier stops growing, so each further #elif copies a bounded text. Below
        // it, A then C gives the condition "!(A) && (C)" and leaves earlier as "!(A) && !(C)".
        if (f.earlier.size() <= kMaxConditionText) {
            f.condition = f.earlier.empty() ? own : f.earlier + " && " + own;
            f.earlier = f.earlier.empty() ? "!" + own : f.earlier + " && !" + own;
        } else {
            f.condition = f.earlier;
        }
        capped(f.condition);
        f.branch = Liveness::Undecided;
        // Read before it is set: only the first undecided branch of a chain is written as #if, the
        // later ones as #elif.
        const bool wasUndecided = f.undecided;
        f.undecided = true;
        return wasUndecided ? DirectiveRole::WriteElif : DirectiveRole::WriteIf;
    }
    }
    return DirectiveRole::Blank;
}


DirectiveRole ConditionalStack::pushIf(Truth truth, const std::string& condition)
{
    Frame f;
    // This and the next line must run before the push, while the top frame is still the enclosing
    // one.
    f.enclosing = this->condition();
    f.outer = current();
    f.branch = Liveness::Dead;
    const DirectiveRole role = enter(f, truth, condition);
    frames.push_back(std::move(f));
    return role;
}

DirectiveRole ConditionalStack::elif(Truth truth, const std::string& condition)
{
    if (frames.empty())
        return pushIf(truth, condition); // no #if: taken as one
    Frame& f = frames.back();
    if (f.sawElse) {
        f.branch = Liveness::Dead;
        return DirectiveRole::Blank;
    }
    return enter(f, truth, condition);
}

DirectiveRole ConditionalStack::elseBranch()
{
    if (frames.empty())
        return pushIf(Truth::True, std::string());
    Frame& f = frames.back();
    if (f.sawElse) {
        f.branch = Liveness::Dead;
        return DirectiveRole::Blank;
    }
    const DirectiveRole role = enter(f, Truth::True, std::string());
    f.sawElse = true;
    return role;
}

DirectiveRole ConditionalStack::endif()
{
    if (frames.empty())
        return DirectiveRole::Blank; // a stray #endif
    // undecided is set when enter returns WriteIf for the chain, and only such a chain needs an
    // #endif in the output.
    const bool written = frames.back().undecided && frames.back().outer != Liveness::Dead;
    frames.pop_back();
    return written ? DirectiveRole::WriteEndif : DirectiveRole::Blank;
}

std::string ConditionalStack::condition() const
{
    if (frames.empty())
        return std::string();
    const Frame& f = frames.back();
    std::string out = f.enclosing;
    // An enclosing text that was already cut is 4099 characters long, over the cap, so nothing is
    // added after its "...".
    if (f.branch == Liveness::Undecided && !f.condition.empty() && out.size() <= kMaxConditionText) {
        if (!out.empty())
            out += " && ";
        out += f.condition;
    }
    capped(out);
    return out;
}

} // namespace Preprocessor
