#include "base/UserDefaults.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace oravi::UserDefaults {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> storeLines() {
    std::vector<std::string> lines;
    std::ifstream in(storePath());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool isSection(const std::string& line) {
    const auto text = trimmed(line);
    return text.size() >= 2 && text.front() == '[' && text.back() == ']';
}

// QSettings writes plain values unquoted; a value it had to quote comes back without the quotes.
std::string unquoted(const std::string& value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

std::filesystem::path storePath() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".config";
    } else {
        base = ".config";
    }
    return base / "ORAVI" / "Velmora.conf";
}

std::optional<std::string> string(const std::string& key) {
    bool inGeneral = false;
    for (const auto& line : storeLines()) {
        if (isSection(line)) {
            inGeneral = trimmed(line) == "[General]";
            continue;
        }
        if (!inGeneral) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        if (trimmed(line.substr(0, equals)) == key) return unquoted(trimmed(line.substr(equals + 1)));
    }
    return std::nullopt;
}

void setString(const std::string& key, const std::string& value) {
    auto lines = storeLines();
    std::vector<std::string> out;
    bool inGeneral = false;
    bool sawGeneral = false;
    bool written = false;
    for (const auto& line : lines) {
        if (isSection(line)) {
            if (inGeneral && !written) {
                out.push_back(key + "=" + value);
                written = true;
            }
            inGeneral = trimmed(line) == "[General]";
            sawGeneral = sawGeneral || inGeneral;
            out.push_back(line);
            continue;
        }
        const auto equals = line.find('=');
        if (inGeneral && equals != std::string::npos && trimmed(line.substr(0, equals)) == key) {
            if (!written) out.push_back(key + "=" + value);
            written = true;
            continue;
        }
        out.push_back(line);
    }
    if (!written) {
        if (!sawGeneral) {
            out.insert(out.begin(), {"[General]", key + "=" + value});
        } else {
            out.push_back(key + "=" + value);
        }
    }
    const auto path = storePath();
    std::filesystem::create_directories(path.parent_path());
    const auto temporary = path.parent_path() / (".Velmora.conf." + std::to_string(::getpid()));
    {
        std::ofstream file(temporary, std::ios::trunc);
        for (const auto& line : out) file << line << '\n';
        if (!file.flush()) throw std::filesystem::filesystem_error("Could not write the settings", temporary,
                                                                    std::make_error_code(std::errc::io_error));
    }
    std::filesystem::rename(temporary, path);
}

}  // namespace oravi::UserDefaults
