/*
 * Swaps each byte unfit for the quoted name for "_", so "é.csv", whose é takes two bytes, reads
 * "__.csv" beside the encoded copy.
 */
#include "http/download_name.h"

#include "core/strings.h"

std::string attachmentDisposition(std::string_view name) {
  std::string plain;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    plain += (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') ? '_' : c;
  }
  return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + str::urlEncode(name);
}
