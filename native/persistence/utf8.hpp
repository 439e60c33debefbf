// UTF-8 helpers shared by the pickle decoder, its failure texts and the debug renderer.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::persistence {

// Decodes the code point starting at text[pos] and advances pos past it. Rejects overlong forms,
// surrogates and values above U+10FFFF; pos is left unchanged on failure.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos);

bool is_valid_utf8(std::string_view text);

// Caller guarantees cp <= U+10FFFF.
void append_utf8(std::string& out, char32_t cp);

// Failure texts quote bytes taken from the input; they must stay valid UTF-8, so every byte that
// starts no valid sequence becomes U+FFFD.
std::string sanitize_utf8(std::string_view bytes);

}  // namespace tarnwick::persistence
