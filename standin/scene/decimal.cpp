// Counts and ids as a person or a scene writes them.
#include "decimal.h"

bool plain_decimal(const std::string &digits, long most, long &value)
{
    if (digits.empty() || digits.size() > 18 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    long long number = std::stoll(digits);
    if (number < 1 || number > most)
        return false;
    value = static_cast<long>(number);
    return true;
}
