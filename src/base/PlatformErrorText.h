// A failure told in the language in force, platform failures included: the common system errors
// get this program's own sentence in Chinese and in English (the system's text is English only),
// and the operation is named in the same language. Other failures keep their own message.
#pragma once

#include <exception>
#include <string>

namespace oravi {

class PlatformError;

// The message of `failure` in the current language.
std::string localMessage(const std::exception& failure);
std::string localMessage(const PlatformError& failure);

// Our sentence for a system error number in the current language; empty for one we have none for.
std::string systemErrorSentence(int error);

}  // namespace oravi
