/*
 * Evaluates the expression of a preprocessor condition when some macros or headers may be unknown.
 * The tokens pass through replaceOperators, macro expansion and replaceOperators again, and Parser
 * then computes a value from what is left. An unknown fact travels as the kUndecided word and
 * later as a Value that is not known, and logical operators can still settle the result around it.
 * A malformed expression ends like an unknown one: undecided.
 */
#include "Preprocessor/Condition.h"

#include "Preprocessor/FeatureTables.h"

#include <climits>
#include <cstdint>

namespace Preprocessor {

using Tokenizer::TokenKind;

namespace {

// A word that stands for a value the condition cannot know.
const char* const kUndecided = "\x01undecided";

// The text is read back by Parser::integerLiteral, which takes no sign, so value must not be
// negative.
PPToken numberToken(long value, const PPToken& at)
{
    PPToken t;
    t.kind = TokenKind::Number;
    t.text = std::to_string(value);
    t.line = at.line;
    t.spaceBefore = at.spaceBefore;
    return t;
}

// The text starts with a control character, so no identifier from source code can equal it.
// primary recognises it by that text.
PPToken undecidedToken(const PPToken& at)
{
    PPToken t;
    t.kind = TokenKind::Identifier;
    t.text = kUndecided;
    t.line = at.line;
    t.noExpand = true;
    return t;
}

bool isSpecialOperator(std::string_view name)
{
    return name == "__has_include" || name == "__has_include_next" || name == "__has_cpp_attribute" ||
           name == "__has_attribute" || name == "__has_builtin";
}

// Joins the half-open range begin to end. With spaces set, a gap between tokens becomes one blank,
// and a gap before the first is dropped; without it, "gnu :: unused" becomes "gnu::unused".
std::string joined(const std::vector<PPToken>& tokens, std::size_t begin, std::size_t end, bool spaces)
{
    std::string s;
    for (std::size_t i = begin; i < end; ++i) {
        if (spaces && i > begin && tokens[i].spaceBefore)
            s += ' ';
        s += tokens[i].text;
    }
    return s;
}

// Replaces "defined X", "defined(X)" and the __has_* operators by their
// values. False when one of them is malformed.
bool replaceOperators(const std::vector<PPToken>& in, std::vector<PPToken>& out, const MacroTable& macros,
                      MacroExpander& expander, const HasIncludeCallback& hasInclude)
{
    // out is cleared before in is read, so the two must be different vectors.
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const PPToken& t = in[i];
        if (!t.isWord()) {
            out.push_back(t);
            continue;
        }
        // The operand is taken by name from the tokens as they stand. That is why this pass has to
        // run before expansion: with FOO defined as 0, "defined FOO" would otherwise turn into
        // "defined 0".
        if (t.text == "defined") {
            std::size_t j = i + 1;
            const bool paren = j < in.size() && in[j].text == "(";
            if (paren)
                ++j;
            if (j >= in.size() || !in[j].isWord())
                return false;
            const std::string& name = in[j].text;
            ++j;
            if (paren) {
                if (j >= in.size() || in[j].text != ")")
                    return false;
                ++j;
            }
            // The __has_* operators count as defined whatever the macro table says, so the usual
            // "#ifdef __has_include" style of guard holds.
            if (isSpecialOperator(name)) {
                out.push_back(numberToken(1, t));
            } else {
                switch (macros.state(name)) {
                case MacroState::Defined: out.push_back(numberToken(1, t)); break;
                case MacroState::Undefined: {
                    // The builtin names are macros too, unless #undef'd.
                    const bool builtinName = name == "__LINE__" || name == "__FILE__" || name == "__COUNTER__" ||
                                             name == "__DATE__" || name == "__TIME__";
                    // An entry for a name whose state is Undefined means an explicit #undef, which
                    // gives 0; a builtin name without an entry gives 1.
                    out.push_back(numberToken(builtinName && !macros.entry(name) ? 1 : 0, t));
                    break;
                }
                case MacroState::Unknown: out.push_back(undecidedToken(t)); break;
                }
            }
            // j is already past the operand, and the loop adds one.
            i = j - 1;
            continue;
        }
        if (!isSpecialOperator(t.text)) {
            out.push_back(t);
            continue;
        }
        // name ( operand ): the operand up to the matching parenthesis.
        std::size_t j = i + 1;
        if (j >= in.size() || in[j].text != "(")
            return false;
        const std::size_t open = j;
        // Counting parentheses lets an operand contain its own pairs, as in "a(b)"; the count
        // returns to 0 at the one that matches open.
        int nesting = 0;
        std::size_t close = 0;
        for (; j < in.size(); ++j) {
            if (in[j].text == "(")
                ++nesting;
            else if (in[j].text == ")" && --nesting == 0) {
                close = j;
                break;
            }
        }
        // close can stand for "not found" as 0 because the operator and its opening parenthesis
        // come before it. The second test refuses an empty operand, which also makes
        // operand.front() below valid.
        if (close == 0 || close == open + 1)
            return false;
        if (t.text == "__has_include" || t.text == "__has_include_next") {
            std::vector<PPToken> operand(in.begin() + std::ptrdiff_t(open + 1), in.begin() + std::ptrdiff_t(close));
            // An operand that is neither a string nor starts with "<" may be a macro naming the
            // header, so it is expanded first. If the expansion is empty, the size checks below
            // reject it.
            if (operand.front().kind != TokenKind::String && operand.front().text != "<")
                operand = expander.expand(std::move(operand));
            std::string name;
            bool angled = false;
            // Requiring a leading quote rules out strings with an encoding prefix.
            if (operand.size() == 1 && operand[0].kind == TokenKind::String && operand[0].text.size() >= 2 &&
                operand[0].text.front() == '"') {
                name = operand[0].text.substr(1, operand[0].text.size() - 2);
            } else if (operand.size() >= 3 && operand.front().text == "<" && operand.back().text == ">") {
                angled = true;
                name = joined(operand, 1, operand.size() - 1, true);
            } else {
                return false;
            }
            // With no callback set, the answer is unknown rather than "not found", so the
            // condition is not decided wrongly.
            const IncludeStatus status = hasInclude ? hasInclude(name, angled) : IncludeStatus::Unknown;
            if (status == IncludeStatus::Unknown)
                out.push_back(undecidedToken(t));
            else
                out.push_back(numberToken(status == IncludeStatus::Found ? 1 : 0, t));
        } else {
            // Attribute and builtin names are taken unexpanded, so a macro of the same name does
            // not change the question.
            const std::string name = joined(in, open + 1, close, false);
            long value = 0;
            if (t.text == "__has_builtin")
                value = hasBuiltin(name);
            else if (t.text == "__has_attribute")
                value = hasGnuAttribute(name);
            else
                value = hasCppAttribute(name);
            out.push_back(numberToken(value, t));
        }
        i = close;
    }
    return true;
}

// bits holds a two's complement pattern, which isUnsigned says how to read. It has a meaning only
// while known is true. A default Value is a known signed 0.
struct Value {
    bool known = true;
    bool isUnsigned = false;
    std::uintmax_t bits = 0;
};

std::intmax_t asSigned(std::uintmax_t bits) { return std::intmax_t(bits); }

// Recursive descent from the loosest operator to the tightest: comma, conditional, logicalOr,
// logicalAnd, binary, unary, primary. The eval argument is false for an operand that C++ would not
// evaluate; it is still parsed, but a division by zero there is no error. Once error is set it
// stays set. The object serves a single parse and keeps references to the tokens and macros, which
// must outlive it.
class Parser {
public:
    Parser(const std::vector<PPToken>& tokens, const MacroTable& macros) : tokens(tokens), macros(macros) {}

