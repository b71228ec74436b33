#include "Analyze/HtmlReport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace DependencyGraph;

// The page of a one-edge graph whose names hold the given texts.
std::string pageFor(const std::string& fromName, const std::string& type)
{
    DependencyAnswers answers;
    FileEdge edge;
    edge.from = "/r/" + fromName;
    edge.to = "/r/b.h";
    edge.types = {type};
    edge.evidence.uses = {{type, {4}}};
    edge.evidence.via = Dependencies::IncludeVia{1, {edge.from, edge.to}};
    answers.fileEdges = {edge};
    answers.nodes = {{fromName, {edge.from}, 2}, {"b.h", {edge.to}, 1}};
    answers.edges = {{0, 1, {type}, {0}, 1}};
    answers.levels = 2;
    std::ostringstream out;
    Analyze::writeDependenciesHtml(out, answers, answers, {"/r", 2, 0, 0});
    return out.str();
}

// The text of the data element: from its opening tag to the first "</script" after it.
std::string dataOf(const std::string& page)
{
    const std::string open = "<script type=\"application/json\" id=\"data\">";
    const std::size_t begin = page.find(open);
    EXPECT_NE(begin, std::string::npos);
    if (begin == std::string::npos)
        return {};
    const std::size_t end = page.find("</script", begin);
    return page.substr(begin + open.size(), end - begin - open.size());
}

TEST(HtmlReport, NamesStayInsideTheDataElementAsEscapedJson)
{
    struct Row {
        std::string name;
        std::string mustHold;   // in the data, as the page receives it
        std::string mustLack;
    };
    const Row rows[] = {
        {"x</script><script>alert(1)</script>.h", "x\\u003c/script>\\u003cscript>alert(1)\\u003c/script>.h", "<"},
        {"q\"uote'd.h", "q\\\"uote'd.h", "q\"uote"},
        {"bad\xff\xc3(.h", "bad\\udcff\\udcc3(.h", "\xff"},
        {"<!--c.h", "\\u003c!--c.h", "<!--"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const std::string& page : {pageFor(row.name, "T"), pageFor("a.h", row.name)}) {
            const std::string data = dataOf(page);
            EXPECT_NE(data.find(row.mustHold), std::string::npos) << data.substr(0, 400);
            EXPECT_EQ(data.find(row.mustLack), std::string::npos);
            // The data element ends where the template ends it, followed by the script element.
            const std::size_t after = page.find("</script>", page.find(data)) + 9;
            EXPECT_EQ(page.compare(after, 9, "\n<script>"), 0);
        }
    }
}

TEST(HtmlReport, PageIsWholeAndNeedsNothingBesideIt)
{
    const std::string page = pageFor("a.h", "T");
    for (const char* marker : {"@STYLE@", "@DATA@", "@SCRIPT@"})
        EXPECT_EQ(page.find(marker), std::string::npos) << marker;
    EXPECT_EQ(page.rfind("</html>"), page.size() - 8);
    for (const char* fetch : {"src=", "href=", "https:", "@import", "fetch(", "XMLHttpRequest"})
        EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
    // "http:" only as the SVG namespace, "url(" only for a reference within the page.
    for (std::size_t at = page.find("http:"); at != std::string::npos; at = page.find("http:", at + 1))
        EXPECT_EQ(page.compare(at, 26, "http://www.w3.org/2000/svg"), 0) << page.substr(at, 40);
    for (std::size_t at = page.find("url("); at != std::string::npos; at = page.find("url(", at + 1))
        EXPECT_EQ(page[at + 4], '#') << page.substr(at, 20);
    EXPECT_NE(page.find("\"files\":[\"a.h\",\"b.h\"]"), std::string::npos);
    // [from, to, weight, [types], [[type, lines...]], via line, [chain as file indices]]
    EXPECT_NE(page.find("\"fileEdges\":[[0,1,1,[0],[[0,4]],1,[0,1]]]"), std::string::npos);
}

} // namespace
