#include "engine/Audio/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Engine::Synth {
namespace {

constexpr double Sr = SampleRate;
constexpr double InvSr = 1.0 / Sr;  // hot loops multiply: a division per sample costs more than the sound
constexpr double TwoPi = 2.0 * std::numbers::pi;

// A sine table read with linear interpolation: the tune alone needs a few million oscillator samples
// and must be ready in a few milliseconds.
struct SineTable {
    static constexpr int Size = 4096;
    std::array<float, Size + 1> Values{};
    SineTable() {
        for (int i = 0; i <= Size; ++i) Values[static_cast<size_t>(i)] = static_cast<float>(std::sin(TwoPi * i / Size));
    }
};
const SineTable& Table() {
    static const SineTable table;
    return table;
}

// sin(2 pi * cycles)
inline float Sine(double cycles) {
    const double f = (cycles - std::floor(cycles)) * SineTable::Size;
    const int i = static_cast<int>(f);
    const float t = static_cast<float>(f - i);
    const auto& v = Table().Values;
    return v[static_cast<size_t>(i)] + (v[static_cast<size_t>(i) + 1] - v[static_cast<size_t>(i)]) * t;
}

inline float Triangle(double cycles) {
    const double f = cycles - std::floor(cycles);
    return static_cast<float>(4.0 * std::abs(f - 0.5) - 1.0);
}

// A phase accumulator in 32-bit fixed point (a full cycle is 2^32, so it wraps by itself): far
// cheaper than working out sin(2 pi f t) from t for every sample.
struct Osc {
    std::uint32_t Phase = 0, Step = 0;
    explicit Osc(double hz) : Step(StepOf(hz)) {}
    static std::uint32_t StepOf(double hz) { return static_cast<std::uint32_t>(hz * InvSr * 4294967296.0); }
    float SineNow() const {
        const std::uint32_t i = Phase >> 20;  // the top 12 bits index the 4096-entry table
        const float t = static_cast<float>(Phase & 0xFFFFFu) * (1.f / 1048576.f);
        const auto& v = Table().Values;
        return v[i] + (v[i + 1] - v[i]) * t;
    }
    float NextSine() { return NextSine(Step); }
    float NextSine(std::uint32_t step) {  // with a step of this sample's own (vibrato)
        const float v = SineNow();
        Phase += step;
        return v;
    }
    float NextTriangle() {
        const float f = static_cast<float>(Phase) * (1.f / 4294967296.f);
        Phase += Step;
        return 4.f * std::abs(f - 0.5f) - 1.f;
    }
};

// exp(-t / tau) sample by sample, as a running product.
struct Fall {
    float Value = 1.f, Factor;
    explicit Fall(double tau) : Factor(static_cast<float>(std::exp(-1.0 / (tau * Sr)))) {}
    float Next() {
        const float v = Value;
        Value *= Factor;
        return v;
    }
};

// A fixed-seed noise source, so every run makes the same clips.
struct Noise {
    std::uint32_t State = 0x2545F491u;
    float Next() {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return static_cast<float>(State) / 2147483648.f - 1.f;
    }
};

struct OnePole {
    float Y = 0.f;
    float Cutoff = -1.f, A = 0.f;  // the coefficient is worked out again only when the cutoff moves
    float Process(float x, float cutoffHz) {
        if (cutoffHz != Cutoff) {
            Cutoff = cutoffHz;
            A = 1.f - std::exp(static_cast<float>(-TwoPi * cutoffHz / Sr));
        }
        Y += A * (x - Y);
        return Y;
    }
};

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

inline float Decay(double t, double tau) { return static_cast<float>(std::exp(-t / tau)); }

// Attack, then hold, then release over the last `release` seconds of `length`.
inline float Envelope(double t, double attack, double length, double release) {
    if (t < 0.0 || t >= length) return 0.f;
    float e = 1.f;
    if (t < attack) e = static_cast<float>(t / attack);
    if (t > length - release) e = std::min(e, static_cast<float>((length - t) / release));
    return e;
}

std::vector<float> Mono(double seconds) { return std::vector<float>(static_cast<size_t>(seconds * Sr), 0.f); }

// Scales to `peak` of full scale and converts to 16-bit stereo (the same signal on both sides unless
// `right` is given).
Clip Finish(std::string name, const std::vector<float>& left, const std::vector<float>* right, float peak,
            bool loopable = false, bool music = false) {
    float max = 1e-6f;
    for (float v : left) max = std::max(max, std::abs(v));
    if (right)
        for (float v : *right) max = std::max(max, std::abs(v));
    const float gain = peak * 32767.f / max;
    Clip c;
    c.Name = std::move(name);
    c.Loopable = loopable;
    c.Music = music;
    c.Samples.resize(left.size() * 2);
    const auto toPcm = [gain](float v) {  // rounds half away from zero, like lround, without the call
        const float x = v * gain;
        return static_cast<std::int16_t>(x + (x >= 0.f ? 0.5f : -0.5f));
    };
    for (size_t i = 0; i < left.size(); ++i) {
        c.Samples[2 * i] = toPcm(left[i]);
        c.Samples[2 * i + 1] = toPcm(right ? (*right)[i] : left[i]);
    }
    // Effects start and end on silence, so no click when a channel starts or is cut.
    if (!loopable) {
        const size_t fade = std::min<size_t>(left.size() / 4, 64);
        for (size_t i = 0; i < fade; ++i) {
            const float g = static_cast<float>(i) / static_cast<float>(fade);
            for (int ch = 0; ch < 2; ++ch) {
                auto& head = c.Samples[2 * i + static_cast<size_t>(ch)];
                auto& tail = c.Samples[c.Samples.size() - 2 * (i + 1) + static_cast<size_t>(ch)];
                head = static_cast<std::int16_t>(head * g);
                tail = static_cast<std::int16_t>(tail * g);
            }
        }
    }
    return c;
}

// ---- effects

Clip CarHit() {
    auto s = Mono(0.28);
    Noise n;
    OnePole lp;
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) * InvSr;
        phase += (55.0 + 105.0 * std::exp(-t / 0.05)) / Sr;  // a thump that drops in pitch
        const float thump = Sine(phase) * Decay(t, 0.07);
        const float clunk = Sine(420.0 * t) * Decay(t, 0.025) * 0.4f;
        const float grit = lp.Process(n.Next(), 1400.f) * Decay(t, 0.02) * 1.2f;
        s[i] = thump + clunk + grit;
    }
    return Finish("car_hit", s, nullptr, 0.85f);
}