    bool parse(Value& result)
    {
        if (tokens.empty())
            return false;
        result = comma(true);
        // Leftover tokens, as in "1 2", make the expression malformed. result is meaningful only
        // when this is true.
        return !error && pos == tokens.size();
    }

private:
    // The operator at pos, with alternative spellings mapped to their symbols so that the levels
    // compare one form. Empty at the end and for anything that is not an operator or punctuator.
    std::string_view op() const
    {
        if (pos >= tokens.size())
            return {};
        const PPToken& t = tokens[pos];
        if (t.isWord()) {
            const std::string& w = t.text;
            if (w == "and") return "&&";
            if (w == "or") return "||";
            if (w == "not") return "!";
            if (w == "bitand") return "&";
            if (w == "bitor") return "|";
            if (w == "xor") return "^";
            if (w == "compl") return "~";
            if (w == "not_eq") return "!=";
            return {};
        }
        if (t.kind != TokenKind::Punctuator)
            return {};
        return t.text;
    }
    bool accept(std::string_view o)
    {
        if (op() == o) {
            ++pos;
            return true;
        }
        return false;
    }

    // Logical and comparison results are signed, like the int or bool they stand for.
    static Value boolean(bool known, bool v) { return Value{known, false, v ? 1u : 0u}; }

    // One level of recursion, counted for as long as it lives; past
    // kMaxNesting the expression is malformed.
    class Level {
    public:
        // The destructor lowers the count on every way out, so a caller may return from any point.
        explicit Level(Parser& parser) : parser(parser)
        {
            if (++parser.nesting > kMaxNesting)
                parser.error = true;
        }
        ~Level() { --parser.nesting; }
        bool tooDeep() const { return parser.nesting > kMaxNesting; }

