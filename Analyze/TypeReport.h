#pragma once
// The two forms of the type report, for the sorted type table.
//
// JSON Lines: one object per definition, in table order, keys in this order:
//     {"name": "Inner", "qualified": "ns::Outer::Inner", "kind": "class", "file": "/abs/x.h", "line": 12}
// with strings escaped as Escaping::appendJsonString() says.
//
// Text: a table for people, one definition a line, in table order: the
// qualified name, the kind and "file:line", in aligned columns under a
// heading; then one summary line. Names and paths are written as `names`
// says; the columns are measured on what is written.

#include "Escaping/TerminalText.h"
#include "Threads/ThreadPool.h"
#include "TypeTable/TypeTable.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Analyze {

struct TypeSummary {
    std::size_t filesAnalysed = 0;
    std::size_t unreadable = 0;
    double seconds = 0;
    std::size_t unlisted = 0; // folders that could not be listed
};

// With a pool, the lines are formatted in chunks on its workers and written
// in order, the same bytes as without (see OrderedChunks); not to be called
// from one of the pool's workers.
void writeTypesJson(std::ostream& out, const std::vector<TypeTable::TypeEntry>& types, ThreadPool* pool = nullptr);
void writeTypesText(std::ostream& out, const std::vector<TypeTable::TypeEntry>& types, const TypeSummary& summary,
                    Escaping::NameStyle names = Escaping::NameStyle::Raw, ThreadPool* pool = nullptr);

// "12 files analysed, 345 types found, 0.41 s", and how many files could not
// be read and folders not listed when there were any.
std::string typeSummaryLine(const TypeSummary& summary, std::size_t typesFound);

// The width of `text` on a terminal, counting each UTF-8 character as one.
std::size_t displayWidth(std::string_view text);

} // namespace Analyze
