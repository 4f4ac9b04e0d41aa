// The game's session with its backend: the install signs in once (POST /v1/auth/anonymous) and
// every analytics, crash, attribution and store request carries the session token it was given
// (Authorization: Bearer). Requests that need a token while there is none wait for the sign-in;
// one refused (401: expired, or ended by the backend) renews the token and is sent once more.
// A sign-in refused because the install id is taken (409, the token was lost) makes a new install
// id, as a reinstall does, and signs in with that.
//
// The token is kept in <data dir>/session.json (mode 0600, like every file of the data folder)
// with the install it belongs to and when it expires. The install id comes from the source set
// with SetInstall (the analytics queue's); without one the session keeps an id of its own there.
// Main thread only: Services::Send hands requests over and results come back in the frame's drain.
#pragma once

#include "platform/HttpTransport.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Platform {

class ServiceSession {
public:
    static ServiceSession& Shared();
    // Requests to these paths carry the token.
    static bool Needs(const std::string& path);
    static constexpr const char* SignInPath = "/v1/auth/anonymous";
    static constexpr const char* FileName = "session.json";

    // `current`: the install id to sign in with; `renew`: makes a new one and returns it (the
    // backend refused the current one). Empty functions: the session's own id.
    void SetInstall(std::function<std::string()> current, std::function<std::string()> renew);
    // Sends through the services' transport, signing in first where needed. Sign-in requests
    // themselves are the session's: their answer is the session's sign-in.
    void Send(HttpRequest request, HttpCallback done);

    // ---- for tests and tools
    std::string Token();
    int SignIns() const { return _signIns; }
    // Forgets what it holds in memory (not the file) and its install source.
    void Reset();

private:
    struct Waiting {
        HttpRequest Request;
        HttpCallback Done;
        bool IsSignIn = false;
    };
    void Load();
    void Save();
    std::string CurrentInstall();
    void SignIn(bool renewed);
    void SendWithToken(HttpRequest request, HttpCallback done, bool retried);
    void Finish(const HttpResult& signIn, bool signedIn);

    std::function<std::string()> _current, _renew;
    std::filesystem::path _loadedFrom;
    std::string _token, _tokenInstall, _ownInstall;
    std::int64_t _expiresAtMs = 0;
    bool _signingIn = false;
    std::vector<Waiting> _waiting;
    int _signIns = 0;
    int _generation = 0;
};

}  // namespace Platform
