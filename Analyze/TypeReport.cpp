/*
 * Formats the sorted type table either as one JSON object a line or as an aligned text table
 * closed by a summary line. Both forms append their lines to a string that writeOrderedChunks
 * hands to the callback, so a callback touches no shared output. The text form goes over the table
 * twice: the first pass settles the width of the name column, which the second only reads, so the
 * first must end before a row is formatted.
 */
#include "Analyze/TypeReport.h"

#include "Escaping/JsonString.h"
#include "Analyze/OrderedChunks.h"
#include "Analyze/SummaryText.h"
#include "TypeExtraction/TypeDefinition.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace Analyze {

namespace {

// Names longer than this widen only their own line, not the whole column.
constexpr std::size_t maxNameColumn = 60;

// Fills a column of `width` of which `used` is taken, then the gap of two blanks.
void pad(std::string& line, std::size_t width, std::size_t used)
{
    // The sizes are unsigned, so the comparison keeps an overlong entry from wrapping the
    // subtraction round to a huge count. Width 7 with 4 used gives 5 blanks; width 60 with 75 used
    // gives just the gap of 2.
    line.append((width > used ? width - used : 0) + 2, ' ');
}

} // namespace

// "é" is the bytes C3 A9: C3 is counted, A9 masks to 80 and is not, so the width is 1.
std::size_t displayWidth(std::string_view text)
{
    // Continuation bytes take no column of their own.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void writeTypesJson(std::ostream& out, const std::vector<TypeTable::TypeEntry>& types, ThreadPool* pool)
{
    writeOrderedChunks(out, types.size(), pool, [&types](std::string& line, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const TypeTable::TypeEntry& entry = types[i];
            const TypeExtraction::TypeDefinition& d = entry.definition;
            line += "{\"name\": ";
            Escaping::appendJsonString(line, d.name);
            line += ", \"qualified\": ";
            Escaping::appendJsonString(line, d.qualified);
            line += ", \"kind\": \"";
            line += TypeExtraction::kindName(d.kind);
            line += "\", \"file\": ";
            Escaping::appendJsonString(line, entry.file);
            line += ", \"line\": ";
            line += std::to_string(d.line);
            // Every object ends its own line, so chunks join without a separator.
            line += "}\n";
        }
    });
}

std::string typeSummaryLine(const TypeSummary& summary, std::size_t typesFound)
{
    std::string line = countOf(summary.filesAnalysed, "file", "files") + " analysed, " +
                       countOf(typesFound, "type", "types") + " found, " + secondsText(summary.seconds);
    return line + problemsText(summary.unreadable, summary.unlisted);
}

void writeTypesText(std::ostream& out, const std::vector<TypeTable::TypeEntry>& types, const TypeSummary& summary,
                    Escaping::NameStyle names, ThreadPool* pool)
{
    const auto writtenWidth = [names](const std::string& name) {
        return names == Escaping::NameStyle::Raw ? displayWidth(name) : displayWidth(Escaping::terminalSafe(name));
    };
    const std::string nameHeading = "TYPE", kindHeading = "KIND";
    std::size_t nameWidth = nameHeading.size();
    std::mutex widest;
    // Each chunk finds its own maximum and takes the lock once, to merge it. A maximum does not
    // depend on the order of merging, so the width is the same with or without a pool.
    forEachChunk(types.size(), pool, [&](std::size_t begin, std::size_t end) {
        std::size_t width = 0;
        for (std::size_t i = begin; i < end; ++i)
            width = std::max(width, std::min(maxNameColumn, writtenWidth(types[i].definition.qualified)));
        std::lock_guard<std::mutex> lock(widest);
        nameWidth = std::max(nameWidth, width);
    });
    const std::size_t kindWidth = 7; // "typedef", the longest kind

    std::string line;
    if (!types.empty()) {
        line += nameHeading;
        pad(line, nameWidth, nameHeading.size());
        line += kindHeading;
        pad(line, kindWidth, kindHeading.size());
        line += "LOCATION\n";
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    writeOrderedChunks(out, types.size(), pool, [&](std::string& line, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const TypeTable::TypeEntry& entry = types[i];
            const TypeExtraction::TypeDefinition& d = entry.definition;
            const std::size_t nameStart = line.size();
            Escaping::appendName(line, d.qualified, names);
            // The string may already hold earlier rows of the chunk, so only the part from
            // nameStart is measured.
            pad(line, nameWidth, displayWidth(std::string_view(line).substr(nameStart)));
            const char* const kind = TypeExtraction::kindName(d.kind);
            line += kind;
            pad(line, kindWidth, std::char_traits<char>::length(kind));
            Escaping::appendName(line, entry.file, names);
            line += ':';
            line += std::to_string(d.line);
            line += '\n';
        }
    });
    // This string still holds the heading, already written above; the callback's parameter of the
    // same name is a different string.
    line.clear();
    if (!types.empty())
        line += '\n';
    line += typeSummaryLine(summary, types.size());
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.flush();
}

} // namespace Analyze
