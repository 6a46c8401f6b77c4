#pragma once
// Text placed into HTML built in C++ (pages that are not templates).
#include <string>
#include <string_view>

namespace html {

// & < > " ' escaped, so the text is safe as element text and as a quoted
// attribute value.
std::string escape(std::string_view text);

// JSON text made safe for a <script type="application/json"> block: the
// characters that could end the block or start markup, and the line
// separators older script parsers stop at, written as \u escapes (they only
// ever occur inside JSON strings, so the JSON stays valid).
std::string scriptSafe(std::string_view json);

}  // namespace html
