#pragma once
// Money is kept in whole cents: forms step by 0.01 and refuse finer amounts.
// Older files and imports may still hold finer values; these helpers say how
// such a value is shown for editing and when a save keeps it.
#include <string>

namespace cents {

// The amount with two decimals, rounded exactly as printf's "%.2f" rounds the
// stored double (an exact tie such as 0.125 goes to the even cent): "1234.50",
// "-0.01". A value that rounds to zero has no sign. Not a finite number: "".
std::string fixed(double amount);

// The amount rounded to the cent as fixed() writes it, read back as a double.
// Not a finite number: the value itself.
double rounded(double amount);

// What a save stores for an amount field of an entry that holds `stored`:
// while the field still holds the stored amount rounded to the cent (the text
// it was opened with), the stored amount itself, so that opening and saving
// an entry unchanged never changes it; any other typed amount replaces it.
double kept(double typed, double stored);

}  // namespace cents
