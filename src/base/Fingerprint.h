// A file's fingerprint: the SHA-256 of all its bytes as 64 lower-case hexadecimal digits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/FileHandle.h"

struct evp_md_ctx_st;

namespace oravi {

// Opens with openRegular and hashes the whole file.
std::string fingerprint(const std::filesystem::path& url);

// Hashes the handle's whole content from offset 0 in 1 MiB reads; `url` names the file in errors.
std::string fingerprint(const FileHandle& handle, const std::filesystem::path& url);

// Sees each block read while hashing: its offset in the file, its bytes and their count. Lets a
// check that needs every byte anyway ride along with the one read of the file.
using BlockObserver = std::function<void(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size)>;

// The same, showing every block to `observe` after it is hashed.
std::string fingerprint(const FileHandle& handle, const std::filesystem::path& url,
                        const BlockObserver& observe);

// Frees the hashing library's state for the calling thread now. A thread the library cannot see
// end (a pooled thread that runs on after its job, or a detached one that may still be ending when
// the process exits) calls this when its job is done; hashing again later simply builds it anew.
void releaseThreadHashState() noexcept;

// SHA-256 fed piece by piece, for data that is hashed as it streams past.
class StreamingSHA256 {
public:
    StreamingSHA256();

    void update(const void* bytes, std::size_t size);
    // The digest as 64 lower-case hexadecimal digits; the hasher is spent afterwards.
    std::string hexDigest();

private:
    struct FreeContext {
        void operator()(evp_md_ctx_st* context) const noexcept;
    };
    std::unique_ptr<evp_md_ctx_st, FreeContext> context_;  // OpenSSL's EVP_MD_CTX
};

}  // namespace oravi
