// SHA-256 of content bundles, through OpenSSL's libcrypto (EVP). Incremental, so a download is hashed
// as its bytes arrive on the worker thread and a resumed one only re-reads the part already on disk.
// Any thread; one Sha256 object belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Morrow::Addressables {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, std::size_t size);
    // The digest as 64 lower-case hex digits; the object starts over afterwards.
    std::string FinishHex();

    static std::string OfBytes(std::string_view bytes);
    // The digest of the first `limit` bytes of a file (all of it when limit is npos); nullopt when it
    // cannot be read or is shorter than `limit`.
    static std::optional<std::string> OfFile(const std::filesystem::path& file, std::size_t limit = std::string::npos);

private:
    void* _ctx;  // EVP_MD_CTX
};

// 64 lower-case hex digits.
bool IsSha256Hex(std::string_view text);

}  // namespace Morrow::Addressables