    private:
        Parser& parser;
    };

    // The value is that of the last operand: "1, 0" gives 0, and an unknown earlier operand does
    // not matter.
    Value comma(bool eval)
    {
        Value v = conditional(eval);
        while (!error && accept(","))
            v = conditional(eval);
        return v;
    }

    Value conditional(bool eval)
    {
        const Level level(*this);
        if (level.tooDeep())
            return {};
        Value c = logicalOr(eval);
        if (error || !accept("?"))
            return c;
        // With an unknown condition both flags are true, so both branches count as evaluated and a
        // division by zero in either is an error.
        const bool whenTrue = !c.known || c.bits != 0;
        const bool whenFalse = !c.known || c.bits == 0;
        // The middle operand is enclosed by ? and :, so it may hold a comma; the last one recurses
        // into conditional, which groups chains to the right.
        Value a = comma(eval && whenTrue);
        if (error || !accept(":")) {
            error = true;
            return c;
        }
        Value b = conditional(eval && whenFalse);
        // Both branches share one type, whichever is chosen: in "(1 ? -1 : 0u) > 0" the -1 becomes
        // the largest unsigned value and the comparison is true.
        const bool isUnsigned = a.isUnsigned || b.isUnsigned;
        if (!c.known) {
            // When both branches agree, the unknown condition makes no difference and the result
            // is known.
            if (a.known && b.known && a.bits == b.bits)
                return Value{true, isUnsigned, a.bits};
            return Value{false, isUnsigned, 0};
        }
        Value r = c.bits != 0 ? a : b;
        r.isUnsigned = isUnsigned;
        return r;
    }

    // A known true operand settles the result even if the other is unknown, so "UNKNOWN || 1" is
    // 1. After a known true left side the right one is parsed with eval false, which lets "1 || 1
    // / 0" pass. With no || present the operand is returned unchanged, type included.
    Value logicalOr(bool eval)
    {
        Value a = logicalAnd(eval);
        while (!error && accept("||")) {
            const bool aTrue = a.known && a.bits != 0;
            Value b = logicalAnd(eval && !aTrue);
            const bool bTrue = b.known && b.bits != 0;
            if (aTrue || bTrue)
                a = boolean(true, true);
            else
                a = boolean(a.known && b.known, false);
        }
        return a;
    }

    // The mirror of logicalOr: a known 0 on either side gives 0, so "0 && UNKNOWN" is decided.
    // Otherwise the result is 1 if both sides are known and unknown if not.
    Value logicalAnd(bool eval)
    {
        Value a = binary(0, eval);
        while (!error && accept("&&")) {
            const bool aFalse = a.known && a.bits == 0;
            Value b = binary(0, eval && !aFalse);
            const bool bFalse = b.known && b.bits == 0;
            if (aFalse || bFalse)
                a = boolean(true, false);
            else
                a = boolean(a.known && b.known, true);
        }
        return a;
    }

    // Levels from | (0) to * / % (7).
    int levelOf(std::string_view o) const
    {
        if (o == "|") return 0;
        if (o == "^") return 1;
        if (o == "&") return 2;
        if (o == "==" || o == "!=") return 3;
        if (o == "<" || o == ">" || o == "<=" || o == ">=") return 4;
        if (o == "<<" || o == ">>") return 5;
        if (o == "+" || o == "-") return 6;
        if (o == "*" || o == "/" || o == "%") return 7;
        // Other operators, such as && and ?, have no level here, which ends the loop in binary and
        // hands them back to the callers.
        return -1;
    }

