// The arithmetic evaluator: turns a text of numbers, operators and brackets
// into a double. It reports no errors; anything it cannot read gives 0.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Operators, loosest first: | & < > ! = (1), - + (2), / x (3), ^ (4).
// "*" multiplies like "x"; blanks are ignored. At most nine levels of
// brackets and waiting operators may be pending; more make the whole value 0.
// The value is returned and also stored through result when it is not null.
// The result may be infinite or NaN ("^", large numbers); callers format it.
double EvaluateExpression(std::string_view text, double* result);

// EvaluateExpression of a text in which each kSlotMark stands for a plain
// number (sign, digits, points) whose value is given, in order, in slots:
// the numbers are not printed and read again. False when a mark sits where
// its text would not have been read as one whole number token (joined to a
// neighbour, or read as an operator); the caller then builds the text.
// The text is given as SlotTemplate made it, once for many evaluations.
constexpr char kSlotMark = '\x01';
std::string SlotTemplate(std::string_view text);
bool EvaluateWithSlots(std::string_view text, const double* slots, size_t count, double& value);

// Reads a decimal number from the start of text: an optional sign, digits
// with an optional point, an optional exponent. Stops at the first character
// that does not fit; 0 when nothing fits. *used receives the characters read.
// Never reads "inf", "nan" or hexadecimal forms. C locale always.
double ReadDecimalPrefix(std::string_view text, size_t* used = nullptr);
