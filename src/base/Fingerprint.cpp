#include "base/Fingerprint.h"

#include <fcntl.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "base/GuardedFiles.h"
#include "base/Progress.h"

namespace oravi {

struct StreamingSHA256::State {
    EVP_MD_CTX* context = nullptr;
};

StreamingSHA256::StreamingSHA256() : state_(new State) {
    state_->context = EVP_MD_CTX_new();
    if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(state_->context);
        delete state_;
        throw std::runtime_error("SHA-256 is not available.");
    }
}

StreamingSHA256::~StreamingSHA256() {
    EVP_MD_CTX_free(state_->context);
    delete state_;
}

void StreamingSHA256::update(const void* bytes, std::size_t size) {
    if (size > 0 && EVP_DigestUpdate(state_->context, bytes, size) != 1)
        throw std::runtime_error("SHA-256 failed.");
}

std::string StreamingSHA256::hexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state_->context, digest, &length) != 1) throw std::runtime_error("SHA-256 failed.");
    static const char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 0xF]);
    }
    return text;
}

std::string fingerprint(const FileHandle& handle, const std::filesystem::path& url) {
    constexpr std::size_t block = 1 << 20;
    // Reused per thread: hashing many stems should not allocate a megabyte each time.
    thread_local std::vector<std::uint8_t> buffer(block);
    ::posix_fadvise(handle.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    StreamingSHA256 hash;
    std::int64_t offset = 0;
    while (true) {
        const auto got = readFully(handle.get(), buffer.data(), block, offset, url);
        if (got == 0) break;
        hash.update(buffer.data(), got);
        offset += static_cast<std::int64_t>(got);
        ProgressScope::advance(static_cast<std::int64_t>(got));
        if (got < block) break;
    }
    return hash.hexDigest();
}

std::string fingerprint(const std::filesystem::path& url) {
    const auto handle = openRegular(url);
    return fingerprint(handle, url);
}

}  // namespace oravi
