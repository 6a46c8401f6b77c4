#pragma once
// The texts a person sees when a password or a user account is refused, in
// their language. Registration, the password change and the users window
// share the password rule, so each of them refuses the same passwords.
#include <string>

#include "core/result.h"

namespace user_messages {

inline constexpr std::size_t kMinPasswordLength = 4;

// Why the new password is refused, or an empty text when it is acceptable:
// shorter than kMinPasswordLength bytes (the text of tooShortKey, whose :min is
// filled), longer than bcrypt reads, or holding a null character.
std::string passwordProblem(const std::string& lang, const std::string& senha, const char* tooShortKey);

// A refused save of the account with this login, as a sentence to show.
std::string saveError(const std::string& lang, const Error& error, const std::string& login);

// A refused password change, as a sentence to show.
std::string changePasswordError(const std::string& lang, const Error& error);

}  // namespace user_messages
