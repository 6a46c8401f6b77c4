/*
 * Keeps one key-to-text map per language and answers lookups from it. LoadDictionaries builds each
 * map from the embedded file, lays the file from the folder over it and moves the finished set
 * into store; T and Dictionary read store under a shared lock and pick texts through resolve.
 * store holds all three codes from the beginning and NormalizeLang yields only those, so the
 * readers use find without testing for a miss.
 */
#include "i18n/dictionary.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <sstream>

#include "assets/assets.h"
#include "core/strings.h"
#include "i18n/php_array.h"

namespace i18n {
namespace {

using Texts = std::map<std::string, std::string>;

constexpr std::array<std::string_view, 3> kCodes{"pt", "en", "es"};

// Written once at start-up, read by every request thread.
std::shared_mutex storeMu;
std::map<std::string, Texts, std::less<>> store{{"pt", {}}, {"en", {}}, {"es", {}}};

void mergeOverride(Texts& texts, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  // Replaces or adds only the keys the file has; the others keep their embedded text.
  for (auto& [key, value] : parsePHPArray(in)) texts[key] = std::move(value);
}

const std::string* lookup(const Texts& texts, std::string_view key) {
  auto it = texts.find(std::string(key));
  return it == texts.end() ? nullptr : &it->second;
}

std::string resolve(const Texts& chosen, const Texts& pt, std::string_view key) {
  const std::string* text = lookup(chosen, key);
  // Only a missing key falls back; an empty entry in chosen does not reach Portuguese.
  if (!text) text = lookup(pt, key);
  // An entry that exists but is empty shows the key, so a missing translation is visible.
  return text && !text->empty() ? *text : std::string(key);
}

}  // namespace

void LoadDictionaries(const std::string& folder) {
  std::map<std::string, Texts, std::less<>> loaded;
  for (std::string_view code : kCodes) {
    Texts texts;
    std::string name = std::string(code) + ".php";
    if (auto embedded = assets::find("lang/" + name)) {
      std::istringstream in{std::string(*embedded)};
      texts = parsePHPArray(in);
    }
    mergeOverride(texts, std::filesystem::path(folder) / name);
    loaded.emplace(code, std::move(texts));
  }
  // The files are parsed before the lock is taken, so readers wait only for the move.
  std::unique_lock lock(storeMu);
  store = std::move(loaded);
}

std::string NormalizeLang(std::string_view lang) {
  std::string code = str::lower(lang);
  return code == "en" || code == "es" ? code : "pt";
}

std::string T(std::string_view lang, std::string_view key, const std::map<std::string, std::string>& params) {
  std::string text;
  {
    std::shared_lock lock(storeMu);
    text = resolve(store.find(NormalizeLang(lang))->second, store.find("pt")->second, key);
  }
  // text is already a copy, so the replacing needs no lock.
  for (const auto& [name, value] : params) text = str::replaceAll(std::move(text), ":" + name, value);
  return text;
}

std::map<std::string, std::string> Dictionary(std::string_view lang) {
  std::shared_lock lock(storeMu);
  const Texts& pt = store.find("pt")->second;
  const Texts& chosen = store.find(NormalizeLang(lang))->second;
  Texts out;
  for (const auto& entry : pt) out.emplace(entry.first, resolve(chosen, pt, entry.first));
  // emplace keeps what the first pass put in, so this adds just the keys Portuguese lacks.
  for (const auto& entry : chosen) out.emplace(entry.first, resolve(chosen, pt, entry.first));
  return out;
}

}  // namespace i18n
