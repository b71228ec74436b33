/*
 * Answers whether the modelled compiler knows an attribute or a builtin, by looking the name up in
 * constant tables. An attribute name is first split at "::" and freed of its surrounding
 * underscores, then sought among the standard attributes and after that among the GNU ones.
 * Builtins are looked up exactly as written. The result is the number that the operator yields in
 * an #if, with 0 for a name that is not found. There is no mutable state, so the order of calls
 * does not matter.
 */
#include "Preprocessor/FeatureTables.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace Preprocessor {

namespace {

// An attribute with its own version number. The GNU and builtin tables need names alone, because a
// hit there counts as 1.
struct Entry {
    std::string_view name;
    long value;
};

// The standard attributes, with the values GCC 12 gives in every C++ mode.
constexpr Entry kStandardAttributes[] = {
    {"carries_dependency", 200809}, {"deprecated", 201309}, {"fallthrough", 201910}, {"likely", 201803},
    {"maybe_unused", 201603},       {"no_unique_address", 201803}, {"nodiscard", 201907}, {"noreturn", 200809},
    {"unlikely", 201803},
};

// GNU attributes that GCC 12 knows on x86-64 (sorted).
constexpr std::string_view kGnuAttributes[] = {
    "abi_tag", "access", "alias", "aligned", "alloc_align", "alloc_size", "always_inline", "artificial",
    "assume_aligned", "cdecl", "cleanup", "cold", "common", "const", "constructor", "copy", "deprecated",
    "destructor", "error", "externally_visible", "fallthrough", "fastcall", "flatten", "force_align_arg_pointer",
    "format", "format_arg", "gnu_inline", "hot", "ifunc", "indirect_branch", "indirect_return", "init_priority",
    "interrupt", "leaf", "malloc", "may_alias", "mode", "ms_abi", "ms_struct", "naked", "no_address_safety_analysis",
    "no_caller_saved_registers", "no_icf", "no_instrument_function", "no_profile_instrument_function",
    "no_reorder", "no_sanitize", "no_sanitize_address", "no_sanitize_coverage", "no_sanitize_thread",
    "no_sanitize_undefined", "no_split_stack", "no_stack_protector", "nocf_check", "noclone", "nocommon",
    "noinit", "noinline", "noipa", "nonnull", "nonstring", "noplt", "noreturn", "nothrow", "optimize", "packed",
    "persistent", "pure", "regparm", "retain", "returns_nonnull", "returns_twice", "scalar_storage_order",
    "section", "sentinel", "simd", "stack_protect", "stdcall", "symver", "sysv_abi", "tainted_args", "target",
    "target_clones", "thiscall", "tls_model", "transparent_union", "unavailable", "uninitialized", "unused",
    "used", "vector_size", "visibility", "warn_if_not_aligned", "warn_unused", "warn_unused_result", "warning",
    "weak", "weakref", "zero_call_used_regs",
};

// Builtins and type traits that GCC 12's __has_builtin knows (sorted).
constexpr std::string_view kBuiltins[] = {
    "__builtin_FILE", "__builtin_FUNCTION", "__builtin_LINE", "__builtin_abs", "__builtin_add_overflow",
    "__builtin_add_overflow_p", "__builtin_addressof", "__builtin_alloca", "__builtin_assume_aligned",
    "__builtin_bit_cast", "__builtin_bswap128", "__builtin_bswap16", "__builtin_bswap32", "__builtin_bswap64",
    "__builtin_clear_padding", "__builtin_clz", "__builtin_clzl", "__builtin_clzll", "__builtin_constant_p",
    "__builtin_convertvector", "__builtin_cpu_init", "__builtin_cpu_is", "__builtin_cpu_supports",
    "__builtin_ctz", "__builtin_ctzl", "__builtin_ctzll", "__builtin_dynamic_object_size", "__builtin_expect",
    "__builtin_expect_with_probability", "__builtin_fabs", "__builtin_ffs", "__builtin_ffsl", "__builtin_ffsll",
    "__builtin_frame_address", "__builtin_huge_val", "__builtin_huge_valf", "__builtin_inf", "__builtin_inff",
    "__builtin_is_constant_evaluated", "__builtin_isfinite", "__builtin_isinf", "__builtin_isnan",
    "__builtin_labs", "__builtin_launder", "__builtin_llabs", "__builtin_memcmp", "__builtin_memcpy",
    "__builtin_memmove", "__builtin_memset", "__builtin_mul_overflow", "__builtin_mul_overflow_p",
    "__builtin_nan", "__builtin_nanf", "__builtin_object_size", "__builtin_offsetof", "__builtin_parity",
    "__builtin_parityl", "__builtin_parityll", "__builtin_popcount", "__builtin_popcountl",
    "__builtin_popcountll", "__builtin_prefetch", "__builtin_return_address", "__builtin_shuffle",
    "__builtin_signbit", "__builtin_source_location", "__builtin_speculation_safe_value", "__builtin_strcmp",
    "__builtin_strlen", "__builtin_sub_overflow", "__builtin_sub_overflow_p", "__builtin_trap",
    "__builtin_unreachable", "__builtin_va_arg", "__builtin_va_copy", "__builtin_va_end", "__builtin_va_start",
    "__has_nothrow_assign", "__has_nothrow_constructor", "__has_nothrow_copy", "__has_trivial_assign",
    "__has_trivial_constructor", "__has_trivial_copy", "__has_trivial_destructor",
    "__has_unique_object_representations", "__has_virtual_destructor", "__is_abstract", "__is_aggregate",
    "__is_assignable", "__is_base_of", "__is_class", "__is_constructible", "__is_empty", "__is_enum",
    "__is_final", "__is_layout_compatible", "__is_literal_type", "__is_nothrow_assignable",
    "__is_nothrow_constructible", "__is_pod", "__is_pointer_interconvertible_base_of", "__is_polymorphic",
    "__is_same", "__is_same_as", "__is_standard_layout", "__is_trivial", "__is_trivially_assignable",
    "__is_trivially_constructible", "__is_trivially_copyable", "__is_union", "__underlying_type",
};

// Binary search, so the tables must stay in byte order: a name put in the wrong place can be
// missed or hide others. Capitals come before the underscore and the underscore before small
// letters, so "__builtin_LINE" precedes "__builtin_abs" and "no_stack_protector" precedes
// "nocf_check".
bool inSorted(const std::string_view* begin, const std::string_view* end, std::string_view name)
{
    return std::binary_search(begin, end, name);
}

// "__name__" is the same attribute as "name".
std::string_view bare(std::string_view name)
{
    // The length test keeps at least one character between the underscores; "____" is returned
    // unchanged. "__nodiscard__" has 13 characters and yields the 9 from position 2, "nodiscard".
    // A name with underscores on one side alone is not touched.
    if (name.size() > 4 && name.substr(0, 2) == "__" && name.substr(name.size() - 2) == "__")
        return name.substr(2, name.size() - 4);
    return name;
}

// 0 can mean "not found" because no entry of the table has that value. A linear scan does for so
// few entries, so this table need not be sorted.
long standardAttribute(std::string_view name)
{
    for (const Entry& e : kStandardAttributes)
        if (e.name == name)
            return e.value;
    return 0;
}

// Expects a name that has already been through bare(), as the table holds the plain spellings.
bool gnuAttribute(std::string_view name)
{
    return inSorted(std::begin(kGnuAttributes), std::end(kGnuAttributes), name);
}

} // namespace

