#pragma once
// Amounts as a person types them into a form, in the page language, and back.
// static/js/amount.js applies the same rule in the browser; both are checked
// against the cases of tests/data/amount_cases.json, so page and server agree.
//
// The rule ("en" is English; any other code reads like "pt"):
//  1. White space (spaces, tabs, line breaks, no-break spaces) around the text is
//     ignored; nothing left is `Empty`. After that the text is at most 40 characters.
//  2. An optional "-" or "+", then only digits, ".", "," and spaces, with at least
//     one digit. Anything else (letters, currency signs, "1e5", "Inf", "NaN") is `Invalid`.
//  3. The decimal separator:
//     - "." and "," both present: the one written last, which must occur once;
//       the other groups thousands ("1.234,56" and "1,234.56" are 1234.56 in every language);
//     - one of them present more than once: it groups thousands, no decimals
//       ("1.234.567", "1,234,567");
//     - one of them present once: the language's own decimal separator ("," for
//       pt/es, "." for en) is always decimal ("1234,56", "0,5", "1,234" is 1.234 in pt;
//       "1.234" is 1.234 in en); the other one groups thousands when exactly three
//       digits follow it ("1.234" is 1234 in pt/es; "1,234" is 1234 in en) and is
//       decimal otherwise ("1234.56" in pt/es; "1234,56" and "12,5" in en).
//     Spaces always group thousands, and a text uses one grouping mark at most.
//  4. Decimals: one or more digits after the separator ("12," is `Invalid`); the
//     whole part may be left out (",5" is 0.5). Money is kept in whole cents:
//     more than two decimals, zeros at the end aside, is `TooPrecise` ("0,125";
//     "1,500" is 1.5 in pt).
//  5. Grouped whole part: a first group of 1 to 3 digits not starting with 0, then
//     groups of exactly 3 ("12.34" as grouping, "1234.567" in pt, "0.500" in pt, "1,23,456"
//     are `Invalid`). An ungrouped whole part is any run of digits.
//  6. Spanish only: a single "," followed by exactly three digits, where it could
//     also be a well-formed thousands mark ("1,234", "12,500"), is `Ambiguous`:
//     Spain reads it as decimals, Mexico and Central America as thousands.
//     This comes before rule 4's limit: "1,234" is `Ambiguous`, not `TooPrecise`.
//  7. The value is the decimal number written, rounded once to the nearest double;
//     a magnitude of 10^12 or more is `TooLarge`; "-0" is 0.
#include <expected>
#include <string>
#include <string_view>

namespace i18n {

enum class AmountError { Empty, Invalid, Ambiguous, TooLarge, TooPrecise };

std::expected<double, AmountError> ParseAmount(std::string_view lang, std::string_view text);

// The text an amount field shows for a stored value: the value rounded to the
// cent (core/cents.h), in the language's decimal separator without thousands
// marks, so that ParseAmount reads it back as that rounded value ("1234,50";
// 0.125 is "0,12"; en "1234.50"). A value finer than a cent is kept by a save
// while its field still shows this text (cents::kept).
// A value that is not a finite number gives "".
std::string FormatAmountForEditing(std::string_view lang, double amount);

// "empty", "invalid", "ambiguous", "too_large", "too_precise": the error's name in the shared
// cases and in the browser; the message is the dictionary key "amount_error_" + name.
std::string_view AmountErrorName(AmountError error);
std::string AmountErrorKey(AmountError error);

}  // namespace i18n
