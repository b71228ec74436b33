#include "Preprocessor/HeaderCache.h"

#include "Tokenizer/Directive.h"
#include "Tokenizer/Lexer.h"

#include <algorithm>
#include <atomic>

namespace Preprocessor {

using Tokenizer::Lexer;
using Tokenizer::Token;
using Tokenizer::TokenKind;

// The match is exact and case-sensitive. An empty name is answered before the search, and a name
// that is not in the table, such as "error", falls through to Other.
DirectiveName directiveNameOf(std::string_view name)
{
    static const std::pair<std::string_view, DirectiveName> names[] = {
        {"if", DirectiveName::If},           {"ifdef", DirectiveName::Ifdef},
        {"ifndef", DirectiveName::Ifndef},   {"elif", DirectiveName::Elif},
        {"elifdef", DirectiveName::Elifdef}, {"elifndef", DirectiveName::Elifndef},
        {"else", DirectiveName::Else},       {"endif", DirectiveName::Endif},
        {"define", DirectiveName::Define},   {"undef", DirectiveName::Undef},
        {"include", DirectiveName::Include}, {"include_next", DirectiveName::IncludeNext},
        {"import", DirectiveName::Import},   {"pragma", DirectiveName::Pragma},
    };
    if (name.empty())
        return DirectiveName::Null;
    for (const auto& n : names)
        if (n.first == name)
            return n.second;
    return DirectiveName::Other;
}

namespace {

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Line ends are stripped only at the back; one left at the front is handled by oneLine.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// A directive body on one line: backslash-newlines removed, the line breaks
// of multi-line comments made spaces.
std::string oneLine(std::string_view body)
{
    std::string out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        // A backslash goes only together with the line end right after it, LF or CR LF: i moves to
        // the newline and the loop continues behind it, so a name split by a splice is joined
        // again. Any other backslash is copied, as in a character literal.
        if (body[i] == '\\') {
            std::size_t j = i + 1;
            if (j < body.size() && body[j] == '\r')
                ++j;
            if (j < body.size() && body[j] == '\n') {
                i = j;
                continue;
            }
        }
        out += body[i] == '\n' || body[i] == '\r' ? ' ' : body[i];
    }
    return out;
}

// The guard macro of "#ifndef X" or "#if !defined X" / "#if !defined(X)".
std::string guardOpened(const CachedDirective& d)
{
    // Only these exact token shapes give a candidate. "!defined X && Y" also has five tokens, but
    // its third is not "(", so the result is the empty string, which means no guard.
    const std::vector<PPToken>& b = d.body;
    if (d.name == DirectiveName::Ifndef && b.size() == 1 && b[0].isWord())
        return b[0].text;
    if (d.name != DirectiveName::If)
        return std::string();
    if (b.size() == 3 && b[0].text == "!" && b[1].text == "defined" && b[2].isWord())
        return b[2].text;
    if (b.size() == 5 && b[0].text == "!" && b[1].text == "defined" && b[2].text == "(" && b[3].isWord() &&
        b[4].text == ")")
        return b[3].text;
    return std::string();
}

bool isConditional(DirectiveName n)
{
    // Relies on the order of the enumerators: If to Endif must stay first in DirectiveName, with
    // nothing else among them.
    return n <= DirectiveName::Endif;
}

bool opensConditional(DirectiveName n)
{
    return n == DirectiveName::If || n == DirectiveName::Ifdef || n == DirectiveName::Ifndef;
}

} // namespace

CachedDirective readCachedDirective(std::string_view source, const Token& token, bool allText)
{
    const Tokenizer::Directive d = Tokenizer::readDirective(source, token);
    CachedDirective c;
    c.name = directiveNameOf(d.name);
    c.line = token.line;
    const std::string_view text = token.text(source);
    c.lastLine = token.line + std::uint32_t(std::count(text.begin(), text.end(), '\n'));
    const bool conditional = isConditional(c.name);
    if (allText || conditional || (c.name != DirectiveName::Other && c.name != DirectiveName::Null))
        c.body = lexRange(source, d.bodyBegin, d.bodyEnd, d.bodyLine);
    if (allText || conditional)
        c.bodyText = oneLine(trimmed(source.substr(d.bodyBegin, d.bodyEnd - d.bodyBegin)));
    return c;
}

