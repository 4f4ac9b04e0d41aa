/*
 * Holds one process-wide pointer to the play screen, null until Set stores one.
 */
#include "board/IScreenPlay.h"

namespace {
IScreenPlay*& Current() {
    static IScreenPlay* screen = nullptr;
    return screen;
}
}  // namespace

IScreenPlay* ScreenPlayLocator::Get() { return Current(); }
void ScreenPlayLocator::Set(IScreenPlay* screen) { Current() = screen; }
