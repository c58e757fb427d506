// Input as messages quote it (shown.h).
#include "shown.h"

// Copies the text byte by byte, escaping control characters, until `most` characters are counted,
// then finishes the character it stopped in so that no UTF-8 sequence is cut in half.
std::string shown_input(const std::string &text, std::size_t most)
{
    std::string shown;
    std::size_t characters = 0, at = 0;
    for (; at < text.size() && characters < most; ++at) {
        unsigned char c = static_cast<unsigned char>(text[at]);
        bool c1 = c == 0xC2 && at + 1 < text.size() &&
                  static_cast<unsigned char>(text[at + 1]) < 0xA0 &&
                  static_cast<unsigned char>(text[at + 1]) >= 0x80;   // U+0080 to U+009F
        if (c < 0x20 || c == 0x7F || c1) {
            static const char digits[] = "0123456789ABCDEF";
            unsigned code = c1 ? static_cast<unsigned char>(text[++at]) : c;
            shown += c == '\t'   ? std::string("\\t")
                     : c == '\n' ? std::string("\\n")
                     : c == '\r' ? std::string("\\r")
                                 : std::string(c1 ? "\\u00" : "\\x") + digits[code >> 4] +
                                       digits[code & 15];
        } else {
            shown += text[at];
        }
        // a character is counted at its first byte
        if ((c & 0xC0) != 0x80)
            ++characters;
    }
    // the rest of a character begun
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        shown += text[at++];
    // Bytes are left only when the limit stopped the loop; the size given is that of the raw text,
    // before escaping.
    if (at < text.size())
        shown += "... (" + std::to_string(text.size()) + " bytes in all)";
    return shown;
}
