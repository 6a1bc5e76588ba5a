/*
 * Converts between raw path bytes and a one-line text that gives those bytes back. escapePath
 * keeps printable ASCII and whole valid UTF-8 sequences, and writes every other byte as a
 * backslash escape; it checks each sequence with utf8Length. unescapePath reverses this and
 * refuses any escape it does not recognise. jsonString quotes a text, such as an escaped path, for
 * JSON output.
 */
#include "cli/path_text.h"

#include <cstdint>

namespace sweepwise::cli {

namespace {

// Lowercase digits for both escape forms; unescapePath accepts either case.
constexpr char kHex[] = "0123456789abcdef";

// The length of the valid UTF-8 sequence at the start of text, 0 when it is not one: no
// overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8Length(std::string_view text) {
    // Reads bytes as unsigned, so the comparisons with 0x80 and above also hold where char is
    // signed.
    const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t first = byte(0);
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // the second byte's range
    // Lead bytes 0xC0 and 0xC1 are left out, because they could only start overlong two-byte
    // forms.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        // After 0xE0 the second byte must be at least 0xA0 to rule out overlong forms; after 0xED
        // it must be at most 0x9F to rule out surrogates.
        low = first == 0xE0 ? 0xA0 : 0x80;
        high = first == 0xED ? 0x9F : 0xBF;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        // After 0xF0 the second byte must be at least 0x90 to rule out overlong forms; after 0xF4
        // it must be at most 0x8F to stay at or below U+10FFFF.
        low = first == 0xF0 ? 0x90 : 0x80;
        high = first == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text counts as invalid. For example, 0xE2 0x82 with
    // nothing after it has size 2, which is less than the 3 that 0xE2 needs.
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void appendHexEscape(std::string& out, std::uint8_t byte) {
    // For example, byte 0xFF becomes the four characters backslash, x, f, f. append returns the
    // string, so the first digit can be chained onto it.
    out.append("\\x").push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string escapePath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size();) {
        const auto byte = static_cast<std::uint8_t>(path[i]);
        // Either a whole valid sequence is copied, or only this byte is escaped and scanning
        // restarts at the next byte. In an invalid run, each byte that cannot start a sequence,
        // continuation bytes included, gets its own escape.
        if (byte >= 0x80) {
            const std::size_t length = utf8Length(path.substr(i));
            if (length == 0) {
                appendHexEscape(out, byte);
                ++i;
            } else {
                out.append(path.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (byte) {
            case '\\':
                out.append("\\\\");
                break;
            case '\t':
                out.append("\\t");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            default:
                // For example, 0x1B becomes "\x1b" and DEL becomes "\x7f"; space through '~' stay
                // as they are.
                if (byte < 0x20 || byte == 0x7F) {
                    appendHexEscape(out, byte);
                } else {
                    out.push_back(char(byte));
                }
        }
        ++i;
    }
    return out;
}

std::optional<std::string> unescapePath(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            // Unescaped bytes are copied whatever they are, so a raw tab in the input comes back
            // as a tab.
            out.push_back(text[i]);
            continue;
        }
        // A lone backslash at the very end makes the whole text invalid.
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
            case '\\':
                out.push_back('\\');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 'x': {
                // Both digits must be present and hex, so a text ending in "\x4" is refused.
                const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
                const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
                if (high < 0 || low < 0) {
                    return std::nullopt;
                }
                // Any byte value can be produced this way, NUL included, and uppercase digits
                // decode too, e.g. "\xFF" gives 0xFF.
                out.push_back(char(high * 16 + low));
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::string jsonString(std::string_view text) {
    std::string out("\"");
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            out.append("\\u00").push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace sweepwise::cli
