#pragma once
// The signed session value: "<base64 json>.<base64 hmac-sha256>". The key is
// the installation's session key, given once when the Server is built.
#include <optional>
#include <string>

#include "models/session_user.h"

namespace session {

class Signer {
 public:
  explicit Signer(std::string key) : key_(std::move(key)) {}

  // The cookie value for the user.
  std::string encode(const SessionUser& user) const;
  // The user of a cookie value, when its signature holds.
  std::optional<SessionUser> decode(const std::string& value) const;

 private:
  std::string sign(std::string_view payload) const;
  std::string key_;
};

}  // namespace session
