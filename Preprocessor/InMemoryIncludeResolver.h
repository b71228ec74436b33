#pragma once
// InMemoryIncludeResolver: an IncludeResolver and file reader over a map of
// texts, for tests and for analyses of texts that are not on disk.
//
// A name resolves to itself when the map holds it (the includer and the
// quote/angle form do not matter), to Unknown when it was declared unknown,
// and to Absent otherwise. reader() gives a FileReader for a HeaderCache.
// Texts are added before use; resolve() and the reader are then safe to call
// from many threads. It counts the calls made to the reader.

#include "Preprocessor/HeaderCache.h"
#include "Preprocessor/IncludeResolver.h"

#include <atomic>
#include <map>
#include <set>
#include <string>

namespace Preprocessor {

class InMemoryIncludeResolver : public IncludeResolver {
public:
    void add(const std::string& name, std::string text) { files[name] = std::move(text); }
    void addUnknown(const std::string& name) { unknown.insert(name); }

    ResolvedInclude resolve(const std::string&, const std::string& name, bool) override
    {
        if (unknown.count(name))
            return {IncludeStatus::Unknown, std::string()};
        if (files.count(name))
            return {IncludeStatus::Found, name};
        return {IncludeStatus::Absent, std::string()};
    }

    FileReader reader()
    {
        return [this](const std::string& path) -> std::optional<std::string> {
            ++reads;
            auto it = files.find(path);
            if (it == files.end())
                return std::nullopt;
            return it->second;
        };
    }

    std::size_t readCount() const { return reads.load(); }

private:
    std::map<std::string, std::string> files;
    std::set<std::string> unknown;
    std::atomic<std::size_t> reads{0};
};

} // namespace Preprocessor
