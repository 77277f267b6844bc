#pragma once
// Reading texts and numbers out of SDK argument bags, the same in every locale.
#include <cstdint>
#include <optional>
#include <string>

#include "api/sdk/SDKArgs.h"

namespace SDK {

// The value under `key` as text: texts as they are, integers and whole numbers
// without a decimal point, other numbers in their shortest exact form. Absent
// or none: nullopt. Any other kind (a bool) gives nullopt and a warning naming
// the key.
std::optional<std::string> ArgText(const SDKArgs& args, const std::string& key);
// The whole text as a finite decimal number ("12.5", "1e3"); partial text,
// blanks, NaN and infinities are refused.
std::optional<double> ParseDecimal(const std::string& text);
std::optional<std::int32_t> ParseInt32(const std::string& text);
// A number as ArgText writes it.
std::string NumberText(double value);

}  // namespace SDK
