#pragma once
// PredefinedMacros: the macros a compiler defines before it reads a unit, for
// the targets the analyser models, and the user's -D and -U after them.
//
// Targets (each with the language standards c++11, c++14, c++17, c++20 and
// c++23, strict modes: -std=c++NN, not gnu++NN):
// - Linux: GCC 12.2 for x86-64 GNU/Linux, no optimisation. __cplusplus per
//   standard (201103L, 201402L, 201703L, 202002L, 202100L), __GNUC__ 12,
//   __GNUC_MINOR__ 2, __GNUC_PATCHLEVEL__ 0, __GNUG__, __STRICT_ANSI__,
//   __GXX_ABI_VERSION 1017, exceptions and RTTI on, the x86-64 and Linux/ELF
//   names, LP64 sizes, limits and byte order, the common float limits,
//   SSE/SSE2/MMX/FXSR, PIE (__pie__ 2, as Debian's compiler builds by
//   default), the macros of the C library's implicit stdc-predef.h
//   (__STDC_IEC_559__, __STDC_ISO_10646__), _GNU_SOURCE (which the C++
//   compiler defines on GNU/Linux for its library), and every __cpp_* language
//   feature macro with GCC 12's value for the standard.
// - Windows: MinGW-w64 GCC 12.2 for x86-64: the same compiler macros and
//   features, _WIN32, _WIN64, __WIN32, __WIN32__, __WIN64, __WIN64__,
//   __WINNT, __WINNT__, __MINGW32__, __MINGW64__, __MSVCRT__, __SEH__, the
//   calling-convention and __declspec macros, LLP64 sizes (long is 4 bytes,
//   wchar_t 2, no __LP64__), no Linux, Unix or ELF names. WIN32, WIN64 and
//   WINNT without underscores are not defined: the compiler defines them
//   only in its GNU modes (gnu++NN), and these are the strict ones; a user
//   who builds with gnu++NN passes them with -D.
// - Msvc: MSVC 19.30 for x64: _MSC_VER 1930, _MSC_FULL_VER 193030705,
//   _MSC_BUILD, _WIN32, _WIN64, _M_X64, _M_AMD64, _MSVC_LANG per standard
//   (201402L for c++11 and c++14, as MSVC has no c++11 mode), __cplusplus
//   199711L, _CPPRTTI, _CPPUNWIND, _MT, _NATIVE_WCHAR_T_DEFINED,
//   _WCHAR_T_DEFINED, _INTEGRAL_MAX_BITS; the __cpp_* feature macros MSVC
//   defines for the standard (those of GCC 12 less coroutines and the c++23
//   additions the modelled version lacks); no GNU names.
// Every target also has __FILE__, __LINE__, __COUNTER__, __DATE__ and
// __TIME__, whose values the expander gives where they are used.
// The lists (the tables of each) are in PredefinedMacros.cpp.
//
// Command-line macros apply in order after the predefined ones: "-D NAME"
// defines NAME as 1, "-D NAME=VALUE" as VALUE, "-D NAME(a)=VALUE" a
// function-like macro, "-U NAME" undefines it.

#include "Preprocessor/MacroTable.h"

#include <string>
#include <utility>
#include <vector>

namespace Preprocessor {

enum class Target { Linux, Windows, Msvc };
enum class Standard { Cxx11, Cxx14, Cxx17, Cxx20, Cxx23 };

struct CommandLineMacro {
    bool define = true;  // -D; false for -U
    std::string text;    // "NAME", "NAME=VALUE" or "NAME(a,b)=VALUE"
};

class PredefinedMacros {
public:
    explicit PredefinedMacros(Target target = Target::Linux, Standard standard = Standard::Cxx17);

    // Names and replacement texts, in the order a compiler would list them.
    const std::vector<std::pair<std::string, std::string>>& definitions() const { return list; }

    // Defines every predefined macro in `table`.
    void apply(MacroTable& table) const;

private:
    std::vector<std::pair<std::string, std::string>> list;
};

// Applies -D and -U in command-line order.
void applyCommandLine(MacroTable& table, const std::vector<CommandLineMacro>& macros);

// The table a unit starts from: the predefined macros of the target and
// standard, then the command line.
MacroTable initialMacros(Target target, Standard standard, const std::vector<CommandLineMacro>& commandLine);

} // namespace Preprocessor
