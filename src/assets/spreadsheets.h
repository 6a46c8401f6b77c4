#pragma once
#include <string>

#include "core/result.h"

// Writes each compiled-in template workbook into folder unless a file of that
// name is already there (a user's edited template is never overwritten).
Result<> EnsureSpreadsheets(const std::string& folder);
