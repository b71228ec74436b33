/*
 * A small state machine over the token stream gathers one qualified name at a time, for a typedef,
 * an alias or a list of bases. token() chooses the state and hands tokens to addPart(), which
 * builds the name in `current`. typedefTarget() has to be asked before the ";" is fed and bases()
 * before the "{", because those tokens drop the typedef's name and end the reading of the last
 * base.
 */
#include "TypeExtraction/ReferredNames.h"

namespace TypeExtraction {

using Tokenizer::Keyword;
using Tokenizer::Punct;
using Tokenizer::Token;
using Tokenizer::TokenKind;

void ReferredNames::aliasStarted()
{
    reading = Reading::Alias;
    current.clear();
    nameDone = false;
    wantPart = true;
    angles = 0;
    afterArguments = false;
}

std::vector<std::string> ReferredNames::typedefTarget() const
{
    if (typedefName.empty())
        return {};
    return {typedefName};
}

std::vector<std::string> ReferredNames::bases() const
{
    // No comma follows the last base to move it into `heads`, so it is added from `current`,
    // unless it stops at "::" or at template arguments.
    std::vector<std::string> all = heads;
    if (reading == Reading::Bases && !current.empty() && !wantPart && !afterArguments && angles == 0)
        all.push_back(current);
    return all;
}

std::vector<std::string> ReferredNames::takeAlias()
{
    reading = Reading::None;
    // In "using X = A<T>;" no token reaches addPart() after the ">" to clear `current`, so
    // afterArguments is what rejects the leftover "A".
    if (current.empty() || afterArguments || angles != 0)
        return {};
    return {std::move(current)};
}

// One more part of a qualified name; anything else ends it.
void ReferredNames::addPart(const Token& t)
{
    if (angles > 0) {
        // ">>" closes two lists: "A<B<C>>" counts 1, 2, then 0.
        angles += t.is(Punct::Less) ? 1 : t.is(Punct::Greater) ? -1 : t.is(Punct::ShiftRight) ? -2 : 0;
        if (angles <= 0) {
            angles = 0;
            afterArguments = true;
        }
        return;
    }
    if (afterArguments) {
        // "A<T>" names a specialisation: its members are known only once it
        // is chosen (and not at all while T is a template parameter).
        afterArguments = false;
        current.clear();
        nameDone = true;
        return;
    }
    if (nameDone)
        return;
    if (t.is(Punct::Less) && !current.empty() && !wantPart) {
        angles = 1;
        return;
    }
    if (t.kind == TokenKind::Identifier && wantPart) {
        current += t.text(text);
        wantPart = false;
    } else if (t.is(Punct::ColonColon)) {
        // A leading "::" adds nothing, so "::a::b" is read as "a::b".
        if (!current.empty() || wantPart) {
            if (!current.empty())
                current += "::";
            wantPart = true;
        }
    } else if ((t.is(Keyword::Typename) || t.is(Keyword::Template)) && wantPart) {
        // "typename A::B", "A::template B": part of the name's spelling
    } else if (!current.empty() || t.kind != TokenKind::Keyword || !t.is(Keyword::CvQualifier)) {
        // Cv-qualifiers before the name are passed over, so "const A" gives "A"; a type keyword
        // such as "unsigned" ends the name while it is still empty.
        nameDone = true;
        if (wantPart && !current.empty())
            current.clear(); // "A::" followed by no name
    }
}

void ReferredNames::token(const Token& t)
{
    if (t.is(Punct::Semicolon) || t.is(Punct::LBrace) || t.is(Punct::RBrace)) {
        if (t.is(Punct::Semicolon) || t.is(Punct::RBrace)) {
            typedefName.clear();
            heads.clear();
        }
        // An alias stays pending past its ";" until takeAlias() collects it.
        if (reading != Reading::Alias)
            reading = Reading::None;
        return;
    }
    if (t.is(Keyword::Typedef)) {
        reading = Reading::Typedef;
        angles = 0;
        afterArguments = false;
        current.clear();
        typedefName.clear();
        nameDone = false;
        wantPart = true;
        return;
    }
    if (t.is(Keyword::Class) || t.is(Keyword::Struct) || t.is(Keyword::Union)) {
        if (reading == Reading::Typedef && current.empty())
            return; // "typedef struct S T;": the class named is the type
        // An access label's colon also starts Reading::Bases; going back to None here lets the
        // colon of a following "struct S : B" start a fresh list.
        if (reading != Reading::Alias) {
            reading = Reading::None;
            heads.clear();
        }
        return;
    }
    switch (reading) {
    case Reading::Typedef:
        addPart(t);
        // The name is known only once a further token ends it: in "typedef a::b t;" it is "t" that
        // completes "a::b".
        if (nameDone || t.kind == TokenKind::Identifier)
            typedefName = nameDone ? current : std::string();
        if (nameDone)
            reading = Reading::None;
        break;
    case Reading::Alias:
        // The alias is reported before its "=" is fed, and addPart() would take that "=" for the
        // end of the name.
        if (t.is(Punct::Assign) && current.empty() && !nameDone)
            break;
        addPart(t);
        break;
    case Reading::Bases:
        if (t.is(Punct::Comma) && angles == 0) {
            if (!current.empty() && !wantPart)
                heads.push_back(current);
            current.clear();
            nameDone = false;
            wantPart = true;
            afterArguments = false;
            break;
        }
        // Passed to addPart(), "public" would end the name before the base was read.
        if (t.kind == TokenKind::Keyword && current.empty() && angles == 0 && !t.is(Keyword::Typename))
            break; // public, virtual
        addPart(t);
        break;
    case Reading::None:
        if (t.is(Punct::Colon) && reading == Reading::None) {
            reading = Reading::Bases;
            heads.clear();
            current.clear();
            nameDone = false;
            wantPart = true;
            angles = 0;
        }
        break;
    }
}

} // namespace TypeExtraction
