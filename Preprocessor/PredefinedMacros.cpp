/*
 * Builds the macro table a translation unit starts with, for a chosen target and language
 * standard. The constructor gathers pairs of text, a name (with parameters, if it has them) and a
 * body, from lists that are split by compiler, system and standard. Nothing is parsed until apply,
 * which sends each pair through definitionOf and so through the same lexer and directive parser as
 * a #define. Command line macros take that path too, and initialMacros runs them after the
 * predefined ones so that they can change or remove those.
 */
#include "Preprocessor/PredefinedMacros.h"

namespace Preprocessor {

namespace {

using List = std::vector<std::pair<std::string, std::string>>;

// The position of a standard, used as an index into the five-entry arrays in gccCompiler and msvc.
// The enumerators therefore have to count up from 0 without gaps, and a new standard needs a new
// entry in both arrays, or the read goes past their end.
int rank(Standard s) { return int(s); }

// Macros of every GCC 12 target on x86-64, whatever the system.
void gccCompiler(List& l, Standard standard)
{
    // Oldest standard first: rank 2 gives 201703L. The last entry is the provisional value that
    // GCC 12 reports for C++23, not the final one of the standard.
    static const char* const cplusplus[] = {"201103L", "201402L", "201703L", "202002L", "202100L"};
    // Holds what Linux and MinGW have in common. Whatever depends on the width of long or wchar_t,
    // or on which type size_t is, belongs in gccLinux or gccMingw instead: __INT_MAX__ is here,
    // __LONG_MAX__ is not. __STRICT_ANSI__ says that the mode is -std=c++NN and not gnu++NN. The
    // instruction sets stop at SSE2, the x86-64 baseline, so code under #ifdef __AVX__ is skipped.
    // A body may name another macro, as __BYTE_ORDER__ does, in whatever order the two are listed,
    // since bodies are expanded at the place of use.
    l.insert(l.end(), {
        {"__cplusplus", cplusplus[rank(standard)]},
        {"__STDC__", "1"},
        {"__STDC_HOSTED__", "1"},
        {"__STDC_UTF_16__", "1"},
        {"__STDC_UTF_32__", "1"},
        {"__STRICT_ANSI__", "1"},
        {"__GNUC__", "12"},
        {"__GNUC_MINOR__", "2"},
        {"__GNUC_PATCHLEVEL__", "0"},
        {"__GNUG__", "12"},
        {"__VERSION__", "\"12.2.0\""},
        {"__GXX_ABI_VERSION", "1017"},
        {"__GXX_WEAK__", "1"},
        {"__GXX_RTTI", "1"},
        {"__GXX_EXPERIMENTAL_CXX0X__", "1"},
        {"__EXCEPTIONS", "1"},
        {"__DEPRECATED", "1"},
        {"__NO_INLINE__", "1"},
        {"__FINITE_MATH_ONLY__", "0"},
        {"__ATOMIC_RELAXED", "0"},
        {"__ATOMIC_CONSUME", "1"},
        {"__ATOMIC_ACQUIRE", "2"},
        {"__ATOMIC_RELEASE", "3"},
        {"__ATOMIC_ACQ_REL", "4"},
        {"__ATOMIC_SEQ_CST", "5"},
        {"__ATOMIC_HLE_ACQUIRE", "65536"},
        {"__ATOMIC_HLE_RELEASE", "131072"},
        {"__CHAR_BIT__", "8"},
        {"__ORDER_LITTLE_ENDIAN__", "1234"},
        {"__ORDER_BIG_ENDIAN__", "4321"},
        {"__ORDER_PDP_ENDIAN__", "3412"},
        {"__BYTE_ORDER__", "__ORDER_LITTLE_ENDIAN__"},
        {"__FLOAT_WORD_ORDER__", "__ORDER_LITTLE_ENDIAN__"},
        {"__BIGGEST_ALIGNMENT__", "16"},
        {"__SIZEOF_INT__", "4"},
        {"__SIZEOF_LONG_LONG__", "8"},
        {"__SIZEOF_SHORT__", "2"},
        {"__SIZEOF_FLOAT__", "4"},
        {"__SIZEOF_DOUBLE__", "8"},
        {"__SIZEOF_LONG_DOUBLE__", "16"},
        {"__SIZEOF_SIZE_T__", "8"},
        {"__SIZEOF_PTRDIFF_T__", "8"},
        {"__SIZEOF_POINTER__", "8"},
        {"__SIZEOF_INT128__", "16"},
        {"__SIZEOF_FLOAT80__", "16"},
        {"__SIZEOF_FLOAT128__", "16"},
        {"__SCHAR_MAX__", "0x7f"},
        {"__SHRT_MAX__", "0x7fff"},
        {"__INT_MAX__", "0x7fffffff"},
        {"__LONG_LONG_MAX__", "0x7fffffffffffffffLL"},
        {"__SCHAR_WIDTH__", "8"},
        {"__SHRT_WIDTH__", "16"},
        {"__INT_WIDTH__", "32"},
        {"__LONG_LONG_WIDTH__", "64"},
        {"__PTRDIFF_WIDTH__", "64"},
        {"__SIZE_WIDTH__", "64"},
        {"__INTMAX_WIDTH__", "64"},
        {"__INTPTR_WIDTH__", "64"},
        {"__SIG_ATOMIC_WIDTH__", "32"},
        {"__SIG_ATOMIC_MAX__", "0x7fffffff"},
        {"__SIG_ATOMIC_MIN__", "(-__SIG_ATOMIC_MAX__ - 1)"},
        {"__SIG_ATOMIC_TYPE__", "int"},
        {"__INT8_MAX__", "0x7f"},
        {"__INT16_MAX__", "0x7fff"},
        {"__INT32_MAX__", "0x7fffffff"},
        {"__UINT8_MAX__", "0xff"},
        {"__UINT16_MAX__", "0xffff"},
        {"__UINT32_MAX__", "0xffffffffU"},
        {"__INT8_TYPE__", "signed char"},
        {"__INT16_TYPE__", "short int"},
        {"__INT32_TYPE__", "int"},
        {"__UINT8_TYPE__", "unsigned char"},
        {"__UINT16_TYPE__", "short unsigned int"},
        {"__UINT32_TYPE__", "unsigned int"},
        {"__CHAR16_TYPE__", "short unsigned int"},
        {"__CHAR32_TYPE__", "unsigned int"},
        {"__INT8_C(c)", "c"},
        {"__INT16_C(c)", "c"},
        {"__INT32_C(c)", "c"},
        {"__UINT8_C(c)", "c"},
        {"__UINT16_C(c)", "c"},
        {"__UINT32_C(c)", "c ## U"},
        {"__FLT_RADIX__", "2"},
        {"__FLT_EVAL_METHOD__", "0"},
        {"__FLT_EVAL_METHOD_TS_18661_3__", "0"},
        {"__DECIMAL_DIG__", "21"},
        {"__FLT_MANT_DIG__", "24"},
        {"__FLT_DIG__", "6"},
        {"__FLT_MIN_EXP__", "(-125)"},
        {"__FLT_MAX_EXP__", "128"},
        {"__FLT_MAX__", "3.40282346638528859811704183484516925e+38F"},
        {"__FLT_MIN__", "1.17549435082228750796873653722224568e-38F"},
        {"__FLT_EPSILON__", "1.19209289550781250000000000000000000e-7F"},
        {"__DBL_MANT_DIG__", "53"},
        {"__DBL_DIG__", "15"},
        {"__DBL_MIN_EXP__", "(-1021)"},
        {"__DBL_MAX_EXP__", "1024"},
        {"__DBL_MAX__", "double(1.79769313486231570814527423731704357e+308L)"},
        {"__DBL_MIN__", "double(2.22507385850720138309023271733240406e-308L)"},
        {"__DBL_EPSILON__", "double(2.22044604925031308084726333618164062e-16L)"},
        {"__LDBL_MANT_DIG__", "64"},
        {"__LDBL_DIG__", "18"},
        {"__LDBL_MIN_EXP__", "(-16381)"},
        {"__LDBL_MAX_EXP__", "16384"},
        {"__REGISTER_PREFIX__", ""},
        {"__USER_LABEL_PREFIX__", ""},
        {"__GCC_ASM_FLAG_OUTPUTS__", "1"},
        {"__GCC_HAVE_DWARF2_CFI_ASM", "1"},
        {"__GCC_IEC_559", "2"},
        {"__GCC_IEC_559_COMPLEX", "2"},
        {"__GCC_HAVE_SYNC_COMPARE_AND_SWAP_1", "1"},
        {"__GCC_HAVE_SYNC_COMPARE_AND_SWAP_2", "1"},
        {"__GCC_HAVE_SYNC_COMPARE_AND_SWAP_4", "1"},
        {"__GCC_HAVE_SYNC_COMPARE_AND_SWAP_8", "1"},
        {"__GCC_ATOMIC_BOOL_LOCK_FREE", "2"},
        {"__GCC_ATOMIC_CHAR_LOCK_FREE", "2"},
        {"__GCC_ATOMIC_CHAR16_T_LOCK_FREE", "2"},
        {"__GCC_ATOMIC_CHAR32_T_LOCK_FREE", "2"},
        {"__GCC_ATOMIC_WCHAR_T_LOCK_FREE", "2"},
        {"__GCC_ATOMIC_SHORT_LOCK_FREE", "2"},
        {"__GCC_ATOMIC_INT_LOCK_FREE", "2"},
        {"__GCC_ATOMIC_LONG_LOCK_FREE", "2"},
        {"__GCC_ATOMIC_LLONG_LOCK_FREE", "2"},
        {"__GCC_ATOMIC_POINTER_LOCK_FREE", "2"},
        {"__GCC_ATOMIC_TEST_AND_SET_TRUEVAL", "1"},
        {"__GCC_CONSTRUCTIVE_SIZE", "64"},
        {"__GCC_DESTRUCTIVE_SIZE", "64"},
        {"__HAVE_SPECULATION_SAFE_VALUE", "1"},
        {"__PRAGMA_REDEFINE_EXTNAME", "1"},
        {"__STDCPP_THREADS__", "1"},
        {"__x86_64__", "1"},
        {"__x86_64", "1"},
        {"__amd64__", "1"},
        {"__amd64", "1"},
        {"__k8", "1"},
        {"__k8__", "1"},
        {"__code_model_small__", "1"},
        {"__MMX__", "1"},
        {"__SSE__", "1"},
        {"__SSE2__", "1"},
        {"__FXSR__", "1"},
        {"__SSE_MATH__", "1"},
        {"__SSE2_MATH__", "1"},
        {"__MMX_WITH_SSE__", "1"},
        {"__SEG_FS", "1"},
        {"__SEG_GS", "1"},
        {"__cpp_rtti", "199711L"},
        {"__cpp_exceptions", "199711L"},
        {"__cpp_threadsafe_static_init", "200806L"},
    });
    // Aligned new came with C++17, and gccFeatures adds __cpp_aligned_new from the same standard
    // on.
    if (standard >= Standard::Cxx17)
        l.push_back({"__STDCPP_DEFAULT_NEW_ALIGNMENT__", "16UL"});
    // char8_t is a type of its own only from C++20 on; gccFeatures adds __cpp_char8_t under the
    // same condition, so the two have to change together.
    if (standard >= Standard::Cxx20) {
        l.push_back({"__CHAR8_TYPE__", "unsigned char"});
        l.push_back({"__GCC_ATOMIC_CHAR8_T_LOCK_FREE", "2"});
    }
}

// GCC 12's language feature macros for a standard (the __cpp_* of the
// compiler, not of the library).
void gccFeatures(List& l, Standard s)
{
    // The flags are cumulative: for C++20, c14, c17 and c20 are all true. The blocks below
    // therefore add up, each giving only what its standard brought in, while a feature that was
    // revised later stays in the block of its first standard and picks its value there.
    const bool c14 = s >= Standard::Cxx14, c17 = s >= Standard::Cxx17, c20 = s >= Standard::Cxx20,
               c23 = s >= Standard::Cxx23;
    // Available from C++11 on. A chain of choices has to test the newest standard first: for
    // C++20, __cpp_constexpr fails c23, passes c20 and gets 201907L. With c14 tested first, every
    // later standard would get 201304L.
    l.insert(l.end(), {
        {"__cpp_unicode_characters", c17 ? "201411L" : "200704L"},
        {"__cpp_raw_strings", "200710L"},
        {"__cpp_unicode_literals", "200710L"},
        {"__cpp_user_defined_literals", "200809L"},
        {"__cpp_lambdas", "200907L"},
        {"__cpp_decltype", "200707L"},
        {"__cpp_attributes", "200809L"},
        {"__cpp_rvalue_reference", "200610L"},
        {"__cpp_rvalue_references", "200610L"},
        {"__cpp_variadic_templates", "200704L"},
        {"__cpp_initializer_lists", "200806L"},
        {"__cpp_delegating_constructors", "200604L"},
        {"__cpp_nsdmi", "200809L"},
        {"__cpp_inheriting_constructors", c17 ? "201511L" : "200802L"},
        {"__cpp_ref_qualifiers", "200710L"},
        {"__cpp_alias_templates", "200704L"},
        {"__cpp_constexpr", c23 ? "202110L" : c20 ? "201907L" : c17 ? "201603L" : c14 ? "201304L" : "200704L"},
        {"__cpp_range_based_for", c17 ? "201603L" : "200907L"},
        {"__cpp_static_assert", c17 ? "201411L" : "200410L"},
    });
    // Below its standard a feature is left out rather than given the value 0. An #if reads an
    // unknown name as 0 anyway, but #ifdef would take a name defined as 0 for a supported feature.
    if (c14) {
        l.insert(l.end(), {
            {"__cpp_return_type_deduction", "201304L"},
            {"__cpp_init_captures", c20 ? "201803L" : "201304L"},
            {"__cpp_generic_lambdas", c20 ? "201707L" : "201304L"},
            {"__cpp_decltype_auto", "201304L"},
            {"__cpp_aggregate_nsdmi", "201304L"},
            {"__cpp_variable_templates", "201304L"},
            {"__cpp_digit_separators", "201309L"},
            {"__cpp_binary_literals", "201304L"},
            {"__cpp_sized_deallocation", "201309L"},
        });
    }
    // The two choices on c20 here are features of C++17 that C++20 extended:
    // __cpp_deduction_guides goes from 201703L to 201907L. They must not be listed again in the
    // C++20 block, or the list would hold the same name twice with different values.
    if (c17) {
        l.insert(l.end(), {
            {"__cpp_hex_float", "201603L"},
            {"__cpp_namespace_attributes", "201411L"},
            {"__cpp_enumerator_attributes", "201411L"},
            {"__cpp_nested_namespace_definitions", "201411L"},
            {"__cpp_fold_expressions", "201603L"},
            {"__cpp_nontype_template_args", c20 ? "201911L" : "201411L"},
            {"__cpp_if_constexpr", "201606L"},
            {"__cpp_capture_star_this", "201603L"},
            {"__cpp_inline_variables", "201606L"},
            {"__cpp_aggregate_bases", "201603L"},
            {"__cpp_deduction_guides", c20 ? "201907L" : "201703L"},
            {"__cpp_noexcept_function_type", "201510L"},
            {"__cpp_template_auto", "201606L"},
            {"__cpp_structured_bindings", "201606L"},
            {"__cpp_variadic_using", "201611L"},
            {"__cpp_guaranteed_copy_elision", "201606L"},
            {"__cpp_nontype_template_parameter_auto", "201606L"},
            {"__cpp_aligned_new", "201606L"},
            {"__cpp_template_template_args", "201611L"},
        });
    }
    // msvc takes its features from here as well and drops some of them by name, so a name added to
    // this block or the next one also reaches that target unless its filter is extended.
    if (c20) {
        l.insert(l.end(), {
            {"__cpp_designated_initializers", "201707L"},
            {"__cpp_constexpr_in_decltype", "201711L"},
            {"__cpp_conditional_explicit", "201806L"},
            {"__cpp_consteval", "201811L"},
            {"__cpp_constinit", "201907L"},
            {"__cpp_impl_destroying_delete", "201806L"},
            {"__cpp_constexpr_dynamic_alloc", "201907L"},
            {"__cpp_impl_three_way_comparison", "201907L"},
            {"__cpp_aggregate_paren_init", "201902L"},
            {"__cpp_using_enum", "201907L"},
            {"__cpp_char8_t", "201811L"},
            {"__cpp_concepts", "202002L"},
            {"__cpp_impl_coroutine", "201902L"},
        });
    }
    if (c23) {
        l.insert(l.end(), {
            {"__cpp_size_t_suffix", "202011L"},
            {"__cpp_if_consteval", "202106L"},
            {"__cpp_multidimensional_subscript", "202110L"},
            {"__cpp_auto_cast", "202110L"},
        });
    }
}

void gccLinux(List& l)
{
    // The LP64 model: long and pointers have 64 bits, so the 64-bit types are spelled with long
    // and their constants end in L or UL; __UINT64_C(5) becomes 5UL. Type, limit and suffix of one
    // type have to agree, since headers build their typedefs and constants from them. wchar_t is a
    // signed 32-bit int here, and its minimum is written as -max - 1 because 2147483648 does not
    // fit in an int. The value 2 of the pic and pie macros stands for -fPIC and -fPIE, where 1
    // would be the lower-case options.
    l.insert(l.end(), {
        {"_GNU_SOURCE", "1"}, // the C++ compiler defines it on GNU/Linux, for its library
        {"__linux__", "1"},
        {"__linux", "1"},
        {"__gnu_linux__", "1"},
        {"__unix__", "1"},
        {"__unix", "1"},
        {"__ELF__", "1"},
        {"__LP64__", "1"},
        {"_LP64", "1"},
        {"__pic__", "2"},
        {"__PIC__", "2"},
        {"__pie__", "2"},
        {"__PIE__", "2"},
        {"__STDC_IEC_559__", "1"},
        {"__STDC_IEC_559_COMPLEX__", "1"},
        {"__STDC_ISO_10646__", "201706L"},
        {"__SIZEOF_LONG__", "8"},
        {"__SIZEOF_WCHAR_T__", "4"},
        {"__SIZEOF_WINT_T__", "4"},
        {"__LONG_MAX__", "0x7fffffffffffffffL"},
        {"__LONG_WIDTH__", "64"},
        {"__WCHAR_MAX__", "0x7fffffff"},
        {"__WCHAR_MIN__", "(-__WCHAR_MAX__ - 1)"},
        {"__WCHAR_WIDTH__", "32"},
        {"__WCHAR_TYPE__", "int"},
        {"__WINT_MAX__", "0xffffffffU"},
        {"__WINT_MIN__", "0U"},
        {"__WINT_WIDTH__", "32"},
        {"__WINT_TYPE__", "unsigned int"},
        {"__SIZE_TYPE__", "long unsigned int"},
        {"__PTRDIFF_TYPE__", "long int"},
        {"__INTMAX_TYPE__", "long int"},
        {"__UINTMAX_TYPE__", "long unsigned int"},
        {"__INT64_TYPE__", "long int"},
        {"__UINT64_TYPE__", "long unsigned int"},
        {"__INTPTR_TYPE__", "long int"},
        {"__UINTPTR_TYPE__", "long unsigned int"},
        {"__SIZE_MAX__", "0xffffffffffffffffUL"},
        {"__PTRDIFF_MAX__", "0x7fffffffffffffffL"},
        {"__INTMAX_MAX__", "0x7fffffffffffffffL"},
        {"__UINTMAX_MAX__", "0xffffffffffffffffUL"},
        {"__INT64_MAX__", "0x7fffffffffffffffL"},
        {"__UINT64_MAX__", "0xffffffffffffffffUL"},
        {"__INTPTR_MAX__", "0x7fffffffffffffffL"},
        {"__UINTPTR_MAX__", "0xffffffffffffffffUL"},
        {"__INT64_C(c)", "c ## L"},
        {"__UINT64_C(c)", "c ## UL"},
        {"__INTMAX_C(c)", "c ## L"},
        {"__UINTMAX_C(c)", "c ## UL"},
    });
}

// MinGW-w64 in a strict mode: the names without underscores (WIN32, WINNT)
// are only defined in the GNU modes.
void gccMingw(List& l)
{
    // The LLP64 model: long stays at 32 bits while pointers have 64, so the 64-bit types are
    // spelled with long long and __UINT64_C(5) becomes 5ULL. wchar_t is an unsigned 16-bit type,
    // hence a minimum of 0 and __WCHAR_UNSIGNED__. Names that gccLinux defines too, such as
    // __SIZE_TYPE__, need a value in both lists. The Microsoft keywords are macros for GCC
    // attributes here: __declspec(dllimport) turns into __attribute__((dllimport)).
    l.insert(l.end(), {
        {"_WIN32", "1"},
        {"_WIN64", "1"},
        {"__WIN32", "1"},
        {"__WIN32__", "1"},
        {"__WIN64", "1"},
        {"__WIN64__", "1"},
        {"__WINNT", "1"},
        {"__WINNT__", "1"},
        {"__MINGW32__", "1"},
        {"__MINGW64__", "1"},
        {"__MSVCRT__", "1"},
        {"__SEH__", "1"},
        {"_INTEGRAL_MAX_BITS", "64"},
        {"__GXX_TYPEINFO_EQUALITY_INLINE", "0"},
        {"__declspec(x)", "__attribute__((x))"},
        {"__stdcall", "__attribute__((__stdcall__))"},
        {"__cdecl", "__attribute__((__cdecl__))"},
        {"__fastcall", "__attribute__((__fastcall__))"},
        {"__thiscall", "__attribute__((__thiscall__))"},
        {"__SIZEOF_LONG__", "4"},
        {"__SIZEOF_WCHAR_T__", "2"},
        {"__SIZEOF_WINT_T__", "2"},
        {"__LONG_MAX__", "0x7fffffffL"},
        {"__LONG_WIDTH__", "32"},
        {"__WCHAR_MAX__", "0xffff"},
        {"__WCHAR_MIN__", "0"},
        {"__WCHAR_WIDTH__", "16"},
        {"__WCHAR_UNSIGNED__", "1"},
        {"__WCHAR_TYPE__", "short unsigned int"},
        {"__WINT_MAX__", "0xffff"},
        {"__WINT_MIN__", "0"},
        {"__WINT_WIDTH__", "16"},
        {"__WINT_TYPE__", "short unsigned int"},
        {"__SIZE_TYPE__", "long long unsigned int"},
        {"__PTRDIFF_TYPE__", "long long int"},
        {"__INTMAX_TYPE__", "long long int"},
        {"__UINTMAX_TYPE__", "long long unsigned int"},
        {"__INT64_TYPE__", "long long int"},
        {"__UINT64_TYPE__", "long long unsigned int"},
        {"__INTPTR_TYPE__", "long long int"},
        {"__UINTPTR_TYPE__", "long long unsigned int"},
        {"__SIZE_MAX__", "0xffffffffffffffffULL"},
        {"__PTRDIFF_MAX__", "0x7fffffffffffffffLL"},
        {"__INTMAX_MAX__", "0x7fffffffffffffffLL"},
        {"__UINTMAX_MAX__", "0xffffffffffffffffULL"},
        {"__INT64_MAX__", "0x7fffffffffffffffLL"},
        {"__UINT64_MAX__", "0xffffffffffffffffULL"},
        {"__INTPTR_MAX__", "0x7fffffffffffffffLL"},
        {"__UINTPTR_MAX__", "0xffffffffffffffffULL"},
        {"__INT64_C(c)", "c ## LL"},
        {"__UINT64_C(c)", "c ## ULL"},
        {"__INTMAX_C(c)", "c ## LL"},
        {"__UINTMAX_C(c)", "c ## ULL"},
    });
}

// Stands alone, without gccCompiler, so __GNUC__ stays undefined and headers that test it do not
// take their GCC branch. C++11 is treated as C++14 in two places that have to agree: the first
// entry of `lang` and the standard passed to gccFeatures.
void msvc(List& l, Standard s)
{
    // MSVC has no C++11 mode: /std:c++14 is its oldest; c++23 is
    // /std:c++latest.
    static const char* const lang[] = {"201402L", "201402L", "201703L", "202002L", "202004L"};
    // __cplusplus keeps its old value for every standard, as the compiler does unless told
    // otherwise by an option; _MSVC_LANG is the one that tells the standard. _MSC_FULL_VER starts
    // with the digits of _MSC_VER (1930, then 30705), so the two change together. _MT without _DLL
    // and _DEBUG matches the static release runtime.
    l.insert(l.end(), {
        {"_MSC_VER", "1930"},
        {"_MSC_FULL_VER", "193030705"},
        {"_MSC_BUILD", "1"},
        {"_MSC_EXTENSIONS", "1"},
        {"_MSVC_LANG", lang[rank(s)]},
        {"__cplusplus", "199711L"},
        {"_WIN32", "1"},
        {"_WIN64", "1"},
        {"_M_X64", "100"},
        {"_M_AMD64", "100"},
        {"_CPPRTTI", "1"},
        {"_CPPUNWIND", "1"},
        {"_MT", "1"},
        {"_NATIVE_WCHAR_T_DEFINED", "1"},
        {"_WCHAR_T_DEFINED", "1"},
        {"_INTEGRAL_MAX_BITS", "64"},
        {"_MSVC_TRADITIONAL", "1"},
        {"_MSVC_EXECUTION_CHARACTER_SET", "1252"},
        {"__STDC_HOSTED__", "1"},
        {"__STDCPP_THREADS__", "1"},
        {"__BOOL_DEFINED", "1"},
        {"_M_FP_PRECISE", "1"},
        {"__cpp_rtti", "199711L"},
        {"__cpp_exceptions", "199711L"},
        {"__cpp_threadsafe_static_init", "200806L"},
    });
    if (s >= Standard::Cxx17)
        l.push_back({"__STDCPP_DEFAULT_NEW_ALIGNMENT__", "16ull"});
    // Its language features as far as the modelled version has them: the
    // values of the standard, which the compiler reports for what it
    // implements.
    List features;
    // Goes to a list of its own so that it can be filtered before it is added. Without the raise
    // to C++14, a C++11 request would report __cpp_constexpr as 200704L beside a _MSVC_LANG of
    // 201402L.
    gccFeatures(features, s < Standard::Cxx14 ? Standard::Cxx14 : s);
    // C++14 and C++17 pass through whole; C++20 loses __cpp_impl_coroutine, and C++23 the other
    // three names as well. The strings can be moved out because `features` is not used afterwards.
    for (auto& f : features)
        if (f.first != "__cpp_impl_coroutine" && f.first != "__cpp_auto_cast" && f.first != "__cpp_size_t_suffix" &&
            f.first != "__cpp_multidimensional_subscript")
            l.push_back(std::move(f));
}

std::shared_ptr<const MacroDefinition> definitionOf(const std::string& nameAndParameters, const std::string& value)
{
    return parseDefine(lexTokens(nameAndParameters + " " + value, 0));
}

} // namespace

// Only collects text; no table is touched before apply. The switch has no default, so a new target
// would get nothing but the builtin names until it has a case of its own.
PredefinedMacros::PredefinedMacros(Target target, Standard standard)
{
    switch (target) {
    case Target::Linux:
        // The three parts name different macros, so their order does not matter. The Windows case
        // differs only in the system list.
        gccCompiler(list, standard);
        gccLinux(list);
        gccFeatures(list, standard);
        break;
    case Target::Windows:
        gccCompiler(list, standard);
        gccMingw(list);
        gccFeatures(list, standard);
        break;
    case Target::Msvc:
        // Adds its language features itself, filtered, so gccFeatures must not be called here as
        // well.
        msvc(list, standard);
        break;
    }
    // The builtin macros, whose values the expander computes where they are used.
    for (const char* name : {"__FILE__", "__LINE__", "__COUNTER__", "__DATE__", "__TIME__"})
        list.push_back({name, ""});
}

// Leaves the list as it is and parses new definitions on each call, so one object can fill several
// tables.
void PredefinedMacros::apply(MacroTable& table) const
{
    for (const auto& d : list)
        table.define(definitionOf(d.first, d.second));
}

// Works through the macros in the order given, so defining X and then undefining it leaves X
// undefined.
void applyCommandLine(MacroTable& table, const std::vector<CommandLineMacro>& macros)
{
    for (const CommandLineMacro& m : macros) {
        if (!m.define) {
            // The whole text is the name here; it is not split at a "=".
            table.undefine(m.text);
            continue;
        }
        // Splits at the first "=" only: "X=a=b" gives X the body a=b, and "F(x)=x+1" gives the
        // head F(x) and so a macro with a parameter.
        const std::size_t equals = m.text.find('=');
        const std::string head = m.text.substr(0, equals);
        // A bare "X" becomes 1, as compilers do for -DX, while "X=" has nothing after the sign and
        // gives an empty body.
        const std::string value = equals == std::string::npos ? "1" : m.text.substr(equals + 1);
        table.define(definitionOf(head, value));
    }
}

// The order of the two steps is what lets a user override the compiler: undefining _GNU_SOURCE
// works because it is in the table by then. The other way round, the predefined list would bring
// the name back.
MacroTable initialMacros(Target target, Standard standard, const std::vector<CommandLineMacro>& commandLine)
{
    MacroTable table;
    PredefinedMacros(target, standard).apply(table);
    applyCommandLine(table, commandLine);
    return table;
}

} // namespace Preprocessor
