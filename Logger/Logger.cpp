#include "Logger/Logger.h"

#include <chrono>
#include <iostream>
#include <thread>

namespace {
const char* const stopText = "quit";

std::string titleLayout(const std::string& text, char underline)
{
    return "\n  " + text + "\n " + std::string(text.size() + 2, underline);
}
} // namespace

Logger::~Logger()
{
    stop();
}

void Logger::attach(std::ostream* stream)
{
    out = stream;
}

void Logger::start()
{
    if (running.load())
        return;
    running.store(true);
    auto tp = [this] { threadLoop(); };
    std::thread thr(tp);
    thr.detach();
}

void Logger::write(const std::string& text)
{
    if (running.load())
        queue.enqueue(text);
}

void Logger::stop(const std::string& text)
{
    if (!running.load())
        return;
    if (!text.empty())
        write(text);
    write(stopText);
    // The thread clears `running` only after writing every earlier text; a
    // short sleep between reads keeps this wait off the processor.
    while (running.load())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void Logger::title(const std::string& text, char underline)
{
    write(titleLayout(text, underline));
}

void Logger::threadLoop()
{
    for (;;) {
        std::string msg = queue.dequeue();
        if (msg == stopText) {
            // After this store the thread touches nothing of the Logger.
            running.store(false);
            return;
        }
        if (out != nullptr)
            *out << msg;
    }
}

void title(const std::string& text, char underline)
{
    std::cout << "\n  " << text;
    std::cout << "\n " << std::string(text.size() + 2, underline);
}

ExitSpacing::~ExitSpacing()
{
    std::cout << "\n\n";
}