    // Parses one precedence level. Operands come from the next tighter level and the loop folds
    // them as it goes, so operators group to the left: "10 - 3 - 2" is 7 - 2 = 5.
    Value binary(int level, bool eval)
    {
        if (level > 7)
            return unary(eval);
        Value a = binary(level + 1, eval);
        for (;;) {
            if (error)
                return a;
            const std::string_view o = op();
            if (o.empty() || levelOf(o) != level)
                return a;
            ++pos;
            const std::string operation(o);
            Value b = binary(level + 1, eval);
            a = apply(operation, a, b, eval);
        }
    }

    Value apply(const std::string& o, Value a, Value b, bool eval)
    {
        const bool shift = o == "<<" || o == ">>";
        // One unsigned operand makes the operation unsigned, but a shift takes the type of its
        // left operand alone.
        const bool isUnsigned = shift ? a.isUnsigned : (a.isUnsigned || b.isUnsigned);
        const bool comparison = o == "==" || o == "!=" || o == "<" || o == ">" || o == "<=" || o == ">=";
        // There is no shortcut for arithmetic: "UNKNOWN * 0" stays unknown.
        if (!a.known || !b.known)
            return Value{false, comparison ? false : isUnsigned, 0};
        const std::uintmax_t x = a.bits;
        const std::uintmax_t y = b.bits;
        // Signedness matters for order: "-1 < 0u" compares the largest unsigned value with 0 and
        // is false.
        auto less = [&](std::uintmax_t l, std::uintmax_t r) { return isUnsigned ? l < r : asSigned(l) < asSigned(r); };
        if (o == "==") return boolean(true, x == y);
        if (o == "!=") return boolean(true, x != y);
        if (o == "<") return boolean(true, less(x, y));
        if (o == ">") return boolean(true, less(y, x));
        if (o == "<=") return boolean(true, !less(y, x));
        if (o == ">=") return boolean(true, !less(x, y));
        // Addition, subtraction and multiplication work on the unsigned bits, where overflow wraps
        // by definition; the resulting pattern is the same for signed operands.
        Value r{true, isUnsigned, 0};
        if (o == "|") r.bits = x | y;
        else if (o == "^") r.bits = x ^ y;
        else if (o == "&") r.bits = x & y;
        else if (o == "+") r.bits = x + y;
        else if (o == "-") r.bits = x - y;
        else if (o == "*") r.bits = x * y;
        else if (o == "/" || o == "%") {
            if (y == 0) {
                // In an operand that is not evaluated, as in "0 && 1 / 0", the 0 in r is just a
                // placeholder.
                if (eval)
                    error = true; // division by zero
                return r;
            }
            if (isUnsigned) {
                r.bits = o == "/" ? x / y : x % y;
            } else if (asSigned(y) == -1) {
                r.bits = o == "/" ? std::uintmax_t(0) - x : 0; // wraps for INTMAX_MIN, as the compiler's
            } else {
                r.bits = std::uintmax_t(o == "/" ? asSigned(x) / asSigned(y) : asSigned(x) % asSigned(y));
            }
        } else if (shift) {
            // A negative count shifts the other way, as the compiler does.
            bool left = o == "<<";
            std::uintmax_t count = y;
            // "8 << -1" becomes a right shift by 1 and gives 4. Negating in unsigned arithmetic
            // also copes with the smallest negative count.
            if (!b.isUnsigned && asSigned(y) < 0) {
                left = !left;
                count = std::uintmax_t(0) - y;
            }
            // A right shift of a negative value has to bring in ones. Inverting before and after
            // does that on unsigned bits: for -8 >> 1, ~x is 7, shifted 3, inverted -4.
            const bool negative = !isUnsigned && asSigned(x) < 0;
            // C++ leaves shifts by the full width or more undefined, so their result is set
            // directly: 0, or all ones for a negative value shifted right.
            if (count >= 64)
                r.bits = left ? 0 : (negative ? ~std::uintmax_t(0) : 0);
            else if (left)
                r.bits = x << count;
            else if (negative)
                r.bits = ~(~x >> count);
            else
                r.bits = x >> count;
        }
        return r;
    }