long hasCppAttribute(std::string_view name)
{
    // For "gnu::always_inline" the scope ends at 3 and the attribute starts at 5. Both halves go
    // through bare(), so "__gnu__::__always_inline__" gives the same answer.
    const std::size_t scope = name.find("::");
    if (scope != std::string_view::npos) {
        const std::string_view ns = bare(name.substr(0, scope));
        const std::string_view attribute = bare(name.substr(scope + 2));
        // A scope other than gnu gives 0 even if the attribute itself is known, as with
        // "clang::fallthrough".
        return ns == "gnu" && gnuAttribute(attribute) ? 1 : 0;
    }
    const std::string_view attribute = bare(name);
    // The standard table has to be asked first, since "deprecated", "fallthrough" and "noreturn"
    // stand in both. Unscoped "deprecated" gives 201309, while "gnu::deprecated" gives 1.
    if (const long v = standardAttribute(attribute))
        return v;
    return gnuAttribute(attribute) ? 1 : 0;
}

// Shares the whole lookup, so a standard attribute gives its version number here too, not 1.
long hasGnuAttribute(std::string_view name) { return hasCppAttribute(name); }

// Does not call bare(): the leading underscores are part of these names.
long hasBuiltin(std::string_view name)
{
    return inSorted(std::begin(kBuiltins), std::end(kBuiltins), name) ? 1 : 0;
}

} // namespace Preprocessor
