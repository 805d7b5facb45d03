// The manifest of a show package, "show.json".
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "export/Schedule.h"
#include "model/ShowProject.h"

namespace oravi {

struct ExportedShow {
    std::int64_t schema = 1;
    std::string title;
    std::int64_t sampleRate = 0;
    std::int64_t timecodeFPS = 0;
    std::map<std::string, std::string> media;  // package-relative path → fingerprint, all but show.json
    std::vector<ScheduledSong> setlist;
    std::vector<ShowProject::Patch> patch;  // in port order
};

void to_json(nlohmann::json& out, const ScheduledSong& song);
void to_json(nlohmann::json& out, const ExportedShow& show);

}  // namespace oravi
