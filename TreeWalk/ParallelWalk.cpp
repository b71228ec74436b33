#include "TreeWalk/ParallelWalk.h"

#include "FileSystem/Directory.h"
#include "FileSystem/Path.h"
#include "Platform/PathSeparator.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace TreeWalk {

namespace {
const char* const defaultPattern = "*.*";

std::vector<std::string> orDefault(std::vector<std::string> patterns)
{
    if (patterns.empty())
        patterns.emplace_back(defaultPattern);
    return patterns;
}
} // namespace

ParallelWalk::ParallelWalk(std::string root, std::vector<std::string> patterns, std::size_t walkers, Post post,
                           WalkListener& listener)
    : root(std::move(root)), patterns(orDefault(std::move(patterns))), maxWalkers(std::max<std::size_t>(1, walkers)),
      post(std::move(post)), listener(listener)
{
}

void ParallelWalk::start()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        toVisit.push_back(root);
        unfinished = 1;
        walking = 1;
    }
    post([this] { walk(); });
}

void ParallelWalk::walk()
{
    std::unique_lock<std::mutex> lock(mutex);
    std::vector<std::string> children;
    while (!toVisit.empty()) {
        const std::string directory = std::move(toVisit.back());
        toVisit.pop_back();
        const bool failed = failure != nullptr;
        lock.unlock();
        std::exception_ptr thrown;
        children.clear();
        if (!failed) {
            try {
                visit(directory, children);
            } catch (...) {
                thrown = std::current_exception();
                children.clear();
            }
        }
        lock.lock();
        if (thrown && !failure)
            failure = thrown;
        // Reversed, so that the first listed is taken next: with one walker
        // the finder's pre-order. A stack that cannot grow fails the walk.
        try {
            toVisit.insert(toVisit.end(), std::make_move_iterator(children.rbegin()),
                           std::make_move_iterator(children.rend()));
            unfinished += children.size();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (--unfinished == 0) {
            --walking;
            const std::size_t files = filesFound.load();
            const std::exception_ptr over = failure;
            lock.unlock();
            listener.done(files, over);
            return;
        }
        const std::size_t idle = maxWalkers - walking;
        const std::size_t wanted = std::min(idle, toVisit.size() > 0 ? toVisit.size() - 1 : 0);
        if (wanted > 0) {
            walking += wanted;
            lock.unlock();
            addWalkers(wanted);
            lock.lock();
        }
    }
    --walking;
}

// A walker that cannot be posted is only missed: those running take its share.
void ParallelWalk::addWalkers(std::size_t count)
{
    std::size_t posted = 0;
    try {
        for (; posted < count; ++posted)
            post([this] { walk(); });
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        walking -= count - posted;
    }
}

void ParallelWalk::visit(const std::string& path, std::vector<std::string>& children)
{
    const std::string directory = FileSystem::Path::getFullFileSpec(path);
    if (patterns.size() == 1) {
        for (const std::string& name : FileSystem::Directory::getFiles(directory, patterns.front())) {
            listener.file(inDirectory(directory, name));
            filesFound.fetch_add(1);
        }
    } else {
        // A file that several patterns match is reported once; names are
        // unique within one listing, so only a later pattern's names are
        // looked up, among the earlier ones' (kept sorted: no allocation
        // per name).
        std::vector<std::string> earlier;
        for (std::size_t p = 0; p < patterns.size(); ++p) {
            FileSystem::Listing names = FileSystem::Directory::getFiles(directory, patterns[p]);
            const std::size_t sortedEnd = earlier.size();
            for (std::string& name : names) {
                if (p > 0 && std::binary_search(earlier.begin(), earlier.begin() + sortedEnd, name))
                    continue;
                listener.file(inDirectory(directory, name));
                filesFound.fetch_add(1);
                earlier.push_back(std::move(name));
            }
            std::sort(earlier.begin(), earlier.end());
        }
    }
    // The one listing that no pattern filters: when it fails, the directory
    // could not be listed at all.
    std::string error;
    const FileSystem::Listing directories = FileSystem::Directory::getDirectories(directory, defaultPattern, error);
    if (!error.empty())
        listener.unlisted(directory, error);
    for (const std::string& name : directories)
        if (name != "." && name != "..")
            children.push_back(inDirectory(directory, name));
}

} // namespace TreeWalk
