// Windows: names that the system takes for devices when they are not given
// in the long-path form (NUL.h, CON.h, which would block reading the
// console), made as real files with that form, and a path far longer than
// MAX_PATH. They are files like any other and must be read as such.
#include "Analyze/HostileInput.h"

#include <string>

std::vector<HostileCase> platformHostileCases()
{
    std::vector<HostileCase> cases;
    cases.push_back({"files named NUL.h and CON.h",
                     [](const TestFolder& tree) {
                         tree.write("NUL.h", "struct Nul {};\n");
                         tree.write("CON.h", "struct Con {};\n");
                         return HostileSetup{tree.path(), "", {}};
                     },
                     0, "3 files analysed, 3 types found", ""});
    cases.push_back({"a file deeper than MAX_PATH",
                     [](const TestFolder& tree) {
                         std::string relative;
                         for (int level = 0; level < 8; ++level)
                             relative += std::string(200, 'd') + "/";
                         tree.write(relative + "deep.h", "struct Deep {};\n");
                         return HostileSetup{tree.path(), "", {}};
                     },
                     0, "2 files analysed, 2 types found", ""});
    return cases;
}
