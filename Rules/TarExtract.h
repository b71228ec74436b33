#pragma once
// TarExtractor: a tar stream unpacked into an existing folder as it arrives,
// piece by piece, for the archive that the version control writes of one
// commit: ustar headers (name, and the prefix field), pax extended headers
// ("path" and "size" records) and pax global headers (skipped).
//
// Only regular files and folders are made. Links are skipped, never made,
// so that no later member can be written through one; any other member type
// (devices, FIFOs, other long-name schemes) refuses the stream. A member
// whose name is absolute, has an empty, "." or ".." component, or (where a
// backslash separates folders) a colon, refuses the stream before anything
// of it is written, so nothing lands outside the folder. A bad header
// checksum or a size beyond the octal field refuses it too.
//
// Not thread-safe; one extractor per stream. What it wrote before a refusal
// stays: the caller owns the folder and removes it.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace Rules {

class TarExtractor {
public:
    // `folder`: an existing folder (UTF-8), where the members go.
    explicit TarExtractor(std::string folder);

    // Takes the next `size` bytes of the stream; false once it is refused
    // (error() says why), and every later call is false too.
    bool feed(const char* data, std::size_t size);
    // True when the stream ended where a member may end (after its end
    // blocks, or between members); false, with the reason, otherwise.
    bool finish();

    const std::string& error() const { return why; }
    std::size_t filesWritten() const { return files; }

private:
    enum class State { Header, Content, Padding, End };
    enum class Sink { File, Pax, Discard };

    bool header();
    bool startMember(char type, const std::string& name, std::uint64_t size);
    bool content(const char* data, std::size_t size);
    bool endContent();
    bool refuse(std::string reason);

    std::string folder;
    std::string why;
    State state = State::Header;
    Sink sink = Sink::Discard;
    std::string block;         // the header being gathered
    std::uint64_t remaining = 0; // bytes of the member's content still to come
    std::uint64_t padding = 0;   // bytes to the next block boundary after it
    std::ofstream file;
    std::string pax;           // the content of a pax extended header
    std::string paxPath;       // its "path", for the next member only
    std::string paxSize;       // its "size", likewise
    std::size_t files = 0;
};

// True when `name` (a member's, "/" or the system's separators between
// folders) may be made below a folder: see TarExtractor.
bool safeMemberName(std::string_view name);

} // namespace Rules
