#pragma once
// ReportStream: gathers report text and writes it to the output stream in
// large pieces, so that a report of millions of lines costs few writes.
// flush() (and the destructor) writes what is left.

#include <ostream>
#include <string>

namespace Analyze {

class ReportStream {
public:
    explicit ReportStream(std::ostream& out) : out(out) { text.reserve(pieceSize + pieceSize / 4); }
    ReportStream(const ReportStream&) = delete;
    ReportStream& operator=(const ReportStream&) = delete;
    ~ReportStream() { flush(); }

    // The text to append to; call endLine() after each line.
    std::string& buffer() { return text; }
    void endLine()
    {
        text += '\n';
        if (text.size() >= pieceSize)
            flush();
    }
    void flush()
    {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        text.clear();
    }

private:
    static constexpr std::size_t pieceSize = 1 << 20;
    std::ostream& out;
    std::string text;
};

} // namespace Analyze
