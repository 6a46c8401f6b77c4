#pragma once
// Operations return a value or an Error; nothing throws across a repository or
// handler boundary.
#include <expected>
#include <string>
#include <utility>

struct Error {
  std::string message;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

// "prefix: inner", the way every wrapped error in this program reads.
inline std::unexpected<Error> wrap(const std::string& prefix, const Error& inner) {
  return std::unexpected(Error{prefix + ": " + inner.message});
}
