#pragma once
// The Content-Disposition of a download whose file name comes from stored data.
#include <string>
#include <string_view>

// attachment; filename="<name>"; filename*=UTF-8''<name percent-encoded>.
// In the quoted form, quotes, backslashes, control characters and bytes
// outside ASCII become "_", so the header always reads as one name; browsers
// that know the encoded form take the name from it unchanged.
std::string attachmentDisposition(std::string_view name);
