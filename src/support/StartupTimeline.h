#pragma once

/// Moments of the start-up written for a benchmark that starts the binary: with the environment
/// variable VEMKO_TIMELINE naming a file, each mark appends "<seconds on CLOCK_MONOTONIC> <event>"
/// to it, a clock the starting process reads too. Without the variable a mark costs one check.
namespace StartupTimeline {
/// Appends the event (a word without blanks) once per process; later marks of it are ignored.
void mark(const char* event);
} // namespace StartupTimeline
