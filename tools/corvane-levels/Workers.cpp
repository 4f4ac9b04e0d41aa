/*
 * Forks workers that take item numbers from a counter in shared memory and write messages to one
 * pipe each, while the calling process polls the pipes and runs the callbacks. The counter has to
 * be mapped before the first fork. A pipe reports its end once its worker is gone, and the loop
 * ends when every pipe has done so. Success is then judged by which items were answered, not by
 * exit statuses.
 */
#include "tools/corvane-levels/Workers.h"

#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// write may take only part of the data, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated.
bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// One message of a worker: 'S' item (taken) or 'R' item length bytes (result).
struct Header {
    // Sent as raw bytes, padding included, which works because both ends are forks of one program.
    char Kind;
    std::int32_t Item;
    std::uint32_t Length;
};

// The caller's end of one worker's pipe; Buffer holds bytes that do not yet make a whole message.
struct Channel {
    pid_t Pid = -1;
    int Fd = -1;
    std::string Buffer;
    bool Open = true;
};

}  // namespace

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

bool RunInWorkers(int items, int workers, const WorkerCallbacks& callbacks, std::string* error) {
    if (items <= 0) return true;
    // 8 workers for 3 items become 3; a count of 0 or less becomes 1.
    workers = std::max(1, std::min(workers, items));
    if (workers == 1) {
        for (int i = 0; i < items; ++i) {
            if (callbacks.Started) callbacks.Started(i);
            const std::string result = callbacks.Work(i);
            if (callbacks.Done) callbacks.Done(i, result);
        }
        return true;
    }
    // MAP_SHARED keeps this page common to all forks. An ordinary variable would be copied, and
    // each worker would then do every item.
    void* shared = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        if (error) *error = std::string("cannot share the work among processes: ") + std::strerror(errno);
        return false;
    }
    auto* next = new (shared) std::atomic<int>(0);
    std::vector<Channel> channels;
    bool ok = true;
    for (int w = 0; w < workers; ++w) {
        int fds[2];
        if (::pipe(fds) != 0) {
            ok = false;
            break;
        }
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            ok = false;
            break;
        }
        if (pid == 0) {
            ::close(fds[0]);
            for (const Channel& c : channels) ::close(c.Fd);
            while (true) {
                // With 3 items and two workers the calls hand out 0, 1 and 2 once each; the
                // workers then get 3 and 4 and stop.
                const int item = next->fetch_add(1);
                if (item >= items) break;
                Header h{'S', item, 0};
                // Sent before the work begins, so that the caller can tell which item a dead
                // worker held. _exit leaves alone the stdio buffers copied from the caller.
                if (!WriteAll(fds[1], &h, sizeof h)) ::_exit(3);
                const std::string result = callbacks.Work(item);
                h = {'R', item, static_cast<std::uint32_t>(result.size())};
                if (!WriteAll(fds[1], &h, sizeof h) || !WriteAll(fds[1], result.data(), result.size())) ::_exit(3);
            }
            ::close(fds[1]);
            ::_exit(0);
        }
        ::close(fds[1]);
        // The write end is closed above, before the next fork. A copy left open in any process
        // would keep read from reporting the end.
        channels.push_back({pid, fds[0], {}, true});
    }
    std::vector<bool> answered(static_cast<std::size_t>(items), false);
    std::vector<int> taken(static_cast<std::size_t>(items), -1);
    while (true) {
        std::vector<pollfd> polls;
        std::vector<std::size_t> which;
        for (std::size_t c = 0; c < channels.size(); ++c)
            if (channels[c].Open) {
                polls.push_back({channels[c].Fd, POLLIN, 0});
                which.push_back(c);
            }
        if (polls.empty()) break;
        if (::poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (std::size_t k = 0; k < polls.size(); ++k) {
            if (!(polls[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Channel& ch = channels[which[k]];
            char buffer[65536];
            const ssize_t n = ::read(ch.Fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ch.Open = false;
                ::close(ch.Fd);
                continue;
            }
            ch.Buffer.append(buffer, static_cast<std::size_t>(n));
            // One read can bring several messages or part of one. A result of 100 bytes with only
            // 60 here stays in Buffer until the rest arrives.
            while (ch.Buffer.size() >= sizeof(Header)) {
                Header h;
                std::memcpy(&h, ch.Buffer.data(), sizeof h);
                if (h.Kind == 'S') {
                    ch.Buffer.erase(0, sizeof h);
                    taken[static_cast<std::size_t>(h.Item)] = static_cast<int>(which[k]);
                    if (callbacks.Started) callbacks.Started(h.Item);
                    continue;
                }
                if (ch.Buffer.size() < sizeof h + h.Length) break;
                const std::string result = ch.Buffer.substr(sizeof h, h.Length);
                ch.Buffer.erase(0, sizeof h + h.Length);
                answered[static_cast<std::size_t>(h.Item)] = true;
                if (callbacks.Done) callbacks.Done(h.Item, result);
            }
        }
    }
    for (const Channel& c : channels) {
        int status = 0;
        while (::waitpid(c.Pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::munmap(shared, sizeof(std::atomic<int>));
    // Skipped when starting or polling already failed, so that failure gets the message further
    // down. Items are counted from 1 in the text.
    for (int i = 0; i < items && ok; ++i)
        if (!answered[static_cast<std::size_t>(i)]) {
            ok = false;
            if (error)
                *error = taken[static_cast<std::size_t>(i)] >= 0
                             ? "a worker died while checking item " + std::to_string(i + 1)
                             : "no worker took item " + std::to_string(i + 1);
        }
    if (!ok && error && error->empty()) *error = std::string("cannot start the workers: ") + std::strerror(errno);
    return ok;
}
