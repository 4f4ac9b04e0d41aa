// The music held compactly: IMA ADPCM, four bits a sample, a quarter of the 16-bit samples it stands
// for (the tune's 9.6 s loop is 420 KB instead of 1.7 MB), decoded as it plays. Stereo frames are one
// byte each (left in the low nibble, right in the high one). A loop is encoded starting from the state
// its own end leaves, so going round decodes the same every time and the seam needs no ramp up from
// silence (which would click at every turn).
// Limits: stereo, 16-bit, sequential decoding only (Restart goes back to the first frame). Standard
// library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine::Adpcm {

struct Channel {
    int Predicted = 0;
    int Step = 0;  // index into the step table
};

struct Stream {
    std::vector<std::uint8_t> Bytes;  // one a frame
    Channel StartLeft, StartRight;    // the decoder's state before the first frame
    std::size_t Frames() const { return Bytes.size(); }
};

// Encodes an interleaved stereo loop (left, right, ...).
Stream EncodeStereoLoop(const std::vector<std::int16_t>& samples);

// Decodes a stream frame by frame, going back to its start at its end (a loop).
class StereoDecoder {
public:
    explicit StereoDecoder(const Stream* stream = nullptr) : _stream(stream) { Restart(); }
    void Restart();
    // Writes `frames` interleaved stereo frames into `out`, wrapping round to the first frame.
    void Decode(std::int16_t* out, std::size_t frames);

private:
    const Stream* _stream;
    std::size_t _next = 0;
    Channel _left, _right;
};

}  // namespace Engine::Adpcm
