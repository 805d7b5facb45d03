// Reads the tempo and meter of a Standard MIDI File in one strict pass. Everything else in the file
// is read only far enough to be skipped, and every length is measured against the bytes actually
// present, so a truncated or lying file ends in a message, never in a read past the end.
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "base/Messages.h"
#include "tempo/TempoMap.h"

namespace oravi {

namespace {

// A cursor over the whole file or over one track's bytes.
class MIDIReader {
public:
    explicit MIDIReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t remaining() const { return data_.size() - offset_; }

    // `count` bytes as an unsigned big-endian number (count 1 to 4).
    std::uint32_t be(std::size_t count) {
        need(count);
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i) value = (value << 8) | data_[offset_ + i];
        offset_ += count;
        return value;
    }

    MIDIReader slice(std::uint64_t count) {
        need(count);
        MIDIReader part(data_.subspan(offset_, static_cast<std::size_t>(count)));
        offset_ += static_cast<std::size_t>(count);
        return part;
    }

    void skip(std::uint64_t count) {
        need(count);
        offset_ += static_cast<std::size_t>(count);
    }

    std::uint8_t peek() const {
        need(1);
        return data_[offset_];
    }

    // A variable-length quantity: delta times and the lengths of system exclusive and meta events.
    std::uint32_t vlq() {
        std::uint32_t value = 0;
        for (int taken = 1;; ++taken) {
            const auto byte = static_cast<std::uint8_t>(be(1));
            value = (value << 7) | (byte & 0x7F);
            if (byte < 0x80) return value;
            require(taken < 4, "MIDI delta time超出4 bytes。", "A MIDI delta time is longer than 4 bytes.");
        }
    }

    // Four bytes compared with a chunk type; fewer than four present is an incomplete file.
    bool chunkTypeIs(const char (&type)[5]) {
        need(4);
        bool same = true;
        for (std::size_t i = 0; i < 4; ++i)
            same = same && data_[offset_ + i] == static_cast<std::uint8_t>(type[i]);
        offset_ += 4;
        return same;
    }

private:
    void need(std::uint64_t count) const {
        require(count <= remaining(), "MIDI資料不完整。", "The MIDI data is incomplete.");
    }

    std::span<const std::uint8_t> data_;
    std::size_t offset_ = 0;
};

struct EventTables {
    std::map<std::int64_t, std::int64_t> tempos;  // tick -> microseconds per quarter note
    std::map<std::int64_t, MeterEvent> meters;    // tick -> meter
};

void readMetaEvent(MIDIReader& track, std::int64_t tick, EventTables& tables, bool& endOfTrackSeen) {
    const auto type = track.be(1);
    const auto length = track.vlq();
    if (type == 0x51 && length == 3) {
        const std::int64_t value = track.be(3);
        const auto [stored, inserted] = tables.tempos.try_emplace(tick, value);
        require(inserted || stored->second == value, "同一tick有衝突的MIDI速度。",
                "The MIDI file has two different tempos on one tick.");
    } else if (type == 0x58 && length == 4) {
        const std::int64_t numerator = track.be(1);
        const auto exponent = track.be(1);
        track.skip(2);  // MIDI clocks per click and 32nd notes per quarter: not part of the map
        require(exponent < 7, "MIDI拍號分母超出支援範圍。",
                "A MIDI meter denominator is out of the supported range.");
        const MeterEvent meter{tick, numerator, std::int64_t{1} << exponent};
        const auto [stored, inserted] = tables.meters.try_emplace(tick, meter);
        require(inserted || stored->second == meter, "同一tick有衝突的MIDI拍號。",
                "The MIDI file has two different meters on one tick.");
    } else if (type == 0x2F && length == 0) {
        require(track.remaining() == 0, "MIDI End of Track後還有資料。",
                "A MIDI track has data after its End of Track.");
        endOfTrackSeen = true;
    } else if (type == 0x2F || type == 0x51 || type == 0x58) {
        throw ShowError(
            uiText("MIDI tempo／meter事件長度不合法。", "A MIDI tempo or meter event has a wrong length."));
    } else {
        track.skip(length);
    }
}

void readTrack(MIDIReader track, EventTables& tables) {
    std::int64_t tick = 0;
    std::uint8_t runningStatus = 0;  // 0: none
    bool endOfTrackSeen = false;
    while (true) {
        if (track.remaining() == 0) {
            require(endOfTrackSeen, "MIDI軌缺少End of Track。", "A MIDI track has no End of Track.");
            return;
        }
        tick += track.vlq();
        require(tick <= largestTick, "MIDI事件超出支援的tick範圍。",
                "A MIDI event lies beyond the supported tick range.");

        std::uint8_t status = track.peek();
        if (status >= 0x80) {
            track.skip(1);
        } else {
            require(runningStatus != 0, "MIDI running status不合法。",
                    "The MIDI file uses running status without a status byte.");
            status = runningStatus;
        }

        if (status <= 0xEF) {
            runningStatus = status;
            const std::size_t dataBytes = (status & 0xE0) == 0xC0 ? 1 : 2;
            for (std::size_t i = 0; i < dataBytes; ++i)
                require(track.be(1) < 0x80, "MIDI通道訊息不合法。", "A MIDI channel message is malformed.");
        } else if (status == 0xF0 || status == 0xF7) {
            track.skip(track.vlq());
            runningStatus = 0;
        } else if (status == 0xFF) {
            readMetaEvent(track, tick, tables, endOfTrackSeen);
            runningStatus = 0;
        } else {
            throw ShowError(
                uiText("MIDI事件類型不合法。", "The MIDI file holds an event of an unknown kind."));
        }
    }
}

}  // namespace

TempoMap TempoMap::readSMF(const std::vector<std::uint8_t>& bytes) {
    MIDIReader file(bytes);

    require(file.chunkTypeIs("MThd"), "缺少MIDI標頭。", "The MIDI file has no header.");
    const auto headerLength = file.be(4);
    require(headerLength >= 6, "MIDI標頭長度不合法。", "The MIDI header has a wrong length.");
    const auto format = file.be(2);
    const auto trackCount = file.be(2);
    const auto division = file.be(2);
    require((format == 0 || format == 1) && trackCount >= 1 && trackCount <= 256 &&
                (format == 1 || trackCount == 1) && division >= 1 && division <= 32767,
            "支援PPQ時間基準的SMF Type 0或1。",
            "Only Standard MIDI Files of type 0 or 1 with a PPQ time base are supported.");
    file.skip(headerLength - 6);

    EventTables tables;
    for (std::uint32_t i = 0; i < trackCount; ++i) {
        require(file.chunkTypeIs("MTrk"), "找不到MIDI軌。", "A MIDI track is missing.");
        readTrack(file.slice(file.be(4)), tables);
    }
    require(file.remaining() == 0, "MIDI軌後仍有未宣告的資料。",
            "The MIDI file has data after its last track.");

    tables.tempos.try_emplace(0, 500000);  // 120 quarter notes per minute
    tables.meters.try_emplace(0, MeterEvent{0, 4, 4});

    TempoMap map;
    map.ppq = division;
    for (const auto& [tick, micros] : tables.tempos) map.tempos.push_back({tick, micros});
    for (const auto& [tick, meter] : tables.meters) map.meters.push_back(meter);
    map.validate();
    return map;
}

}  // namespace oravi
