#pragma once
// SHA-256 of a byte stream (FIPS 180-4), for naming which control files are installed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace transformacja {

class TSha256 {
public:
    TSha256();
    // Adds size bytes to the message.
    void Update(const void* data, std::size_t size);
    // The digest of everything added, as 64 lower-case hexadecimal digits; the object is
    // spent afterwards.
    std::string HexDigest();

private:
    void Compress(const unsigned char* block);

    std::array<std::uint32_t, 8> state_;
    std::array<unsigned char, 64> block_{};
    std::size_t blockFill_ = 0;
    std::uint64_t messageBytes_ = 0;
};

// The digest of bytes in one call.
std::string Sha256Hex(std::string_view bytes);

}  // namespace transformacja
