#pragma once
// Reading the forms that write several entries at once (transfer,
// installments): amounts in whole cents by the shared amount rule, codes,
// dates, and the refusal that names the field at fault.
#include <cstdint>
#include <expected>
#include <string>

#include "server/handlers/request_context.h"

namespace batch_form {

struct FieldError {
  std::string Field;
  std::string Message;  // in the page language
};

// An amount above zero in whole cents, typed as the page language writes it.
std::expected<std::int64_t, FieldError> positiveCents(const http::Request& req, const std::string& lang,
                                                      const std::string& name);

// A code written in full; 0 when absent or not a number.
std::int64_t code(const http::Request& req, const std::string& name);

// A real calendar date YYYY-MM-DD.
std::expected<std::string, FieldError> date(const http::Request& req, const std::string& lang, const std::string& name);

// "Nothing was changed: check the fields", with the field marked; 422.
void refuse(RequestContext& ctx, const std::string& lang, const FieldError& error, const std::string& location);

}  // namespace batch_form