// One second of a low, slightly buzzy idle with a gentle putter; every partial and the putter fit a
// whole number of cycles in the second, so the loop has no seam.
Clip CarEngine() {
    auto s = Mono(1.0);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) * InvSr;
        const float base = std::tanh(2.2f * Sine(55.0 * t));
        const float partials = 0.45f * Sine(110.0 * t + 0.1) + 0.2f * Sine(165.0 * t + 0.3) + 0.08f * Sine(330.0 * t);
        const float putter = 0.72f + 0.28f * Sine(12.0 * t);
        s[i] = (base + partials) * putter;
    }
    return Finish("car_engine", s, nullptr, 0.4f, true);
}

Clip CarHorn() {
    auto s = Mono(0.42);
    OnePole lp;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) * InvSr;
        const bool first = t < 0.17;
        const double local = first ? t : t - 0.21;
        const double length = first ? 0.17 : 0.21;
        const float env = Envelope(local, 0.006, length, 0.03);
        const double a = first ? 494.0 : 440.0, b = first ? 622.0 : 554.0;  // a major third, then a step down
        const float tone = std::tanh(2.f * Sine(a * t)) + std::tanh(2.f * Sine(b * t));
        s[i] = lp.Process(tone * env, 2600.f);
    }
    return Finish("car_horn", s, nullptr, 0.8f);
}

// A small bell from `start` seconds: a sine with an inharmonic partial that dies faster, added to
// `out` (and `right` when given) until it has faded away.
void AddBell(std::vector<float>& out, std::vector<float>* right, double start, double hz, double tau, float left,
             float rightGain) {
    Osc a(hz), b(2.76 * hz);
    Fall fa(tau), fb(tau * 0.3);
    const size_t first = static_cast<size_t>(start * Sr);
    const size_t attack = static_cast<size_t>(0.002 * Sr);
    for (size_t i = first, k = 0; i < out.size() && fa.Value > 1e-4f; ++i, ++k) {
        const float env = k < attack ? static_cast<float>(k) / static_cast<float>(attack) : 1.f;
        const float v = env * (a.NextSine() * fa.Next() + 0.35f * b.NextSine() * fb.Next());
        out[i] += v * left;
        if (right) (*right)[i] += v * rightGain;
    }
}