    Value unary(bool eval)
    {
        // Parentheses and unary operators nest by recursion: deeper than
        // the bound, the expression is taken as malformed rather than risk the stack.
        const Level level(*this);
        if (level.tooDeep())
            return {};
        const std::string_view o = op();
        if (o == "+" || o == "-" || o == "~" || o == "!") {
            ++pos;
            const std::string operation(o);
            // Recursing takes the operators from the inside out, so "!-1" negates first. On an
            // unknown operand the bits may change, but known stays false.
            Value v = unary(eval);
            // The result of ! is signed, while + - ~ keep the type of their operand: "-1u" is the
            // largest unsigned value.
            if (operation == "!")
                return boolean(v.known, v.bits == 0);
            if (operation == "-")
                v.bits = std::uintmax_t(0) - v.bits;
            else if (operation == "~")
                v.bits = ~v.bits;
            return v;
        }
        return primary(eval);
    }

    Value primary(bool eval)
    {
        // Reached when an operand is missing at the end, as in "1 +".
        if (pos >= tokens.size()) {
            error = true;
            return {};
        }
        const PPToken& t = tokens[pos];
        if (t.text == "(") {
            ++pos;
            // Parentheses restart at the loosest level and pass eval on, so an unevaluated group
            // stays unevaluated.
            Value v = comma(eval);
            if (!accept(")"))
                error = true;
            return v;
        }
        // From here on pos refers to the token after t, which the identifier case looks at.
        ++pos;
        Value v;
        switch (t.kind) {
        case TokenKind::Number:
            if (!integerLiteral(t.text, v))
                error = true;
            return v;
        case TokenKind::Character:
            if (!characterLiteral(t.text, v))
                error = true;
            return v;
        case TokenKind::Identifier:
        case TokenKind::Keyword:
            if (t.text == "true")
                return boolean(true, true);
            if (t.text == "false")
                return boolean(true, false);
            // A name marked noExpand is not looked up in the table; unless it is the kUndecided
            // word, it goes on to count as 0.
            if (t.text == kUndecided || (!t.noExpand && macros.state(t.text) == MacroState::Unknown)) {
                // An unknown macro, perhaps function-like: its arguments too.
                if (t.text != kUndecided && pos < tokens.size() && tokens[pos].text == "(") {
                    // The arguments are skipped without being parsed, so in "UNKNOWN(1, 2) > 3"
                    // parsing continues at the ">" and the result is unknown. Arguments that are
                    // never closed are an error.
                    int nesting = 0;
                    for (; pos < tokens.size(); ++pos) {
                        if (tokens[pos].text == "(")
                            ++nesting;
                        else if (tokens[pos].text == ")" && --nesting == 0) {
                            ++pos;
                            break;
                        }
                    }
                    if (nesting != 0)
                        error = true;
                }
                return Value{false, false, 0};
            }
            // This catches "NAME(1)" for a macro that does not exist, which is malformed and not
            // 0. A word or number after the name gives an empty op() instead and fails later, as
            // no caller accepts it.
            if (!op().empty() && levelOf(op()) < 0 && op() != "&&" && op() != "||" && op() != "?" &&
                op() != ":" && op() != ")" && op() != ",")
                error = true; // a name followed by something no operator takes
            // An identifier left over after expansion counts as 0, as the language rules.
            return Value{true, false, 0};
        default:
            error = true;
            return v;
        }
    }

    static int digitValue(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        // Larger than any base, so a character that is no digit ends the number.
        return 99;
    }

