#include "engine/Audio/Adpcm.h"
#include "engine/Audio/Synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

double Db(double signal, double noise) { return 10.0 * std::log10(signal / std::max(noise, 1e-9)); }

}  // namespace

// The tune as the game holds it: a quarter of its samples, close to them all the way through, the
// same on every turn of the loop, and no click where the loop goes round.
TEST(AdpcmTest, TheMusicKeptCompactlyPlaysBackCloseToItsSamplesAndLoopsWithoutAClick) {
    const auto music = Engine::Synth::Make("bgm_main");
    ASSERT_TRUE(music && music->Loopable);
    const std::vector<std::int16_t>& pcm = music->Samples;
    const Engine::Adpcm::Stream stream = Engine::Adpcm::EncodeStereoLoop(pcm);
    ASSERT_EQ(stream.Frames(), pcm.size() / 2);
    EXPECT_EQ(stream.Bytes.size() * 4, pcm.size() * sizeof(std::int16_t)) << "four bits a sample";

    Engine::Adpcm::StereoDecoder decoder(&stream);
    std::vector<std::int16_t> first(pcm.size()), second(pcm.size());
    // In pieces of the mixer's size and one odd piece, as the audio thread asks for them.
    std::size_t done = 0;
    for (const std::size_t piece : {std::size_t{1000}, std::size_t{1024}}) {
        for (; done + piece <= stream.Frames(); done += piece) decoder.Decode(first.data() + 2 * done, piece);
    }
    decoder.Decode(first.data() + 2 * done, stream.Frames() - done);
    decoder.Decode(second.data(), stream.Frames());
    EXPECT_TRUE(first == second) << "every turn of the loop decodes the same";

    double signal = 0.0, noise = 0.0, worstJump = 0.0, seamJump = 0.0;
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        signal += static_cast<double>(pcm[i]) * pcm[i];
        const double e = static_cast<double>(first[i]) - pcm[i];
        noise += e * e;
        if (i >= 2) worstJump = std::max(worstJump, std::abs(static_cast<double>(first[i]) - first[i - 2]));
    }
    EXPECT_GT(Db(signal, noise), 30.0) << "the decoded tune stays close to the synthesised one";
    for (int ch = 0; ch < 2; ++ch)
        seamJump = std::max(seamJump, std::abs(static_cast<double>(second[static_cast<std::size_t>(ch)]) -
                                               first[first.size() - 2 + static_cast<std::size_t>(ch)]));
    EXPECT_LE(seamJump, worstJump) << "the seam jumps no more than the tune does anywhere else";
    EXPECT_LT(std::abs(static_cast<double>(first[0]) - pcm[0]), 600.0) << "the first sample needs no ramp from silence";
}

TEST(AdpcmTest, AnEmptyOrMissingStreamDecodesSilence) {
    const Engine::Adpcm::Stream empty;
    for (const Engine::Adpcm::Stream* stream : {&empty, static_cast<const Engine::Adpcm::Stream*>(nullptr)}) {
        Engine::Adpcm::StereoDecoder decoder(stream);
        std::vector<std::int16_t> out(64, 7);
        decoder.Decode(out.data(), 32);
        EXPECT_EQ(out, std::vector<std::int16_t>(64, 0));
    }
}
