// Runs a job per item in worker processes, one per core the tool may use, and hands each result back
// to the calling process as it arrives. The level checks play the game headless, whose engine state
// (the world, the shared random source, the log) belongs to one thread, so the work is spread over
// processes (fork) rather than threads. Items are taken in order from a counter the workers share,
// so a slow level does not hold back the others. With one worker, or one item, everything runs in
// the calling process. POSIX only.
#pragma once

#include <functional>
#include <string>

// The cores this process may run on (its CPU affinity, so `taskset` is honoured); at least 1.
int UsableCores();

struct WorkerCallbacks {
    std::function<std::string(int item)> Work;                      // in a worker: the result as text
    std::function<void(int item)> Started;                          // in the caller: a worker took it
    std::function<void(int item, const std::string& result)> Done;  // in the caller
};

// False when a worker could not be started or died without answering (`error` says which item).
bool RunInWorkers(int items, int workers, const WorkerCallbacks& callbacks, std::string* error = nullptr);
