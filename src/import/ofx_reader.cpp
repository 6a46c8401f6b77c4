#include "import/ofx_reader.h"

#include <libofx/libofx.h>

#include <ctime>
#include <mutex>

#include "core/strings.h"
#include "i18n/dictionary.h"
#include "import/text_encoding.h"

namespace {

// LibOFX keeps its parser's settings and state in globals: one file at a time.
std::mutex ofxMutex;

struct Collected {
  std::vector<StatementLine> lines;
  bool statement = false;
};

// LibOFX hands texts over in the file's own character set when it cannot
// convert them; anything that is not UTF-8 by then is read as Windows-1252.
std::string utf8(const char* text) {
  std::string s = str::trim(text);
  if (isValidUtf8(s)) return s;
  auto converted = convertToUtf8(s, "WINDOWS-1252");
  return converted ? *converted : std::string();
}

// Empty when the moment falls outside years 1000 to 9999: a date such as
// 00000033 reaches us normalised into year 0 or before, which is no calendar
// date of this program's and is refused with the line like any unreadable date.
std::string localDate(std::time_t t) {
  std::tm tm{};
  if (!localtime_r(&t, &tm) || tm.tm_year + 1900 < 1000 || tm.tm_year + 1900 > 9999) return {};
  char out[16];
  std::strftime(out, sizeof out, "%Y-%m-%d", &tm);
  return out;
}

int onTransaction(const OfxTransactionData d, void* user) {
  auto& c = *static_cast<Collected*>(user);
  StatementLine line;
  line.Row = c.lines.size() + 1;
  if (d.date_posted_valid) line.Date = localDate(d.date_posted);
  if (line.Date.empty()) line.Problems.push_back({"DTPOSTED", ""});
  if (d.amount_valid) {
    line.Amount = d.amount;
    line.AmountRead = true;
  } else {
    line.Problems.push_back({"TRNAMT", ""});
  }
  const std::string name = d.name_valid ? utf8(d.name) : "";
  const std::string memo = d.memo_valid ? utf8(d.memo) : "";
  line.Description = name.empty() ? memo : (memo.empty() || memo == name ? name : name + " - " + memo);
  if (d.check_number_valid) line.Document = utf8(d.check_number);
  else if (d.reference_number_valid) line.Document = utf8(d.reference_number);
  if (d.fi_id_valid) line.Fitid = utf8(d.fi_id);
  c.lines.push_back(std::move(line));
  return 0;
}

int onStatement(const OfxStatementData, void* user) {
  static_cast<Collected*>(user)->statement = true;
  return 0;
}

}  // namespace

bool looksLikeOfx(const std::string& bytes) {
  const std::string head = str::lower(bytes.substr(0, 4096));
  return head.find("ofxheader") != std::string::npos || head.find("<ofx>") != std::string::npos;
}

Result<std::vector<StatementLine>> readOfxStatement(const std::string& path, const std::string& lang) {
  std::lock_guard lock(ofxMutex);
  ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = ofx_DEBUG3_msg = ofx_DEBUG4_msg =
      ofx_DEBUG5_msg = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg = ofx_ERROR_msg = 0;
  Collected collected;
  LibofxContextPtr context = libofx_get_new_context();
  ofx_set_transaction_cb(context, onTransaction, &collected);
  ofx_set_statement_cb(context, onStatement, &collected);
  libofx_proc_file(context, path.c_str(), OFX);
  libofx_free_context(context);
  if (collected.lines.empty() && !collected.statement)
    return fail(ErrorKind::InvalidInput, i18n::T(lang, "stmt_ofx_unreadable"));
  return std::move(collected.lines);
}
