#include "Analyze/TypeReport.h"

#include "Escaping/JsonString.h"
#include "Analyze/ReportStream.h"
#include "Analyze/SummaryText.h"
#include "TypeExtraction/TypeDefinition.h"

#include <algorithm>

namespace Analyze {

namespace {

// Names longer than this widen only their own line, not the whole column.
constexpr std::size_t maxNameColumn = 60;

// Fills a column of `width` of which `used` is taken, then the gap of two blanks.
void pad(std::string& line, std::size_t width, std::size_t used)
{
    line.append((width > used ? width - used : 0) + 2, ' ');
}

} // namespace

std::size_t displayWidth(std::string_view text)
{
    // Continuation bytes take no column of their own.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void writeTypesJson(std::ostream& out, const std::vector<TypeTable::TypeEntry>& types)
{
    ReportStream report(out);
    std::string& line = report.buffer();
    for (const TypeTable::TypeEntry& entry : types) {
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
        line += '}';
        report.endLine();
    }
}

std::string typeSummaryLine(const TypeSummary& summary, std::size_t typesFound)
{
    std::string line = countOf(summary.filesAnalysed, "file", "files") + " analysed, " +
                       countOf(typesFound, "type", "types") + " found, " + secondsText(summary.seconds);
    return line + problemsText(summary.unreadable, summary.unlisted);
}

void writeTypesText(std::ostream& out, const std::vector<TypeTable::TypeEntry>& types, const TypeSummary& summary,
                    Escaping::NameStyle names)
{
    const auto writtenWidth = [names](const std::string& name) {
        return names == Escaping::NameStyle::Raw ? displayWidth(name) : displayWidth(Escaping::terminalSafe(name));
    };
    const std::string nameHeading = "TYPE", kindHeading = "KIND";
    std::size_t nameWidth = nameHeading.size();
    for (const TypeTable::TypeEntry& entry : types)
        nameWidth = std::max(nameWidth, std::min(maxNameColumn, writtenWidth(entry.definition.qualified)));
    const std::size_t kindWidth = 7; // "typedef", the longest kind

    ReportStream report(out);
    std::string& line = report.buffer();
    if (!types.empty()) {
        line += nameHeading;
        pad(line, nameWidth, nameHeading.size());
        line += kindHeading;
        pad(line, kindWidth, kindHeading.size());
        line += "LOCATION";
        report.endLine();
    }
    for (const TypeTable::TypeEntry& entry : types) {
        const TypeExtraction::TypeDefinition& d = entry.definition;
        const std::size_t nameStart = line.size();
        Escaping::appendName(line, d.qualified, names);
        pad(line, nameWidth, displayWidth(std::string_view(line).substr(nameStart)));
        const std::string kind = TypeExtraction::kindName(d.kind);
        line += kind;
        pad(line, kindWidth, kind.size());
        Escaping::appendName(line, entry.file, names);
        line += ':';
        line += std::to_string(d.line);
        report.endLine();
    }
    if (!types.empty())
        report.endLine();
    line += typeSummaryLine(summary, types.size());
    report.endLine();
}

} // namespace Analyze
