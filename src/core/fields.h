#pragma once
// The fields of a request as named values, read from one or more of its parts
// (the form body, the URL query, a return address) in an order of precedence
// the caller chooses. Every handler and request parser reads through this.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using FieldPairs = std::vector<std::pair<std::string, std::string>>;

class Fields {
 public:
  Fields() = default;
  // Parts in order of precedence, each with its pairs in the order sent.
  explicit Fields(std::vector<FieldPairs> parts) : parts_(std::move(parts)) {}
  explicit Fields(FieldPairs pairs) { parts_.push_back(std::move(pairs)); }

  // Every value of name: the first part's values, then the next part's.
  std::vector<std::string> values(std::string_view name) const;
  // The first of values(name), or "".
  std::string first(std::string_view name) const;
  // The first value of the first part whose first value of name is not empty, or "".
  std::string firstNotEmpty(std::string_view name) const;
  // True when any part holds name at all (even empty).
  bool has(std::string_view name) const;
  // Every value of the first of names that is present: a field known under
  // several names, the preferred one first.
  std::vector<std::string> valuesOfFirstPresent(std::initializer_list<std::string_view> names) const;

  const std::vector<FieldPairs>& parts() const { return parts_; }

 private:
  std::vector<FieldPairs> parts_;
};
