/*
 * Turns 16-bit stereo samples into four-bit codes and back. Encode picks a code and runs it
 * through Apply, which the decoder also uses, so the encoder predicts from the decoded signal and
 * its rounding errors do not pile up. EncodeStereoLoop stores the starting states that
 * StereoDecoder goes back to at each wrap.
 */
#include "engine/Audio/Adpcm.h"

#include <algorithm>
#include <array>

namespace Engine::Adpcm {
namespace {

constexpr std::array<int, 89> kSteps{
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Magnitudes 0 to 3 lower the step index by one and 4 to 7 raise it by 2 to 8; the sign bit (8)
// changes nothing, so both halves match.
constexpr std::array<int, 16> kIndexShift{-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Applies a code to the channel's state and returns the new sample: the one rule both sides share.
std::int16_t Apply(Channel& c, int code) {
    const int step = kSteps[static_cast<std::size_t>(c.Step)];
    // Starting from an eighth of the step puts the result mid-way in the range the code covers;
    // even code 0 moves the predictor.
    int diff = step >> 3;
    if (code & 4) diff += step;
    if (code & 2) diff += step >> 1;
    if (code & 1) diff += step >> 2;
    c.Predicted = std::clamp(c.Predicted + ((code & 8) ? -diff : diff), -32768, 32767);
    c.Step = std::clamp(c.Step + kIndexShift[static_cast<std::size_t>(code)], 0, 88);
    return static_cast<std::int16_t>(c.Predicted);
}

// With step 16 and predictor 0, sample 20 sets bit 4 (4 left over), skips bit 2 (needs 8) and sets
// bit 1 (needs 4). Apply turns that code 5 into 2 + 16 + 4 = 22.
int Encode(Channel& c, int sample) {
    const int step = kSteps[static_cast<std::size_t>(c.Step)];
    int diff = sample - c.Predicted;
    int code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    if (diff >= step) {
        code |= 4;
        diff -= step;
    }
    if (diff >= step >> 1) {
        code |= 2;
        diff -= step >> 1;
    }
    if (diff >= step >> 2) code |= 1;
    Apply(c, code);
    return code;
}

}  // namespace

Stream EncodeStereoLoop(const std::vector<std::int16_t>& samples) {
    Stream stream;
    stream.Bytes.resize(samples.size() / 2);
    // The first pass finds the state the loop's end leaves; the second starts from it.
    for (int pass = 0; pass < 2; ++pass) {
        Channel left = stream.StartLeft, right = stream.StartRight;
        for (std::size_t i = 0; i < stream.Bytes.size(); ++i) {
            const int l = Encode(left, samples[2 * i]);
            const int r = Encode(right, samples[2 * i + 1]);
            stream.Bytes[i] = static_cast<std::uint8_t>(l | (r << 4));
        }
        if (pass == 0) {
            stream.StartLeft = left;
            stream.StartRight = right;
        }
    }
    return stream;
}

void StereoDecoder::Restart() {
    _next = 0;
    _left = _stream ? _stream->StartLeft : Channel{};
    _right = _stream ? _stream->StartRight : Channel{};
}

void StereoDecoder::Decode(std::int16_t* out, std::size_t frames) {
    if (!_stream || _stream->Bytes.empty()) {
        std::fill(out, out + frames * 2, std::int16_t{0});
        return;
    }
    const std::vector<std::uint8_t>& bytes = _stream->Bytes;
    for (std::size_t i = 0; i < frames; ++i) {
        // Wraps just before a read, never after the last one. An empty stream has already returned
        // above, so the index is valid after Restart.
        if (_next == bytes.size()) Restart();
        const std::uint8_t byte = bytes[_next++];
        out[2 * i] = Apply(_left, byte & 0x0F);
        out[2 * i + 1] = Apply(_right, byte >> 4);
    }
}

}  // namespace Engine::Adpcm
