// The message of the failure an action ends with, for assertions on exact texts.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace oravi::test {

// The what() of the exception `action` throws, or "(no failure)" when it returns.
inline std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no failure)";
}

}  // namespace oravi::test
