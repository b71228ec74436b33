#pragma once
// Internal to the library: reads a text that a platform call writes into a
// caller's buffer, growing the buffer to the size the call reports until the
// text fits, so no length limit applies. `fill(size, buffer)` returns the
// length written, the size needed when `size` is too small, or 0 on failure.
// Empty on failure.

#include <string>
#include <vector>

namespace FileSystem {

template <typename Fill>
std::string readPlatformText(std::size_t initialSize, Fill fill)
{
    std::vector<char> buffer(initialSize);
    for (;;) {
        const auto length = static_cast<std::size_t>(fill(buffer.size(), buffer.data()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return std::string(buffer.data(), length);
        buffer.resize(length);
    }
}

} // namespace FileSystem
