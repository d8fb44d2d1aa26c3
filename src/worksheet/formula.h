// Free functions of the formula language. The formula operations of a sheet
// are members of WS (ws.h); the arithmetic is in evaluate.h.
#pragma once

#include <string>

// "A".."Z" give 1..26, "a".."n" give 27..40, anything else 0.
int ColumnLetterToNumber(char c);

// Adds delta to the number that ends text (its trailing run of digits, which
// may be empty) and prints it back with as many digits as the run had,
// padded with leading zeros: A009 + 1 is A010, A999 + 1 is A1000.
std::string& IncrementNumberText(std::string& text, int delta);
