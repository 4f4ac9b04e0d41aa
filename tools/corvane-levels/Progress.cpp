/*
 * Keeps the last state passed to At, so that the bar can be wiped and drawn again around each line
 * Print sends out. _drawn records whether a bar is on the screen, and the destructor wipes a
 * leftover one through Finish.
 */
#include "tools/corvane-levels/Progress.h"

#include <unistd.h>

#include <cstdio>

Progress::Progress(std::string what, int total) : _what(std::move(what)), _total(total) {
    _terminal = ::isatty(STDERR_FILENO) == 1;
}

Progress::~Progress() { Finish(); }

void Progress::At(int done, const std::string& item) {
    _done = done;
    _item = item;
    if (_terminal) {
        Draw();
    } else {
        std::fprintf(stderr, "%s: %d of %d done, at %s\n", _what.c_str(), done, _total, item.c_str());
        std::fflush(stderr);
    }
}

void Progress::Print(const std::string& line) {
    if (_terminal && _drawn) std::fputs("\r\033[K", stderr);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (_terminal && _drawn) Draw();
}

void Progress::Finish() {
    if (_terminal && _drawn) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
    _drawn = false;
}

void Progress::Draw() {
    constexpr int kWidth = 30;
    // The division rounds down: 57 of 200 gives 57 * 30 / 200 = 8 marks. A total of 0 shows a full
    // bar instead of dividing by zero.
    const int filled = _total > 0 ? _done * kWidth / _total : kWidth;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '.');
    std::fprintf(stderr, "\r\033[K%s [%s] %d/%d %s", _what.c_str(), bar.c_str(), _done, _total, _item.c_str());
    std::fflush(stderr);
    _drawn = true;
}
