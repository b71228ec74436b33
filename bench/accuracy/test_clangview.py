#!/usr/bin/python3
"""Checks the compiler's view (clangview.py) on a tiny generated library whose
right answers are known: what is a type definition, the qualified names, the
dependency edges and the files left out. bench/accuracy/run runs it before
measuring; alone: /usr/bin/python3 bench/accuracy/test_clangview.py"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import clangview  # noqa: E402

FILES = {
    "primary.h": """#pragma once
namespace lib {
template <class T> struct X { T v; };
template <class T> struct Y;
class outer { class inner; };
}
// Macros of another file (libclang gives no tokens for what they start).
#define LIB_OTHER_EXTERN extern
#define LIB_EXPORT_IMPL
#define LIB_EXTERN_INSTANCE extern template struct LIB_EXPORT_IMPL
#define LIB_INSTANCE LIB_EXTERN_INSTANCE
""",
    # Specialisations: the two kinds that define a type, the three ways of
    # instantiating that do not, and a qualified definition of a nested class.
    "spec.h": """#pragma once
#include "primary.h"
namespace lib {
template <class T> struct X<T*> { T* p; };
template <> struct X<char> { char c; };
template struct X<int>;
extern template struct X<long>;
#define INSTANTIATE(T) template struct X<T>;
INSTANTIATE(double)
#define SPECIALIZE(T) template <> struct X<T> {};
SPECIALIZE(float)
class outer::inner { int z; };
template <> struct Y<int> { };
#define LIB_EXTERN extern
LIB_EXTERN template struct X<short>;
#define LIB_API LIB_EXPORT_IMPL
LIB_OTHER_EXTERN template struct LIB_API X<unsigned>;
LIB_INSTANCE X<bool>;
}
""",
    "fwd.h": """#pragma once
namespace lib { struct Fwd; }
""",
    "def.h": """#pragma once
namespace lib { struct Def { int d; }; enum Mode { on }; }
""",
    # Uses one type that the unit only declares and one that it defines.
    "user.h": """#pragma once
#include "fwd.h"
#include "def.h"
namespace lib {
struct User { Fwd* f; Def d; };
}
""",
    # A type named through a using-declaration, which libclang 14 gives no
    # reference for unless the type is a template; a type only deduced is
    # no reference.
    "plain.h": """#pragma once
namespace lib { namespace impl { class Plain {}; } using impl::Plain; enum Mode { fast }; }
""",
    "through.h": """#pragma once
#include "plain.h"
namespace lib { void take(const Plain* p); typedef Plain Same; }
lib::Plain made;
inline lib::Plain make() { return {}; }
""",
    "kinds.h": """#pragma once
#include "plain.h"
namespace lib2 { using lib::Mode; template <Mode M> struct Tuned {}; void call(lib::Plain (*f)()); }
""",
    "deduce.h": """#pragma once
#include "through.h"
inline auto deduced = make();
""",
    # Names Def through chains of using-declarations, and writes no type
    # where it only uses a value of that type.
    "using.h": """#pragma once
#include "def.h"
namespace api { namespace v2 { using lib::Def; } inline namespace v3 { using v2::Def; using lib::Mode; } }
struct Holder { api::Def held; };
inline api::Def* made(const api::Def& d) { return new api::Def(d); }
template <api::Mode M> struct Tagged {};
void take(int (*make)(), api::Mode (*pick)());
""",
    "value.h": """#pragma once
#include "using.h"
inline int plain(Holder& h) { return h.held.d; }
""",
    # Its own parse stops on a fatal error.
    "broken.h": """#pragma once
#include "not_there.h"
namespace lib { struct Broken { }; }
""",
    # Has errors alone and no clean unit includes it.
    "fragment.h": """struct Fragment { Undeclared u; };
""",
}


class CompilerViewTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        root = cls.tmp.name
        for name, text in FILES.items():
            with open(os.path.join(root, name), "w") as fh:
                fh.write(text)
        cls.root = root
        files = clangview.library_files(root, ["*.h"])
        cls.view = clangview.compute(files, [root], procs=2, cache_dir=None, name="fixture")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.root, name)

    def defs_in(self, name):
        return {(line, n): d for (f, line, n), d in self.view.defs.items() if f == self.path(name)}

    def test_definitions_of_specialisations_and_not_of_instantiations(self):
        defs = self.defs_in("spec.h")
        cases = [  # (line, name, defined, macro-made)
            (4, "X", True, False),    # partial specialisation
            (5, "X", True, False),    # full specialisation
            (6, "X", False, False),   # explicit instantiation
            (7, "X", False, False),   # extern template
            (9, "X", False, True),    # instantiation made by a macro
            (11, "X", True, True),    # specialisation made by a macro
            (12, "inner", True, False),
            (13, "Y", True, False),
            (15, "X", False, False),  # extern written by a macro
            (17, "X", False, False),  # macros of another file: libclang gives no tokens
            (18, "X", False, False),  # all its leading words from a macro of another file
        ]
        for line, name, defined, macro in cases:
            with self.subTest(line=line):
                self.assertEqual((line, name) in defs, defined)
                if defined:
                    self.assertEqual(defs[(line, name)]["macro"], macro)

    def test_qualified_name_follows_semantic_parents(self):
        self.assertEqual(set(self.defs_in("spec.h")[(12, "inner")]["qualified"]),
                         {"lib::outer::inner"})
        self.assertEqual(set(self.defs_in("spec.h")[(4, "X")]["qualified"]), {"lib::X"})

    def test_edges(self):
        # spec.h refers to its primary templates only through specialisations
        # (and to outer through `outer::inner`);
        # Y is only declared (an edge all the same); user.h sees only a
        # declaration of Fwd and the definition of Def; through.h names Plain
        # through a using-declaration, deduce.h only has it deduced; using.h
        # names Def through a chain of them, value.h only uses a value of it.
        names = {(os.path.basename(a), os.path.basename(b)): set(t)
                 for (a, b), t in self.view.edges.items()}
        self.assertEqual(names, {("spec.h", "primary.h"): {"lib::X", "lib::Y", "lib::outer"},
                                 ("through.h", "plain.h"): {"lib::impl::Plain"},
                                 ("kinds.h", "plain.h"): {"lib::impl::Plain", "lib::Mode"},
                                 ("user.h", "fwd.h"): {"lib::Fwd"},
                                 ("user.h", "def.h"): {"lib::Def"},
                                 ("using.h", "def.h"): {"lib::Def", "lib::Mode"},
                                 ("value.h", "using.h"): {"Holder"}})
        self.assertEqual(self.view.declared_only, {(self.path("user.h"), self.path("fwd.h"))})

    def test_left_out_files(self):
        self.assertEqual(self.view.fatal, {self.path("broken.h")})
        self.assertEqual(self.view.unentered, {self.path("fragment.h")})
        self.assertEqual(self.defs_in("broken.h"), {})
        self.assertEqual(self.defs_in("fragment.h"), {})
        self.assertEqual(self.view.left_out_cell(), "1 / 1")


if __name__ == "__main__":
    unittest.main()
