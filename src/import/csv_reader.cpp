#include "import/csv_reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "i18n/dictionary.h"

namespace {

bool isLeadingSpace(char c, char separator) {
  return c != separator && (c == ' ' || c == '\t' || c == '\v' || c == '\f');
}

// One pass over the text. pos_ always sits at the start of a field or of a line.
class CsvParser {
 public:
  CsvParser(std::string_view text, const CsvOptions& options) : text_(text), opt_(options) {}

  Result<std::vector<CsvRecord>> parse() {
    std::vector<CsvRecord> records;
    while (pos_ < text_.size()) {
      if (std::size_t eol = lineEndLength(pos_)) {  // an empty line
        pos_ += eol;
        ++line_;
        continue;
      }
      const std::size_t recordLine = line_;
      CsvRecord record = readRecord();
      if (opt_.sameWidth && !records.empty() && record.size() != records.front().size()) {
        return fail(ErrorKind::InvalidInput,
                    i18n::T(opt_.lang, "imp_csv_width",
                            {{"line", std::to_string(recordLine)}, {"fields", std::to_string(record.size())},
                             {"expected", std::to_string(records.front().size())}}));
      }
      records.push_back(std::move(record));
    }
    return records;
  }

 private:
  // Length of the line end at p ("\n", "\r\n", or a "\r" closing the text), else 0.
  std::size_t lineEndLength(std::size_t p) const {
    if (p >= text_.size()) return 0;
    if (text_[p] == '\n') return 1;
    if (text_[p] == '\r') {
      if (p + 1 == text_.size()) return 1;
      if (text_[p + 1] == '\n') return 2;
    }
    return 0;
  }

  CsvRecord readRecord() {
    CsvRecord record;
    while (true) {
      if (opt_.trimLeadingSpace) {
        while (pos_ < text_.size() && isLeadingSpace(text_[pos_], opt_.separator)) ++pos_;
      }
      std::string field;
      const bool more = (pos_ < text_.size() && text_[pos_] == '"') ? readQuoted(field) : readBare(field);
      record.push_back(std::move(field));
      if (!more) return record;
    }
  }

  // Reads up to the separator (returns true) or the end of the line (false).
  bool readBare(std::string& field) {
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == opt_.separator) {
        field.assign(text_.substr(start, pos_ - start));
        ++pos_;
        return true;
      }
      if (std::size_t eol = lineEndLength(pos_)) {
        field.assign(text_.substr(start, pos_ - start));
        pos_ += eol;
        ++line_;
        return false;
      }
      ++pos_;
    }
    field.assign(text_.substr(start));
    return false;
  }

  // pos_ is on the opening quote. A closing quote is one followed by the
  // separator, a line end or the end of the text; any other quote that is not
  // doubled stays in the field. A quoted field left open runs to the end.
  bool readQuoted(std::string& field) {
    ++pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        if (pos_ + 1 == text_.size()) {
          ++pos_;
          return false;
        }
        const char next = text_[pos_ + 1];
        if (next == '"') {
          field += '"';
          pos_ += 2;
        } else if (next == opt_.separator) {
          pos_ += 2;
          return true;
        } else if (std::size_t eol = lineEndLength(pos_ + 1)) {
          pos_ += 1 + eol;
          ++line_;
          return false;
        } else {
          field += '"';
          ++pos_;
        }
        continue;
      }
      if (c == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
        field += '\n';
        pos_ += 2;
        ++line_;
        continue;
      }
      if (c == '\n') ++line_;
      field += c;
      ++pos_;
    }
    return false;
  }

  std::string_view text_;
  CsvOptions opt_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

}  // namespace

Result<std::vector<CsvRecord>> parseCsv(std::string_view text, const CsvOptions& options) {
  return CsvParser(text, options).parse();
}

char chooseCsvSeparator(std::string_view text) {
  const std::string_view first = text.substr(0, text.find('\n'));
  std::size_t semicolons = 0, commas = 0, tabs = 0;
  for (char c : first) {
    if (c == ';') ++semicolons;
    else if (c == ',') ++commas;
    else if (c == '\t') ++tabs;
  }
  if (commas < semicolons) return ';';
  if (commas < tabs) return '\t';
  return ',';
}

Result<TableData> readCSVFile(const std::string& path, const std::string& lang) {
  const std::string unreadable = i18n::T(lang, "imp_csv_read_failed") + ": " + path + ": ";
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(ErrorKind::Storage, unreadable + std::strerror(errno));
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return fail(ErrorKind::Storage, unreadable + std::strerror(errno));
  const std::string text = std::move(buffer).str();

  auto records = parseCsv(text, {chooseCsvSeparator(text), true, lang});
  if (!records) return wrap(i18n::T(lang, "imp_csv_parse_failed"), records.error());
  if (records->empty()) return fail(ErrorKind::InvalidInput, i18n::T(lang, "imp_csv_empty"));
  TableData table;
  table.header = std::move(records->front());
  table.rows.assign(std::make_move_iterator(records->begin() + 1), std::make_move_iterator(records->end()));
  return table;
}
