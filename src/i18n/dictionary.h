#pragma once
// Interface texts in Portuguese (the reference and fallback), English and Spanish.
// The dictionaries are compiled in; files "<folder>/<code>.php" next to the working
// directory may override single entries, so a text can be corrected without a rebuild.
#include <istream>
#include <map>
#include <string>
#include <string_view>

namespace i18n {

// Loads the three dictionaries once at start-up. Unreadable files are skipped silently.
void LoadDictionaries(const std::string& folder);

// Reads one dictionary file: one "key => value," entry per line, everything else skipped.
// A line longer than 65536 bytes ends the reading; what was read before it is kept.
std::map<std::string, std::string> parsePHPArray(std::istream& in);

// Text of key in lang (case-insensitive; anything but pt, en, es is pt), falling back to
// Portuguese for a key the language lacks and to the key itself when nothing is found.
// Every ":name" of params is replaced by its value.
std::string T(std::string_view lang, std::string_view key, const std::map<std::string, std::string>& params = {});

// Every text of lang as T would give it, for handing to a page template.
std::map<std::string, std::string> Dictionary(std::string_view lang);

// "en" or "es" for those codes in any letter case, "pt" for everything else.
std::string NormalizeLang(std::string_view lang);

}  // namespace i18n
