// A headless world stepped by hand with a fixed frame time, for tests.
#pragma once

#include "engine/World.h"

#include <filesystem>
#include <string>

namespace TestSupport {

class HeadlessWorld {
public:
    explicit HeadlessWorld(float frameSeconds = 1.f / 60.f) : _dt(frameSeconds) {}
    Engine::World& World() { return _world; }
    float FrameSeconds() const { return _dt; }
    void Frame() { _world.Step(_dt); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Steps frames until `seconds` of unscaled time have passed.
    void Seconds(double seconds) {
        const double end = _world.Clock().UnscaledTime + seconds - 1e-9;
        while (_world.Clock().UnscaledTime < end) Frame();
    }

private:
    float _dt;
    Engine::World _world;
};

// A fresh empty directory under the test temp root (CORVANE_TEST_TMP or the system temp dir).
std::filesystem::path MakeTempDir(const std::string& prefix);
// A fresh empty directory (mode 0755) that any user can enter: every folder above it lets others
// pass. For tests that switch to an unprivileged user, whom a checkout inside a private folder (a
// root's `mktemp -d`, /root) would keep out of MakeTempDir's folders. Under the test temp root when
// others can enter it, else under the system's temporary folder.
std::filesystem::path MakeTempDirOthersCanEnter(const std::string& prefix);
// Whether a user other than the owner may pass through every folder down to `path`.
bool OthersCanEnter(const std::filesystem::path& path);
// The whole content of a file as bytes (empty when it cannot be read).
std::string ReadAll(const std::filesystem::path& path);
// `s` in single quotes for a POSIX shell command line.
std::string ShellQuote(const std::string& s);

}  // namespace TestSupport
