/*
 * Lays each role's audio files onto tracks: a file joins the first of that role's tracks whose
 * last clip ends by its start, or else opens a new track named "<role> 2", "<role> 3" and so on.
 */
#include "HandoffTracks.h"

namespace corvane {

std::vector<HandoffTrack> handoffTracks(const ShowHandoff& handoff) {
    std::vector<HandoffTrack> tracks;
    for (const auto& row : handoff.patch) {
        std::vector<HandoffTrack> role;
        for (const auto& song : handoff.songs)
            for (const auto& file : song.audio) {
                if (file.role != row.role) continue;
                HandoffTrack* free = nullptr;
                for (auto& track : role)
                    if (track.clips.back().file->until <= file.from) {
                        free = &track;
                        break;
                    }
                if (!free) {
                    const auto number = role.size() + 1;
                    role.push_back(
                        {&row, number == 1 ? row.role : row.role + " " + std::to_string(number), {}});
                    free = &role.back();
                }
                free->clips.push_back({&song, &file});
            }
        for (auto& track : role) tracks.push_back(std::move(track));
    }
    return tracks;
}

}  // namespace corvane