Clip CarFull() {
    auto s = Mono(0.75);
    const std::array<int, 3> notes{88, 91, 96};  // E6, G6, C7
    for (size_t k = 0; k < notes.size(); ++k) AddBell(s, nullptr, 0.075 * static_cast<double>(k), NoteHz(notes[k]), 0.22, 1.f, 1.f);
    return Finish("car_full", s, nullptr, 0.75f);
}

Clip Jump(int index) {
    auto s = Mono(0.1);
    const double base = 380.0 * std::pow(1.22, index);  // three pops, each a step higher
    double phase = 0.0;
    Fall fall(0.028);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) * InvSr;
        phase += base * (1.0 + 1.3 * std::min(1.0, t / 0.05)) / Sr;  // a quick upward blip
        const float attack = static_cast<float>(std::min(1.0, t / 0.002));
        s[i] = attack * Sine(phase) * fall.Next();
    }
    return Finish("jump_" + std::to_string(index + 1), s, nullptr, 0.7f);
}

Clip Win() {
    auto left = Mono(1.5), right = Mono(1.5);
    const std::array<int, 4> arpeggio{72, 76, 79, 84};  // C5 E5 G5 C6, rising across the stereo field
    for (size_t k = 0; k < arpeggio.size(); ++k) {
        const double start = 0.1 * static_cast<double>(k);
        const double hz = NoteHz(arpeggio[k]);
        const float l = 0.6f + 0.1f * static_cast<float>(k), r = 0.9f - 0.1f * static_cast<float>(k);
        AddBell(left, &right, start, hz, 0.18, l, r);
        Osc tri(hz);
        const size_t first = static_cast<size_t>(start * Sr);
        for (size_t i = first; i < first + static_cast<size_t>(0.12 * Sr); ++i) {
            const float v = 0.5f * tri.NextTriangle() * Envelope(static_cast<double>(i - first) * InvSr, 0.005, 0.12, 0.05);
            left[i] += v * l;
            right[i] += v * r;
        }
    }
    for (const int midi : {72, 76, 79, 84}) AddBell(left, &right, 0.42, NoteHz(midi), 0.45, 0.3f, 0.3f);  // the closing chord
    return Finish("win", left, &right, 0.8f);
}

Clip Lose() {
    auto s = Mono(1.35);
    const std::array<int, 4> notes{67, 66, 65, 64};  // G4 F#4 F4 E4: a sad slide down
    OnePole lp;
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) * InvSr;
        const size_t k = std::min<size_t>(static_cast<size_t>(t / 0.24), notes.size() - 1);
        const double start = 0.24 * static_cast<double>(k);
        const bool last = k + 1 == notes.size();
        const double length = last ? 1.35 - start : 0.22;
        const double vibrato = last ? 0.012 * Sine(5.0 * (t - start)) * std::min(1.0, (t - start) / 0.2) : 0.0;
        phase += NoteHz(notes[k]) * (1.0 + vibrato) / Sr;
        const float env = Envelope(t - start, 0.01, length, last ? 0.45 : 0.05);
        s[i] = lp.Process((Triangle(phase) + 0.3f * Sine(2.0 * phase)) * env, 1800.f);
    }
    return Finish("lose", s, nullptr, 0.75f);
}

Clip TunnelRelease() {
    auto left = Mono(0.65), right = Mono(0.65);
    Noise n;
    OnePole a, b;
    const double length = 0.65;
    for (size_t i = 0; i < left.size(); ++i) {
        const double t = static_cast<double>(i) * InvSr;
        const double u = t / length;
        const float sweep = static_cast<float>(300.0 + 3200.0 * std::sin(std::numbers::pi * u));
        const float swell = static_cast<float>(std::pow(std::sin(std::numbers::pi * u), 2.0));
        const float v = b.Process(a.Process(n.Next(), sweep), sweep) * swell;
        const float pan = static_cast<float>(u);  // passes from left to right
        left[i] = v * (1.f - 0.6f * pan);
        right[i] = v * (0.4f + 0.6f * pan);
    }
    return Finish("tunnel_release", left, &right, 0.7f);
}

