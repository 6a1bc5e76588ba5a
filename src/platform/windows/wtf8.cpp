/*
 * Converts between UTF-16 text and WTF-8 bytes one code point at a time, so that an unpaired
 * surrogate survives both ways. The two surrogate tests decide when two UTF-16 units form one code
 * point, and when a decoded pair must be refused.
 */
#include "platform/windows/wtf8.h"

namespace sweepwise::platform {

namespace {

bool isHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

void appendWtf8(std::string& out, std::wstring_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Going through char16_t reads each wchar_t as an unsigned 16-bit unit.
        char32_t c = static_cast<char16_t>(text[i]);
        if (isHighSurrogate(c) && i + 1 < text.size() &&
            isLowSurrogate(static_cast<char16_t>(text[i + 1]))) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four
            // bytes; an unpaired surrogate falls through to the three-byte form.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(text[++i]) - 0xDC00);
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

std::optional<std::wstring> toUtf16(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    bool afterHigh = false;  // the last code point was an unpaired high surrogate
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int extra = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            c = lead & 0x07;
        } else {
            return std::nullopt;
        }
        // A sequence needs extra + 1 bytes from i: with 2 bytes left and extra 2, it is cut short.
        if (bytes.size() - i <= std::size_t(extra)) {
            return std::nullopt;
        }
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            c = (c << 6) | (next & 0x3F);
        }
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong spellings: E0 80 80 decodes to 0, below the 0x800 that a three-byte
        // form must reach.
        if (c < kSmallest[extra] || c > 0x10FFFF) {
            return std::nullopt;
        }
        // A low surrogate directly after a high one would be a pair in two three-byte spellings;
        // any other code point in between resets afterHigh.
        if (afterHigh && isLowSurrogate(c)) {
            return std::nullopt;
        }
        afterHigh = isHighSurrogate(c);
        i += std::size_t(extra) + 1;
        // Example: 0x1F600 minus 0x10000 is 0xF600, whose top ten bits 0x3D and low ten bits 0x200
        // give D83D DE00.
        if (c >= 0x10000) {
            out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

}  // namespace sweepwise::platform
