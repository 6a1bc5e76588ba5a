#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sweepwise::platform {

// Paths travel through the program as bytes: UTF-8, with WTF-8's three-byte form for a surrogate
// that has no partner, since Windows names may hold one. Both conversions are lossless, and each
// undoes the other.

// Appends the WTF-8 bytes of a UTF-16 text.
void appendWtf8(std::string& out, std::wstring_view text);
inline std::string toWtf8(std::wstring_view text) {
    std::string out;
    appendWtf8(out, text);
    return out;
}

// The UTF-16 text of WTF-8 bytes; nothing when they are not well-formed WTF-8: a stray or
// overlong byte, a code point beyond U+10FFFF, or a surrogate pair spelled as two three-byte
// sequences (it has a four-byte form, and one text must not have two spellings).
std::optional<std::wstring> toUtf16(std::string_view bytes);

}  // namespace sweepwise::platform