Clip ButtonClick() {
    auto s = Mono(0.035);
    Noise n;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) * InvSr;
        s[i] = Sine(1800.0 * t) * Decay(t, 0.006) + 0.4f * n.Next() * Decay(t, 0.0015);
    }
    return Finish("button_click", s, nullptr, 0.6f);
}

// ---- the tune: four bars at 100 beats a minute over C, G, Am, F, with a soft pad, a plucked bass, a
// light beat and a simple lead. Notes that ring past the end wrap to the start, so the loop is seamless.
Clip Music() {
    constexpr double beat = 0.6;
    constexpr int bars = 4;
    const size_t frames = static_cast<size_t>(bars * 4 * beat * Sr);
    std::vector<float> left(frames, 0.f), right(frames, 0.f);

    // Adds `v(k)` at frame `first + k`, wrapping past the end, for `count` frames.
    auto mix = [&](size_t first, size_t count, float panLeft, float panRight, auto&& voice) {
        size_t at = first % frames;
        for (size_t k = 0; k < count; ++k, ++at) {
            if (at == frames) at = 0;  // wraps to the start: the loop has no seam
            const float v = voice(k);
            left[at] += v * panLeft;
            right[at] += v * panRight;
        }
    };
    auto addNote = [&](double start, double length, double release, int midi, float gain, int voice) {
        const double hz = NoteHz(midi);
        const size_t first = static_cast<size_t>(start * Sr);
        const size_t count = static_cast<size_t>((length + release) * Sr);
        const double total = length + release;
        if (voice == 1) {  // bass: plucked
            Osc f(hz), h(2.0 * hz);
            Fall fall(0.3);
            mix(first, count, gain, gain, [&](size_t k) {
                const double t = static_cast<double>(k) * InvSr;
                return (f.NextSine() + 0.3f * h.NextSine()) * fall.Next() * static_cast<float>(std::min(1.0, t * 250.0)) *
                       Envelope(t, 0.0, total, release);
            });
        } else {  // lead: round, with a little vibrato once the note has settled
            Osc vibrato(5.5), f(hz), h(2.0 * hz);
            Fall fall(0.12);
            const auto step = static_cast<float>(f.Step);
            mix(first, count, gain * 1.1f, gain * 0.9f, [&](size_t k) {
                const double t = static_cast<double>(k) * InvSr;
                const float depth = 0.004f * static_cast<float>(std::min(1.0, t * 4.0));
                const auto s2 = static_cast<std::uint32_t>(step * (1.f + depth * vibrato.NextSine()));
                const float env = Envelope(t, 0.02, total, release) * (0.65f + 0.35f * fall.Next());
                return (f.NextSine(s2) + 0.18f * h.NextSine()) * env;
            });
        }
    };

    // Pad: each chord's three notes swell and fade together, slightly detuned between the sides.
    auto addChord = [&](double start, double length, double release, const std::array<int, 3>& notes, float gain) {
        std::array<Osc, 6> osc{Osc(NoteHz(notes[0]) * 0.9985), Osc(NoteHz(notes[0]) * 1.0015),
                               Osc(NoteHz(notes[1]) * 0.9985), Osc(NoteHz(notes[1]) * 1.0015),
                               Osc(NoteHz(notes[2]) * 0.9985), Osc(NoteHz(notes[2]) * 1.0015)};
        const size_t attack = static_cast<size_t>(0.25 * Sr), hold = static_cast<size_t>(length * Sr);
        const size_t count = hold + static_cast<size_t>(release * Sr);
        const float up = gain / static_cast<float>(attack), down = gain / static_cast<float>(count - hold);
        float env = 0.f;
        size_t at = static_cast<size_t>(start * Sr) % frames;
        for (size_t k = 0; k < count; ++k, ++at) {
            if (at == frames) at = 0;
            env = k < attack ? env + up : (k >= hold ? std::max(0.f, env - down) : env);
            left[at] += (osc[0].NextTriangle() + osc[2].NextTriangle() + osc[4].NextTriangle()) * env;
            right[at] += (osc[1].NextTriangle() + osc[3].NextTriangle() + osc[5].NextTriangle()) * env;
        }
    };

    const std::array<std::array<int, 3>, bars> chords{{{60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}}};
    const std::array<int, bars> roots{48, 43, 45, 41};
    for (int bar = 0; bar < bars; ++bar) {
        const double t0 = bar * 4 * beat;
        addChord(t0, 4 * beat, 0.5, chords[static_cast<size_t>(bar)], 0.06f);
        const int root = roots[static_cast<size_t>(bar)];
        addNote(t0, 0.5, 0.1, root, 0.22f, 1);
        addNote(t0 + 1.5 * beat, 0.25, 0.1, root, 0.16f, 1);
        addNote(t0 + 2 * beat, 0.5, 0.1, root, 0.2f, 1);
        addNote(t0 + 3.5 * beat, 0.25, 0.1, root + 7, 0.16f, 1);
    }
    // Lead, in beats from the start of each bar: (bar, beat, length, note).
    struct LeadNote {
        int Bar;
        double Beat, Length;
        int Midi;
    };
    const std::array<LeadNote, 20> lead{{{0, 0, 1, 76},     {0, 1, 1, 79},    {0, 2, 0.5, 81}, {0, 2.5, 0.5, 79},
                                         {0, 3, 1, 76},     {1, 0, 1, 74},    {1, 1, 0.5, 79}, {1, 1.5, 0.5, 81},
                                         {1, 2, 1, 79},     {1, 3, 1, 74},    {2, 0, 1, 72},   {2, 1, 1, 76},
                                         {2, 2, 1, 81},     {2, 3, 0.5, 79},  {2, 3.5, 0.5, 76}, {3, 0, 1, 77},
                                         {3, 1, 0.5, 76},   {3, 1.5, 0.5, 74}, {3, 2, 1.5, 72}, {3, 3.5, 0.5, 74}}};
    for (const LeadNote& n : lead)
        addNote((n.Bar * 4 + n.Beat) * beat, n.Length * beat * 0.9, 0.15, n.Midi, 0.1f, 2);

    // A light beat: a soft kick on 1 and 3, a brushed snare on 2 and 4, a quiet hat on the off-beats.
    Noise noise;
    for (int b = 0; b < bars * 4; ++b) {
        const size_t at = static_cast<size_t>(b * beat * Sr);
        if (b % 2 == 0) {  // kick: a sine falling from 85 to 45 Hz
            Fall fall(0.11), pitch(0.04);
            Osc kick(45.0);
            const auto low = static_cast<float>(Osc::StepOf(45.0)), extra = static_cast<float>(Osc::StepOf(40.0));
            mix(at, static_cast<size_t>(0.5 * Sr), 0.35f, 0.35f, [&](size_t) {
                return kick.NextSine(static_cast<std::uint32_t>(low + extra * pitch.Next())) * fall.Next();
            });
        } else {  // snare: soft filtered noise
            Fall fall(0.07);
            OnePole lp;
            mix(at, static_cast<size_t>(0.4 * Sr), 0.12f, 0.12f, [&](size_t) { return lp.Process(noise.Next(), 3000.f) * fall.Next(); });
        }
        Fall fall(0.025);  // hat: the noise's high part, half a beat later, a little to the right
        OnePole lp;
        mix(at + static_cast<size_t>(0.5 * beat * Sr), static_cast<size_t>(0.15 * Sr), 0.048f, 0.072f, [&](size_t) {
            const float n = noise.Next();
            return (n - lp.Process(n, 6000.f)) * fall.Next();
        });
    }
    return Finish("bgm_main", left, &right, 0.55f, true, true);
}

}  // namespace

const std::vector<std::string>& Names() {
    static const std::vector<std::string> names{"car_hit", "car_engine", "car_horn", "car_full", "jump_1",
                                                "jump_2", "jump_3", "win", "lose", "tunnel_release",
                                                "button_click", "bgm_main"};
    return names;
}

std::optional<Clip> Make(std::string_view name) {
    if (name == "car_hit") return CarHit();
    if (name == "car_engine") return CarEngine();
    if (name == "car_horn") return CarHorn();
    if (name == "car_full") return CarFull();
    if (name == "jump_1") return Jump(0);
    if (name == "jump_2") return Jump(1);
    if (name == "jump_3") return Jump(2);
    if (name == "win") return Win();
    if (name == "lose") return Lose();
    if (name == "tunnel_release") return TunnelRelease();
    if (name == "button_click") return ButtonClick();
    if (name == "bgm_main") return Music();
    return std::nullopt;
}

std::vector<Clip> MakeAll() {
    std::vector<Clip> clips;
    for (const std::string& n : Names()) clips.push_back(*Make(n));
    return clips;
}

}  // namespace Engine::Synth
