// Writes the SARIF logs of the gate that scripts/validate-sarif checks
// against the schema: the fixture tree with its rules (by file and by
// folder), against a baseline that knows all but one violation, without
// rules (its cycles), and a real library (the compiler's C++ headers) with a
// small rules file. Usage: gate-sarif-samples FOLDER; exits 1 when a log
// cannot be written or a run does not end as it should.
#include "Analyze/AnalyzeProgram.h"
#include "Analyze/GateFixture.h"
#include "TestSupport/TestFolder.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One run's SARIF log written to FOLDER/NAME; false (said) when its status
// is not `status`.
bool sample(const std::string& folder, const std::string& name, std::vector<std::string> arguments, int status)
{
    arguments.insert(arguments.begin(), {"--deps", "--format", "sarif"});
    std::ostringstream out, err;
    const int got = Analyze::runAnalyze(arguments, out, err, false);
    std::ofstream(folder + "/" + name, std::ios::binary) << out.str();
    if (got != status) {
        std::cerr << name << ": status " << got << ", expected " << status << "\n" << err.str();
        return false;
    }
    std::cout << "wrote " << name << "\n";
    return true;
}

// The newest of the compiler's C++ header folders, or empty.
std::string libraryHeaders()
{
    std::string newest;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/include/c++", error))
        if (entry.is_directory() && entry.path().u8string() > newest)
            newest = entry.path().u8string();
    return newest;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: gate-sarif-samples FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    TestFolder tree, config;
    for (const auto& [file, text] : Analyze::gateTree())
        tree.write(file, text);
    config.write("rules.txt", Analyze::gateRules());
    const std::string rules = config / "rules.txt", base = config / "base.jsonl";
    bool ok = sample(folder, "fixture-rules.sarif", {"--rules", rules, tree.path(), "*.h", "*.cpp"}, 3) &&
              sample(folder, "fixture-by-folder.sarif", {"--by", "folder", "--rules", rules, tree.path(), "*.h", "*.cpp"}, 3) &&
              sample(folder, "fixture-no-rules.sarif", {tree.path(), "*.h", "*.cpp"}, 0) &&
              sample(folder, "fixture-baseline-written.sarif", {"--rules", rules, "--write-baseline", base, tree.path(), "*.h", "*.cpp"}, 3);
    tree.write("core/skin.h", "#pragma once\n#include \"../ui/theme.h\"\nTheme skin;\n");
    ok = ok && sample(folder, "fixture-baseline.sarif", {"--rules", rules, "--baseline", base, tree.path(), "*.h", "*.cpp"}, 3);

    const std::string library = libraryHeaders();
    if (library.empty()) {
        std::cout << "no /usr/include/c++/N here: the real library's log is not checked\n";
    } else {
        config.write("library.txt", "layers: debug > bits\nforbid: bits/** -> ext/**\n"
                                    "allow: bits/** -> ext/type_traits.h\nno-cycles: bits/**\n");
        ok = ok && sample(folder, "library.sarif", {"--rules", config / "library.txt", library, "*"}, 3);
    }
    return ok ? 0 : 1;
}
