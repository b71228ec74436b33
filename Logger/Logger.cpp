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
        // One write and a flush for each text: a console, or a C runtime
        // that writes a character at a time to an unbuffered stream, then
        // gets the whole text at once, and nothing waits in a buffer.
        if (out != nullptr && !msg.empty()) {
            out->write(msg.data(), static_cast<std::streamsize>(msg.size()));
            out->flush();
        }
    }
}

void writeToStandardOutput(const std::string& text)
{
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
}

void title(const std::string& text, char underline)
{
    writeToStandardOutput(titleLayout(text, underline));
}

ExitSpacing::~ExitSpacing()
{
    writeToStandardOutput("\n\n");
}
