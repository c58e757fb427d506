// Base64 encoding and strict decoding (base64.h).
#include "base64.h"

#include <array>

namespace {

// Turns bytes into base64 text and back. The encoder indexes this alphabet directly, and the
// decoder uses a table inverted from it once, at the first call. Decoding accepts a single
// spelling for each byte string: whole groups of four, "=" only as the last one or two characters,
// and unused bits zero. After a false return the output may hold the bytes decoded so far.
const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each character's six bits, -1 for a character outside the alphabet.
std::array<signed char, 256> sextets()
{
    std::array<signed char, 256> table;
    table.fill(-1);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return table;
}

}   // namespace

std::string base64_encode(const unsigned char *bytes, std::size_t size)
{
    std::string text;
    text.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        unsigned group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            text += alphabet[group >> shift & 63];
    }
    if (std::size_t left = size - i) {
        // Missing bytes count as zero: the single byte 77 gives sextets 19 and 16, hence "TQ==".
        unsigned group = bytes[i] << 16 | (left == 2 ? bytes[i + 1] << 8 : 0);
        text += alphabet[group >> 18 & 63];
        text += alphabet[group >> 12 & 63];
        text += left == 2 ? alphabet[group >> 6 & 63] : '=';
        text += '=';
    }
    return text;
}

bool base64_decode(const std::string &text, std::string &bytes)
{
    static const std::array<signed char, 256> table = sextets();
    bytes.clear();
    if (text.size() % 4)
        return false;
    std::size_t padding = 0;
    // Stops at two; a further "=" is then met in the loop and refused as outside the alphabet.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    bytes.reserve(text.size() / 4 * 3);
    unsigned group = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        signed char six = table[static_cast<unsigned char>(text[i])];
        if (six < 0)
            return false;
        group = group << 6 | static_cast<unsigned>(six);
        if (i % 4 == 3) {
            bytes += static_cast<char>(group >> 16 & 255);
            bytes += static_cast<char>(group >> 8 & 255);
            bytes += static_cast<char>(group & 255);
            group = 0;
        }
    }
    if (padding == 2) {   // two characters: 12 bits, one byte and four bits that must be zero
        // "TQ==" leaves 1232, whose low four bits are zero, and yields 77; "TR==" leaves 1233 and
        // is refused.
        if (group & 15)
            return false;
        bytes += static_cast<char>(group >> 4 & 255);
    } else if (padding == 1) {   // three characters: 18 bits, two bytes and two zero bits
        if (group & 3)
            return false;
        bytes += static_cast<char>(group >> 10 & 255);
        bytes += static_cast<char>(group >> 2 & 255);
    }
    return true;
}
