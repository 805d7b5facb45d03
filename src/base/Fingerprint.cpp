/*
 * Computes SHA-256 fingerprints through OpenSSL's EVP interface. The path overload opens the file
 * with openRegular and hashes by handle. The handle overload reads 1 MiB blocks with readFully
 * from offset 0 and feeds each block to StreamingSHA256. It then shows the block to the optional
 * observer and reports its size to ProgressScope.
 */
#include "base/Fingerprint.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "base/GuardedFiles.h"
#include "base/Progress.h"

namespace oravi {

// OPENSSL_thread_stop frees the state OpenSSL keeps for the calling thread.
void releaseThreadHashState() noexcept { OPENSSL_thread_stop(); }

void StreamingSHA256::FreeContext::operator()(evp_md_ctx_st* context) const noexcept {
    EVP_MD_CTX_free(context);
}

StreamingSHA256::StreamingSHA256() : context_(EVP_MD_CTX_new()) {
    // A failed allocation or initialisation throws at construction, so a constructed hasher always
    // holds an initialised context.
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available.");
}

void StreamingSHA256::update(const void* bytes, std::size_t size) {
    // A zero-length update does not call OpenSSL at all.
    if (size > 0 && EVP_DigestUpdate(context_.get(), bytes, size) != 1)
        throw std::runtime_error("SHA-256 failed.");
}

std::string StreamingSHA256::hexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1) throw std::runtime_error("SHA-256 failed.");
    static const char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(std::size_t{length} * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first, then low: the byte 0xA5 gives "a5".
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 0xF]);
    }
    return text;
}

std::string fingerprint(const FileHandle& handle, const std::filesystem::path& url) {
    return fingerprint(handle, url, {});
}

std::string fingerprint(const FileHandle& handle, const std::filesystem::path& url,
                        const BlockObserver& observe) {
    constexpr std::size_t block = 1 << 20;
    // Reused per thread: hashing many stems should not allocate a megabyte each time.
    thread_local std::vector<std::uint8_t> buffer(block);
    ::posix_fadvise(handle.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    StreamingSHA256 hash;
    std::int64_t offset = 0;
    while (true) {
        const auto got = readFully(handle.get(), buffer.data(), block, offset, url);
        // The loop ends on an empty read or a short block. A 1.5 MiB file stops after its second,
        // short read; an exactly 2 MiB file needs a third read that returns 0.
        if (got == 0) break;
        hash.update(buffer.data(), got);
        if (observe) observe(static_cast<std::uint64_t>(offset), buffer.data(), got);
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
