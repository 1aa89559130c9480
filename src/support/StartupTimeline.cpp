/*
 * Appends each event's first occurrence with its time to the file the environment names, with a
 * mutex guarding the set of events seen.
 */
#include "StartupTimeline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>

namespace StartupTimeline {

void mark(const char* event)
{
    static const char* const path = std::getenv("VEMKO_TIMELINE");
    if (!path || !*path)
        return;
    static std::mutex mutex;
    static std::set<std::string> marked;
    timespec now{};
    // Read before locking, so waiting for another thread does not shift the time.
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::lock_guard lock(mutex);
    if (!marked.insert(event).second)
        return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%lld.%09ld %s\n", static_cast<long long>(now.tv_sec), now.tv_nsec, event);
        std::fclose(file);
    }
}

} // namespace StartupTimeline
