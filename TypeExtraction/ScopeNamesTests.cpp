/*
 * Runs the real extractor on one-line sources and checks the name search on its result, so the
 * test also depends on which events extraction records.
 */
#include "TypeExtraction/ScopeNames.h"
#include "TypeExtraction/TypeExtractor.h"

#include <gtest/gtest.h>

namespace {

using TypeExtraction::extractTypes;
using TypeExtraction::namesScopeOrDefinition;

TEST(ScopeNames, ANameCountsAsAnyPartOfADefinitionOrScope)
{
    // The rows expecting false cover a name used only as a type, an empty list of names, and a
    // longer word that merely begins with the name.
    const struct {
        const char* source;
        std::vector<std::string> names;
        bool named;
    } rows[] = {
        {"class TREE_NAME : public Base { typedef int node; };\n", {"OTHER", "TREE_NAME"}, true},
        {"namespace NS_NAME { struct S {}; }\n", {"NS_NAME"}, true},
        {"struct outer::INNER_NAME {};\n", {"INNER_NAME"}, true},
        {"struct OUTER_NAME::inner {};\n", {"OUTER_NAME"}, true},
        {"struct S { TREE_NAME member; };\nTREE_NAME f();\n", {"TREE_NAME"}, false}, // uses, no names
        {"class TREE_NAME {};\n", {}, false},
        {"class TREE_NAMES {};\n", {"TREE_NAME"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(namesScopeOrDefinition(extractTypes(row.source), row.names), row.named);
    }
}

} // namespace
