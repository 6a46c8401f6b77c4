#pragma once
// Parsing and writing the XML parts of a workbook package. Producers differ in
// whether they prefix the spreadsheet namespace ("x:row" or "row"), so element
// lookups go by local name.
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"

namespace xlsx {

using XmlDoc = std::unique_ptr<pugi::xml_document>;

// Keeps the declaration and whitespace-only text (a cell holding " " is data).
Result<XmlDoc> parseXml(std::string_view xml, std::string_view partName);
std::string writeXml(const pugi::xml_document& doc);

// "x:" for <x:worksheet>, "" for <worksheet>.
std::string prefixOf(pugi::xml_node node);
std::string_view localName(pugi::xml_node node);
// The first child element with that local name, or an empty node.
pugi::xml_node childNamed(pugi::xml_node parent, std::string_view local);
// The value of the attribute with that local name ("r:id" for "id").
pugi::xml_attribute attributeNamed(pugi::xml_node node, std::string_view local);

// Text as XML 1.0 allows it: invalid UTF-8 becomes U+FFFD and control
// characters other than tab, line feed and carriage return are dropped, so a
// stray byte in a user's text never makes the file unreadable.
std::string xmlSafeText(std::string_view text);

// Appends text as element content: "&", "<" and ">" escaped, nothing else
// changed (pass it through xmlSafeText first).
void appendEscaped(std::string& out, std::string_view text);

// Both in one: any text as element content, copied once when it is plain
// ASCII (as most cell texts are).
void appendSafeEscaped(std::string& out, std::string_view text);

}  // namespace xlsx
