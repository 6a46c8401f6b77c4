#pragma once
// Text files from banks arrive in UTF-8 (with or without a byte-order mark) or
// in a Windows code page; everything past the reader is UTF-8.
#include <string>

#include "core/result.h"

bool isValidUtf8(const std::string& bytes);

struct DecodedText {
  std::string Text;      // UTF-8, without a byte-order mark
  std::string Encoding;  // what the bytes were read as ("UTF-8", "WINDOWS-1252", ...)
};

// UTF-8 as it is; anything else as the character set uchardet names, and
// Windows-1252 when it names none. Fails only when the bytes cannot be
// converted from the detected character set.
Result<DecodedText> decodeText(const std::string& bytes);

// Converts bytes of a named character set to UTF-8.
Result<std::string> convertToUtf8(const std::string& bytes, const std::string& charset);
