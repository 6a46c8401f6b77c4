#pragma once
// Bank statements in OFX 1.x (SGML), OFX 2.x (XML) and QFX, read with LibOFX.
#include <string>
#include <vector>

#include "core/result.h"
#include "import/statement_line.h"

// Whether the bytes look like an OFX or QFX file (an OFXHEADER or an <OFX> tag
// near the start), whatever the file's name says.
bool looksLikeOfx(const std::string& bytes);

// Every transaction of the file, in file order. Names and memos come out in
// UTF-8 whatever the file's character set. Fails when the file holds no
// statement at all.
Result<std::vector<StatementLine>> readOfxStatement(const std::string& path, const std::string& lang);