    // Accepts decimal, hexadecimal, binary and octal integers with their suffixes. v is written
    // just before success, so a failure leaves it unchanged.
    static bool integerLiteral(const std::string& written, Value& v)
    {
        std::string text;
        // Digit separators carry no value: 1'000 is read as 1000.
        for (char c : written)
            if (c != '\'')
                text += c;
        std::size_t i = 0;
        unsigned base = 10;
        // The length test leaves a plain "0" to the decimal case.
        if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            base = 16;
            i = 2;
        } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
            base = 2;
            i = 2;
        } else if (text.size() > 1 && text[0] == '0') {
            base = 8;
            i = 1;
        }
        const std::size_t digitsBegin = i;
        std::uintmax_t value = 0;
        bool overflow = false;
        for (; i < text.size(); ++i) {
            const int d = digitValue(text[i]);
            if (d >= int(base)) {
                // A digit too large for the base, as in 08 or 0b12, is refused at once. The
                // letters listed may belong to an exponent or suffix, so they go to the suffix
                // loop, which refuses them there.
                if (d < 16 && base != 16 && !(text[i] == 'e' || text[i] == 'E' || text[i] == 'b' || text[i] == 'B' ||
                                               text[i] == 'f' || text[i] == 'F' || text[i] == 'd' || text[i] == 'D'))
                    return false;
                break;
            }
            // Tested before multiplying, since the unsigned product would wrap silently: value *
            // base + d exceeds the maximum exactly when this holds.
            if (value > (UINTMAX_MAX - std::uintmax_t(d)) / base)
                overflow = true;
            value = value * base + std::uintmax_t(d);
        }
        // "0x" without digits is refused. Octal is exempt because its leading 0 was skipped as a
        // prefix although it is itself a digit, as in "0u".
        if (i == digitsBegin && base != 8)
            return false;
        // Suffixes: u, l, ll, z in any valid order; anything else (a
        // floating literal, a user-defined suffix) is not an integer.
        bool u = false;
        int l = 0;
        bool z = false;
        while (i < text.size()) {
            const char c = text[i];
            if ((c == 'u' || c == 'U') && !u) {
                u = true;
                ++i;
            } else if ((c == 'l' || c == 'L') && l == 0 && !z) {
                l = 1;
                ++i;
                // Both letters of a long long suffix must have the same case; for "lL" the second
                // letter goes round the loop and is refused.
                if (i < text.size() && text[i] == c) {
                    l = 2;
                    ++i;
                }
            } else if ((c == 'z' || c == 'Z') && l == 0 && !z) {
                z = true;
                ++i;
            } else {
                return false;
            }
        }
        if (overflow)
            return false;
        v.known = true;
        v.bits = value;
        // A value above INTMAX_MAX has no signed form, so it is unsigned even without a suffix.
        v.isUnsigned = u || value > std::uintmax_t(INTMAX_MAX);
        return true;
    }

    // Works on the literal as written, with prefix and quotes. Source bytes and escapes are first
    // collected as units, then the prefix decides how they become a value.
    static bool characterLiteral(const std::string& text, Value& v)
    {
        std::size_t i = 0;
        enum { Plain, Utf8, Utf16, Utf32, Wide } prefix = Plain;
        // Has to come before the test for u, which would also match u8.
        if (text.compare(0, 2, "u8") == 0) {
            prefix = Utf8;
            i = 2;
        } else if (!text.empty() && text[0] == 'u') {
            prefix = Utf16;
            i = 1;
        } else if (!text.empty() && text[0] == 'U') {
            prefix = Utf32;
            i = 1;
        } else if (!text.empty() && text[0] == 'L') {
            prefix = Wide;
            i = 1;
        }
        if (i >= text.size() || text[i] != '\'')
            return false;
        const std::size_t close = text.rfind('\'');
        // Refuses an empty literal, and also a missing closing quote, where the search finds the
        // opening one.
        if (close <= i + 1)
            return false;
        std::vector<std::uint32_t> units;
        for (std::size_t k = i + 1; k < close;) {
            const unsigned char c = static_cast<unsigned char>(text[k]);
            if (c != '\\') {
                units.push_back(c);
                ++k;
                continue;
            }
            ++k;
            // A backslash directly before the closing quote has nothing to escape.
            if (k >= close)
                return false;
            const char e = text[k++];
            switch (e) {
            case 'n': units.push_back('\n'); break;
            case 't': units.push_back('\t'); break;
            case 'r': units.push_back('\r'); break;
            case 'a': units.push_back('\a'); break;
            case 'b': units.push_back('\b'); break;
            case 'f': units.push_back('\f'); break;
            case 'v': units.push_back('\v'); break;
            case 'e': units.push_back(27); break;
            case '\\': case '\'': case '"': case '?': units.push_back(std::uint32_t(e)); break;
            case 'x': {
                std::uint32_t value = 0;
                std::size_t n = 0;
                // A hex escape takes as many digits as follow; bits beyond 32 fall away.
                while (k < close && digitValue(text[k]) < 16) {
                    value = value * 16 + std::uint32_t(digitValue(text[k++]));
                    ++n;
                }
                if (n == 0)
                    return false;
                units.push_back(value);
                break;
            }
            case 'u': case 'U': {
                std::uint32_t value = 0;
                // These forms need exactly 4 or 8 digits; fewer make the literal malformed.
                const std::size_t n = e == 'u' ? 4 : 8;
                for (std::size_t d = 0; d < n; ++d) {
                    if (k >= close || digitValue(text[k]) >= 16)
                        return false;
                    value = value * 16 + std::uint32_t(digitValue(text[k++]));
                }
                units.push_back(value);
                break;
            }
            default:
                // An octal escape has at most three digits: "\1234" is the unit \123 followed by
                // the character 4.
                if (e >= '0' && e <= '7') {
                    std::uint32_t value = std::uint32_t(e - '0');
                    for (int d = 0; d < 2 && k < close && text[k] >= '0' && text[k] <= '7'; ++d)
                        value = value * 8 + std::uint32_t(text[k++] - '0');
                    units.push_back(value);
                } else {
                    return false;
                }
            }
        }
        // units holds at least one entry here, because an empty literal was refused and each pass
        // of the loop adds one or returns.
        v.known = true;
        switch (prefix) {
        case Plain: {
            if (units.size() == 1) {
                v.isUnsigned = false;
                // A plain character is treated as signed: '\xFF' gives -1, not 255.
                v.bits = std::uintmax_t(std::intmax_t(static_cast<signed char>(units[0] & 0xFF)));
            } else {
                // 'ab' gives 0x6162, or 24930. With more than four characters the earlier ones are
                // shifted out.
                std::uint32_t value = 0; // a multicharacter literal: an int
                for (std::uint32_t u : units)
                    value = (value << 8) | (u & 0xFF);
                v.isUnsigned = false;
                v.bits = std::uintmax_t(std::intmax_t(std::int32_t(value)));
            }
            break;
        }
        case Utf8:
            v.isUnsigned = true;
            v.bits = units.back() & 0xFF;
            break;
        case Utf16:
            v.isUnsigned = true;
            v.bits = units.back() & 0xFFFF;
            break;
        case Utf32:
            v.isUnsigned = true;
            v.bits = units.back();
            break;
        case Wide:
            v.isUnsigned = false;
            // Wide characters are taken as signed 32-bit values, so a unit of FFFFFFFF becomes -1.
            v.bits = std::uintmax_t(std::intmax_t(std::int32_t(units.back())));
            break;
        }
        return true;
    }

    // A pair of parentheses costs two levels, one in conditional and one in unary, so the depth
    // reached is about half this number.
    static constexpr int kMaxNesting = 512; // about 250 levels of parentheses
    const std::vector<PPToken>& tokens;
    const MacroTable& macros;
    std::size_t pos = 0;
    int nesting = 0;
    bool error = false;
};

} // namespace

