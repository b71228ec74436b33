#pragma once
// Test support (POSIX): sets TZ for the life of the object and puts the
// previous setting back afterwards.

#ifndef _WIN32

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class TestTimeZone {
public:
    explicit TestTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            previous = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    TestTimeZone(const TestTimeZone&) = delete;
    TestTimeZone& operator=(const TestTimeZone&) = delete;
    ~TestTimeZone()
    {
        if (previous)
            setenv("TZ", previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> previous;
};

#endif
