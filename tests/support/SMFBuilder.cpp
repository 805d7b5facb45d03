/*
 * Builds Standard MIDI File bytes: SMFTrack appends events one by one to its own buffer, each
 * starting with a variable-length delta, and SMFBuilder appends whole chunks to one buffer in the
 * order they are added. bytes() then puts an MThd header in front, with the track count taken from
 * the tracks added unless one was declared. Every multi-byte number is written big-endian, and
 * nothing checks that the result is valid.
 */
#include "support/SMFBuilder.h"

#include "support/TempDir.h"

namespace oravi::test {

namespace {
// Writes the low `count` bytes of value, most significant first, dropping higher ones: 500000 with
// count 3 gives 07 A1 20.
void bigEndian(Bytes& out, std::uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
}  // namespace

Bytes vlq(std::uint64_t value) {
    Bytes groups;
    do {
        // Seven bits at a time, least significant first, each inserted at the front; the do-while
        // gives 0 one byte, 00.
        groups.insert(groups.begin(), static_cast<std::uint8_t>(value & 0x7F));
        value >>= 7;
    } while (value > 0);
    // Every group but the last gets the continuation bit: 200 gives groups 01 48, written as 81
    // 48.
    for (std::size_t i = 0; i + 1 < groups.size(); ++i) groups[i] |= 0x80;
    return groups;
}

SMFTrack& SMFTrack::raw(std::initializer_list<std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
}

SMFTrack& SMFTrack::raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

SMFTrack& SMFTrack::delta(std::uint64_t ticks) { return raw(vlq(ticks)); }

SMFTrack& SMFTrack::tempo(std::uint64_t delta, std::uint32_t microsecondsPerQuarter) {
    // this-> is needed because the parameter named delta hides the member function.
    this->delta(delta).raw({0xFF, 0x51, 0x03});
    bigEndian(bytes_, microsecondsPerQuarter, 3);
    return *this;
}

SMFTrack& SMFTrack::meter(std::uint64_t delta, std::uint8_t numerator, std::uint8_t denominatorExponent) {
    return this->delta(delta).raw({0xFF, 0x58, 0x04, numerator, denominatorExponent, 0x18, 0x08});
}

SMFTrack& SMFTrack::note(std::uint64_t delta, std::uint8_t key, std::uint64_t length) {
    this->delta(delta).raw({0x90, key, 0x64});
    // The note off's delta is `length`, so it comes `length` ticks after the note on.
    return this->delta(length).raw({0x80, key, 0x00});
}

SMFTrack& SMFTrack::meta(std::uint64_t delta, std::uint8_t type, const Bytes& data) {
    this->delta(delta).raw({0xFF, type}).raw(vlq(data.size()));
    return raw(data);
}

SMFTrack& SMFTrack::endOfTrack(std::uint64_t delta) { return this->delta(delta).raw({0xFF, 0x2F, 0x00}); }

SMFBuilder::SMFBuilder(std::uint16_t format, std::uint16_t division) : format_(format), division_(division) {}

SMFBuilder& SMFBuilder::declaredTrackCount(std::uint16_t count) {
    declaredTrackCount_ = count;
    return *this;
}

// The declared length is not checked against the size of `extra`, so the two can disagree on
// purpose.
SMFBuilder& SMFBuilder::headerLength(std::uint32_t declared, const Bytes& extra) {
    headerLength_ = declared;
    headerExtra_ = extra;
    return *this;
}

SMFBuilder& SMFBuilder::track(const SMFTrack& track) {
    // Only track() adds to the count; an "MTrk" chunk added through chunk() is not counted.
    ++trackCount_;
    return chunk("MTrk", track.bytes());
}

SMFBuilder& SMFBuilder::chunk(const std::string& type, const Bytes& data,
                              std::optional<std::uint32_t> declaredLength) {
    chunks_.insert(chunks_.end(), type.begin(), type.end());
    // A declared length changes only the four length bytes; the data is always written in full.
    bigEndian(chunks_, declaredLength.value_or(static_cast<std::uint32_t>(data.size())), 4);
    chunks_.insert(chunks_.end(), data.begin(), data.end());
    return *this;
}

SMFBuilder& SMFBuilder::trailing(const Bytes& bytes) {
    chunks_.insert(chunks_.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes SMFBuilder::bytes() const {
    Bytes file{'M', 'T', 'h', 'd'};
    bigEndian(file, headerLength_, 4);
    bigEndian(file, format_, 2);
    bigEndian(file, declaredTrackCount_.value_or(trackCount_), 2);
    bigEndian(file, division_, 2);
    file.insert(file.end(), headerExtra_.begin(), headerExtra_.end());
    file.insert(file.end(), chunks_.begin(), chunks_.end());
    return file;
}

std::filesystem::path SMFBuilder::write(const std::filesystem::path& file) const {
    writeFile(file, bytes());
    return file;
}

}  // namespace oravi::test
