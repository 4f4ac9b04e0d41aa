#include "platform/ServiceSession.h"

#include "engine/Async/MainThreadQueue.h"
#include "engine/JsonFile.h"
#include "engine/Log.h"
#include "engine/Storage.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <random>

namespace Platform {
namespace {

std::int64_t WallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// An install id of the session's own: it must differ between devices, so it comes from the
// system's entropy, not the game's seeded source.
std::string NewInstallId() {
    std::random_device rd;
    char out[40];
    std::snprintf(out, sizeof out, "s-%08x%08x%08x%08x", rd(), rd(), rd(), rd());
    return out;
}

bool SafeText(const std::string& s, std::size_t max) {
    if (s.empty() || s.size() > max) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
    return true;
}

void Raw(HttpRequest request, HttpCallback done) {
    if (IHttpTransport* t = Services::Transport()) {
        t->Send(std::move(request), std::move(done));
        return;
    }
    Engine::MainThreadQueue::Shared().Post([done = std::move(done)] {
        HttpResult offline;
        offline.Error = "offline";
        offline.Unreachable = true;
        if (done) done(offline);
    });
}

}  // namespace

ServiceSession& ServiceSession::Shared() {
    static ServiceSession session;
    return session;
}

bool ServiceSession::Needs(const std::string& path) {
    for (const char* prefix : {"/v1/analytics/", "/v1/crash", "/v1/attribution/", "/v1/store/"})
        if (path.rfind(prefix, 0) == 0) return true;
    return false;
}

void ServiceSession::SetInstall(std::function<std::string()> current, std::function<std::string()> renew) {
    _current = std::move(current);
    _renew = std::move(renew);
}

void ServiceSession::Reset() {
    _current = nullptr;
    _renew = nullptr;
    _loadedFrom.clear();
    _token.clear();
    _tokenInstall.clear();
    _ownInstall.clear();
    _expiresAtMs = 0;
    _signingIn = false;
    _waiting.clear();
    _signIns = 0;
    ++_generation;
}

void ServiceSession::Load() {
    const std::filesystem::path file = Engine::Storage::DataDirectory() / FileName;
    if (file == _loadedFrom) return;
    // Another data folder (a test, --data-dir): another session; answers to the old one's
    // requests are dropped.
    _loadedFrom = file;
    ++_generation;
    _signingIn = false;
    _waiting.clear();
    _token.clear();
    _tokenInstall.clear();
    _ownInstall.clear();
    _expiresAtMs = 0;
    const Engine::Storage::ReadResult read = Engine::Storage::ReadFile(file, 16 * 1024);
    if (!read.Ok()) {
        if (!read.NotFound) Engine::Log::Warning(read.Error + ": the game signs in again");
        return;
    }
    const nlohmann::json j = Engine::ParseUntrusted(read.Bytes);
    const auto text = [&j](const char* key) {
        return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
    };
    if (!j.is_object()) {
        Engine::Log::Warning(file.string() + ": not a JSON object; the game signs in again");
        return;
    }
    _token = SafeText(text("token"), 256) ? text("token") : std::string();
    _tokenInstall = SafeText(text("install_id"), 80) ? text("install_id") : std::string();
    _ownInstall = SafeText(text("own_install_id"), 80) ? text("own_install_id") : std::string();
    _expiresAtMs = j.contains("expires_at") && j["expires_at"].is_number_integer() ? j["expires_at"].get<std::int64_t>() : 0;
    if (_tokenInstall.empty()) _token.clear();
}

void ServiceSession::Save() {
    nlohmann::json j = {{"token", _token}, {"install_id", _tokenInstall}, {"expires_at", _expiresAtMs}};
    if (!_ownInstall.empty()) j["own_install_id"] = _ownInstall;
    if (const auto written = Engine::Storage::WriteFileAtomically(_loadedFrom, j.dump()); !written)
        Engine::Log::Warning("The session could not be kept (the game signs in again next time): " + written.Error);
}

std::string ServiceSession::CurrentInstall() {
    if (_current) {
        if (std::string id = _current(); !id.empty()) return id;
    }
    if (_ownInstall.empty()) {
        _ownInstall = NewInstallId();
        Save();
    }
    return _ownInstall;
}

std::string ServiceSession::Token() {
    Load();
    return _token;
}

void ServiceSession::Send(HttpRequest request, HttpCallback done) {
    Load();
    if (request.Path == SignInPath) {
        _waiting.push_back({std::move(request), std::move(done), true});
        SignIn(false);
        return;
    }
    const bool usable = !_token.empty() && _tokenInstall == CurrentInstall() && _expiresAtMs > WallMs();
    if (!usable || _signingIn) {
        _waiting.push_back({std::move(request), std::move(done), false});
        SignIn(false);
        return;
    }
    SendWithToken(std::move(request), std::move(done), false);
}

void ServiceSession::SendWithToken(HttpRequest request, HttpCallback done, bool retried) {
    HttpRequest copy = request;
    request.Headers["Authorization"] = "Bearer " + _token;
    const std::string sentWith = _token;
    Raw(std::move(request), [this, copy = std::move(copy), done = std::move(done), retried, sentWith,
                             generation = _generation](const HttpResult& r) mutable {
        if (r.Status != 401 || retried || generation != _generation) {
            if (done) done(r);
            return;
        }
        // Refused: the token expired or the backend ended the session. Renew it (the refused token
        // is what proves the install for that) and send again once.
        _waiting.push_back({std::move(copy), std::move(done), false});
        if (_token != sentWith && !_token.empty() && _expiresAtMs > WallMs() && !_signingIn) {
            // Renewed meanwhile by another request's refusal.
            auto w = std::move(_waiting.back());
            _waiting.pop_back();
            SendWithToken(std::move(w.Request), std::move(w.Done), true);
            return;
        }
        if (_token == sentWith) _expiresAtMs = 0;
        SignIn(false);
    });
}

void ServiceSession::SignIn(bool renewed) {
    if (_signingIn) return;
    _signingIn = true;
    ++_signIns;
    const std::string install = CurrentInstall();
    HttpRequest request;
    request.Method = "POST";
    request.Path = SignInPath;
    request.Body = nlohmann::json{{"install_id", install}}.dump();
    // The install's own token, expired or not, is what lets it sign in again (the refresh).
    if (!_token.empty() && _tokenInstall == install) request.Headers["Authorization"] = "Bearer " + _token;
    Raw(std::move(request), [this, install, renewed, generation = _generation](const HttpResult& r) {
        if (generation != _generation) return;
        _signingIn = false;
        if (r.Status == 409 && !renewed && install != CurrentInstall()) {
            // Refused for an id that is no longer this install's (a request of start-up signed in
            // before the analytics queue named the install): sign in as the install now named,
            // whose token this session may hold. Only the id that was refused is ever replaced.
            SignIn(false);
            return;
        }
        if (r.Status == 409 && !renewed) {
            // The install id is bound to an install whose token this one does not hold (the token
            // was lost): a new id, as a reinstall makes; nothing is taken over.
            Engine::Log::Warning("The backend refused install id " + install + " (signed in elsewhere); signing in with a new one");
            if (_renew) _renew();
            else _ownInstall = NewInstallId();
            _token.clear();
            _tokenInstall.clear();
            Save();
            SignIn(true);
            return;
        }
        bool ok = false;
        if (r.Status == 200) {
            const nlohmann::json& j = r.JsonBody();
            ok = j.is_object() && j.contains("token") && j["token"].is_string() &&
                            SafeText(j["token"].get<std::string>(), 256) && j.contains("expires_at") &&
                            j["expires_at"].is_number_integer();
            if (ok) {
                _token = j["token"].get<std::string>();
                _tokenInstall = install;
                _expiresAtMs = j["expires_at"].get<std::int64_t>();
                Save();
            }
        }
        Finish(r, ok);
    });
}

void ServiceSession::Finish(const HttpResult& signIn, bool signedIn) {
    std::vector<Waiting> waiting;
    waiting.swap(_waiting);
    for (Waiting& w : waiting) {
        if (w.IsSignIn) {
            if (w.Done) w.Done(signIn);
        } else if (signedIn) {
            SendWithToken(std::move(w.Request), std::move(w.Done), true);
        } else if (w.Done) {
            // No session now: the caller's own retry (the analytics queue's back-off) tries later.
            HttpResult failed = signIn;
            if (failed.Status == 200) failed = HttpResult{};
            if (failed.Error.empty()) failed.Error = "no session: the sign-in failed";
            w.Done(failed);
        }
    }
}

}  // namespace Platform
