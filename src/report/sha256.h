// SHA-256, for the hash of the page's inline script in its
// Content-Security-Policy.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace refyears::report {

std::array<uint8_t, 32> Sha256(std::string_view bytes);
std::string Base64(const uint8_t* data, size_t size);

}  // namespace refyears::report
