/*
 * Feeds bytes into an OpenSSL digest context and renders the result as lower-case hex. Update may
 * be called with pieces of any size before FinishHex, and the static helpers run that same
 * sequence on a temporary object, OfFile in pieces of 64 KiB.
 */
#include "assets/Sha256.h"

#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace Morrow::Addressables {

Sha256::Sha256() : _ctx(EVP_MD_CTX_new()) {
    if (!_ctx || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(_ctx), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(_ctx)); }

void Sha256::Update(const void* data, std::size_t size) {
    if (size) EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(_ctx), data, size);
}

std::string Sha256::FinishHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(_ctx), digest, &length);
    // Initialising again leaves the object ready for a new message with the same context.
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(_ctx), EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first: the byte 0xab gives 'a' (10), then 'b' (11).
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

std::string Sha256::OfBytes(std::string_view bytes) {
    Sha256 h;
    h.Update(bytes.data(), bytes.size());
    return h.FinishHex();
}

std::optional<std::string> Sha256::OfFile(const std::filesystem::path& file, std::size_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    Sha256 h;
    std::vector<char> buffer(1 << 16);
    std::size_t left = limit;
    while (left > 0) {
        in.read(buffer.data(), static_cast<std::streamsize>(std::min(buffer.size(), left)));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        h.Update(buffer.data(), got);
        // Without a limit, left stays at npos and the loop runs until a read returns nothing.
        if (limit != std::string::npos) left -= got;
    }
    // With a limit of 100 and a file of 60 bytes, left is 40 here. A limit of 0 skips the loop and
    // gives the digest of empty input.
    if (limit != std::string::npos && left > 0) return std::nullopt;
    return h.FinishHex();
}

bool IsSha256Hex(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace Morrow::Addressables
