#pragma once
// ConditionalStack: the one record of the conditional directives a text is
// in, and whether the current line is read.
//
// Fed each #if/#ifdef/#ifndef (push), #elif/#elifdef/#elifndef (elif), #else
// and #endif with the decided truth of its condition, it answers whether the
// current line is Live (surely compiled), Dead (surely not) or Undecided (in
// a branch that may or may not be). Within a chain, once a branch is surely
// taken the later ones are Dead, and a branch after an undecided one is at
// best Undecided; inside a Dead branch everything is Dead, inside an
// Undecided one nothing is Live. Unbalanced directives (#endif, #else or
// #elif with no #if, a second #else) never make it fail: a stray #endif is
// ignored, an #elif or #else without #if is taken as an #if, an #elif after
// #else is Dead.
//
// It also says what to do with each conditional directive in the live text
// (see DirectiveRole) and gives the accumulated condition text of the
// undecided branches the current line is under.

#include "Preprocessor/Condition.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Preprocessor {

enum class Liveness : std::uint8_t { Live, Dead, Undecided };

// How a conditional directive is written in the live text: dropped (a blank
// line) because its chain is decided where it stands, kept as an #if of its
// own condition, an #elif of its own condition, an #else, or an #endif.
enum class DirectiveRole : std::uint8_t { Blank, WriteIf, WriteElif, WriteElse, WriteEndif };

class ConditionalStack {
public:
    // Whether the condition of an #if (or of an #elif) met now must be
    // evaluated: false in a Dead region and, for #elif, after a branch of
    // its chain was surely taken. Its truth is then not looked at.
    bool needsIfCondition() const;
    bool needsElifCondition() const;

    // `condition`: the text of the condition, for the accumulated condition;
    // read only when `truth` is Undecided.
    DirectiveRole pushIf(Truth truth, const std::string& condition);
    DirectiveRole elif(Truth truth, const std::string& condition);
    DirectiveRole elseBranch();
    DirectiveRole endif();

    Liveness current() const;
    std::size_t depth() const { return frames.size(); }
    // The conditions of the undecided branches enclosing the current line,
    // joined with " && ": empty when it is Live. Kept to about 4 KiB (a
    // longer text is cut and ends in "...").
    std::string condition() const;

private:
    struct Frame {
        Liveness outer;       // of the enclosing region
        Liveness branch;      // of the current branch
        bool taken = false;   // a branch of the chain was surely taken
        bool undecided = false; // a branch of the chain was undecided (written as #if)
        bool sawElse = false;
        std::string condition; // of the current branch, when undecided
        std::string earlier;   // negations of earlier undecided branches
        std::string enclosing; // condition() of the enclosing branches
    };
    DirectiveRole enter(Frame& frame, Truth truth, const std::string& condition);
    std::vector<Frame> frames;
};

} // namespace Preprocessor