// Returns a result not marked as decided when an operator is malformed, the parse fails or the
// value is unknown; callers cannot tell these apart.
ExpressionValue evaluateExpression(const std::vector<PPToken>& expression, MacroExpander& expander,
                                   const MacroTable& macros, const HasIncludeCallback& hasInclude)
{
    ExpressionValue result;
    std::vector<PPToken> first;
    if (!replaceOperators(expression, first, macros, expander, hasInclude))
        return result;
    // The first pass has already turned operands of defined into values, so expansion cannot alter
    // them.
    std::vector<PPToken> expanded = expander.expand(std::move(first));
    std::vector<PPToken> final;
    // Expansion may bring in new operators, as with a macro whose body is "defined(FOO)". Numbers
    // and undecided words from the first pass go through unchanged.
    if (!replaceOperators(expanded, final, macros, expander, hasInclude))
        return result;
    Value v;
    Parser parser(final, macros);
    if (!parser.parse(v) || !v.known)
        return result;
    result.decided = true;
    result.isUnsigned = v.isUnsigned;
    result.bits = v.bits;
    return result;
}

Truth evaluateCondition(const std::vector<PPToken>& expression, MacroExpander& expander, const MacroTable& macros,
                        const HasIncludeCallback& hasInclude)
{
    const ExpressionValue v = evaluateExpression(expression, expander, macros, hasInclude);
    if (!v.decided)
        return Truth::Undecided;
    // Any nonzero pattern is true, negative values included, so the sign plays no part here.
    return v.bits != 0 ? Truth::True : Truth::False;
}

} // namespace Preprocessor