HeaderDirectives readHeaderDirectives(std::string_view text)
{
    HeaderDirectives h;
    Lexer lexer(text);
    // Guard detection: the first token opens the guard, the next directive
    // defines it, and the #endif that closes the first is the last token.
    bool codeBefore = false;
    bool codeAfterGuard = false;
    std::size_t guardClose = 0; // index of the closing #endif, when met
    std::string candidate;
    int depth = 0;
    bool closed = false;
    for (Token t = lexer.next(); t.kind != TokenKind::End; t = lexer.next()) {
        if (t.kind != TokenKind::Directive) {
            if (h.directives.empty())
                codeBefore = true;
            if (closed)
                codeAfterGuard = true;
            continue;
        }
        if (closed)
            codeAfterGuard = true;
        CachedDirective d = readCachedDirective(text, t, false);
        // Only the first directive can open the guard, and only when no other token came before
        // it. Later directives leave the candidate alone.
        if (h.directives.empty() && !codeBefore)
            candidate = guardOpened(d);
        if (opensConditional(d.name)) {
            ++depth;
        } else if (d.name == DirectiveName::Endif) {
            // Only the first return to depth 0 is recorded. The directive is appended further
            // down, so the present size is the index this #endif will get.
            if (--depth == 0 && !closed) {
                closed = true;
                guardClose = h.directives.size();
            }
        } else if (d.name == DirectiveName::Pragma && !d.body.empty() && d.body[0].text == "once") {
            h.pragmaOnce = true;
        }
        h.directives.push_back(std::move(d));
    }
    // For #ifndef X, #define X, #endif the candidate is X, guardClose is 2 and the size is 3, so
    // the #endif is last and directive 1 defines X. The test of closed comes before the
    // subtraction and ensures that the list is not empty.
    if (!candidate.empty() && closed && !codeAfterGuard && guardClose == h.directives.size() - 1 &&
        h.directives.size() >= 2 && h.directives[1].name == DirectiveName::Define && !h.directives[1].body.empty() &&
        h.directives[1].body[0].text == candidate) {
        // No #else or #elif of the guard's own conditional.
        int nesting = 0;
        // An #else or #elif at nesting 1 belongs to the guard's conditional and could yield text
        // when the macro is already defined, so such a file must not count as guarded. Those at
        // nesting 2 or deeper do no harm.
        bool clean = true;
        for (std::size_t i = 0; i < h.directives.size() && clean; ++i) {
            const DirectiveName n = h.directives[i].name;
            if (opensConditional(n))
                ++nesting;
            else if (n == DirectiveName::Endif)
                --nesting;
            else if (nesting == 1 && (n == DirectiveName::Else || n == DirectiveName::Elif ||
                                      n == DirectiveName::Elifdef || n == DirectiveName::Elifndef))
                clean = false;
        }
        if (clean)
            h.guard = candidate;
    }
    return h;
}

// The reading state of one path. The value is written once, before ready is set, and must not
// change afterwards, because readers then use it without the mutex.
struct HeaderCache::Slot {
    std::mutex mutex;
    bool done = false;                     // under `mutex`
    std::atomic<bool> ready{false};        // `value` is final: read without the lock
    std::shared_ptr<const HeaderDirectives> value;
};

HeaderCache::HeaderCache(FileReader reader_) : reader(std::move(reader_)) {}

HeaderCache::~HeaderCache() = default;

std::shared_ptr<const HeaderDirectives> HeaderCache::get(const std::string& path)
{
    const std::unique_ptr<Slot>* known = slots.find(path);
    // The slot is made on the first request only. It lives behind a unique_ptr, so its address
    // holds even if the map moves its values.
    Slot* slot = known ? known->get() : slots.update(path, [](std::unique_ptr<Slot>& s) {
        if (!s)
            s = std::make_unique<Slot>();
        return s.get();
    });
    // Pairs with the release store below: a thread that sees true also sees the finished value.
    if (slot->ready.load(std::memory_order_acquire))
        return slot->value;
    // Callers of the same file wait here for the one that lexes it.
    std::lock_guard<std::mutex> lock(slot->mutex);
    // A caller that waited for the lock finds done set and goes straight to the value.
    if (!slot->done) {
        slot->done = true;
        // Without a text the value stays null, yet ready is still set below, so the reader is not
        // asked again for this path.
        if (std::optional<std::string> text = reader(path)) {
            HeaderDirectives read = readHeaderDirectives(*text);
            // One path string is shared by all definitions of the file instead of a copy in each.
            const auto file = std::make_shared<const std::string>(path);
            for (CachedDirective& d : read.directives) {
                // What a walk does not read of a directive is not kept: the
                // text of all but conditionals, the body of #error and the
                // like, all of an #undef's body but its name.
                if (d.name != DirectiveName::Define) {
                    if (!isConditional(d.name))
                        d.bodyText = std::string();
                    if (d.name == DirectiveName::Other || d.name == DirectiveName::Null)
                        d.body = std::vector<PPToken>();
                    else if (d.name == DirectiveName::Undef && d.body.size() > 1)
                        d.body.resize(1);
                    // Clearing or resizing alone can leave the capacity allocated, which would
                    // last as long as the cache entry.
                    d.body.shrink_to_fit();
                    continue;
                }
                if (auto definition = parseDefinition(std::move(d.body))) {
                    definition->file = file;
                    definition->line = d.line;
                    definition->cached = true;
                    d.definition = std::move(definition);
                }
                // Set for malformed definitions too, so that a null definition can be told from a
                // #define that was not parsed yet.
                d.defineParsed = true;
                d.body = std::vector<PPToken>();
                d.bodyText = std::string();
            }
            // Sized by the directive count, so the list must neither grow nor shrink after this.
            read.targets = std::make_unique<const IncludeTargets>(read.directives.size());
            slot->value = std::make_shared<const HeaderDirectives>(std::move(read));
            ++lexed;
        }
        slot->ready.store(true, std::memory_order_release);
    }
    return slot->value;
}

std::size_t HeaderCache::filesLexed() const { return lexed.load(); }

} // namespace Preprocessor
