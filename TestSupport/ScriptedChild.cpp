// A program for the runner's own tests, doing what its arguments say, in
// order: "out N" and "err N" write N bytes ('o' or 'e') to standard output
// or standard error, "hang" sleeps far past any test's deadline, "exit N"
// ends with status N. Without "exit" it ends with status 0.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "hang") {
            std::this_thread::sleep_for(std::chrono::hours(1));
        } else if (i + 1 < argc && (word == "out" || word == "err" || word == "exit")) {
            const long n = std::strtol(argv[++i], nullptr, 10);
            if (word == "exit")
                return static_cast<int>(n);
            const std::string bytes(static_cast<std::size_t>(n), word[0]);
            std::FILE* stream = word == "out" ? stdout : stderr;
            std::fwrite(bytes.data(), 1, bytes.size(), stream);
            std::fflush(stream);
        } else {
            std::fprintf(stderr, "scripted-child: cannot do \"%s\"\n", argv[i]);
            return 125;
        }
    }
    return 0;
}
