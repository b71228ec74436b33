#pragma once
// GateFixture: a small layered application (app/, ui/, core/, platform/,
// tests/) written into a folder, with a rules file that it breaks once for
// each kind of rule, for the gate's program tests and for the SARIF logs
// that are checked against the schema.
//
// Planted, against rules.txt (gateRules):
//   core/config.h -> ui/theme.h           forbid, line 3 (over the layers)
//   platform/gfx/draw.h -> core/log.h     layers, line 2
//   platform/sys/os.h -> platform/sys/clock.h   layers strict, line 5
//   tests/test_app.cpp -> app/main.h      forbid, line 7 (over the allow)
//   core/a.h <-> core/b.h                 no-cycles: core/**, line 8
// Kept: core/legacy.h -> ui/theme.h (the allow of line 4 is more specific),
// tests/test_ui.cpp -> ui/widget.h (line 6), and the cycle
// ui/menu.h <-> ui/panel.h, which no rule covers.

#include <string>
#include <utility>
#include <vector>

namespace Analyze {

inline const char* gateRules()
{
    return "# The layers, top to bottom, and what they may not know.\n"
           "layers: app > ui > core > platform\n"
           "forbid: core/** -> ui/**\n"
           "allow: core/legacy.h -> ui/**\n"
           "layers strict: platform/gfx/** > platform/sys/**\n"
           "allow: tests/** -> **\n"
           "forbid: tests/** -> app/**\n"
           "no-cycles: core/**\n";
}

// The tree's files, relative to its root, with their contents.
inline std::vector<std::pair<std::string, std::string>> gateTree()
{
    return {
        {"app/main.h", "#pragma once\nstruct App {};\n"},
        {"app/main.cpp", "#include \"main.h\"\n#include \"../ui/widget.h\"\n\nApp app;\nWidget widget;\n"},
        {"ui/widget.h", "#pragma once\n#include \"../core/engine.h\"\nstruct Widget { Engine* engine; };\n"},
        {"ui/theme.h", "#pragma once\nstruct Theme {};\n"},
        {"ui/panel.h", "#pragma once\n#include \"menu.h\"\nstruct Panel { Menu* menu; };\n"},
        {"ui/menu.h", "#pragma once\n#include \"panel.h\"\nstruct Panel;\nstruct Menu { Panel* panel; };\n"},
        {"core/engine.h", "#pragma once\n#include \"../platform/sys/os.h\"\nstruct Engine { Os os; };\n"},
        {"core/config.h", "#pragma once\n#include \"../ui/theme.h\"\n\nstruct Config {\n    Theme theme;\n};\n"},
        {"core/legacy.h", "#pragma once\n#include \"../ui/theme.h\"\nstruct Legacy { Theme theme; };\n"},
        {"core/log.h", "#pragma once\nstruct Log {};\n"},
        {"core/a.h", "#pragma once\n#include \"b.h\"\nstruct A { B* b; };\n"},
        {"core/b.h", "#pragma once\n#include \"a.h\"\nstruct A;\nstruct B { A* a; };\n"},
        {"platform/sys/clock.h", "#pragma once\nstruct Clock {};\n"},
        {"platform/sys/os.h", "#pragma once\n#include \"clock.h\"\nstruct Os { Clock clock; };\n"},
        {"platform/gfx/draw.h",
         "#pragma once\n#include \"../sys/clock.h\"\n#include \"../../core/log.h\"\nstruct Draw {\n    Clock clock;\n"
         "    Log log;\n};\n"},
        {"tests/test_ui.cpp", "#include \"../ui/widget.h\"\nWidget w;\n"},
        {"tests/test_app.cpp", "#include \"../app/main.h\"\n\nApp a;\n"},
    };
}

} // namespace Analyze
