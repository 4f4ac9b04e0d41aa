/*
 * Computes the target score and allowed band for a level number, and judges a measured level
 * against them. For() is the single source of the plan: Problems() builds its messages from the
 * band it returns. Problems() and MarkerFor() round the score in the same way before comparing it
 * with HardScore, so a marker chosen by one is accepted by the other. The functions keep no state.
 */
#include "tools/corvane-levels/Curve.h"

#include <algorithm>
#include <cstdio>

namespace Curve {

Band For(const int level) {
    Band b;
    // Numbers below 1 are treated as level 1.
    const int n = std::max(level, 1);
    if (n <= 5) {
        b.Target = 1.0;
    } else if (n <= 19) {
        b.Target = 1.5 + 2.0 * (n - 6) / 13.0;
    } else if (n < FirstGenerated) {
        const double ordinary = 4.4 + 1.8 * (n - 21) / 39.0;
        b.Hard = n % 4 == 0;
        // Level 20 is Hard at 7.5, level 21 is the breather at 4.4 - 0.3 = 4.1, and level 23 is
        // ordinary at about 4.5.
        b.Target = b.Hard ? 7.5 : n % 4 == 1 ? ordinary - 0.3 : ordinary;
    } else {
        const int ten = (n - FirstGenerated) / 10;  // 0 for 61-70 ... 13 for 191-200
        const int place = (n - 1) % 10;             // 0: the breather after a Hard level; 9: the Hard one
        const double rise = ten / 13.0;
        const double base = 5.0 + 1.0 * rise;
        b.Hard = place == 9;
        // In the first ten, 61 gets 4.7, 62 gets 5.0, 69 gets 5.9 and 70 gets 8.0.
        b.Target = b.Hard ? 8.0 + 0.8 * rise : place == 0 ? base - 0.3 : base + 0.9 * (place - 1) / 7.0;
    }
    b.Low = std::max(0.0, b.Target - Margin);
    b.High = std::min(10.0, b.Target + Margin);
    if (n >= FirstGenerated) {
        // The generated levels keep Hard to the top of each ten and ordinary levels out of the top band.
        if (b.Hard) b.Low = std::max(b.Low, HardScore);
        else b.High = std::min(b.High, HardScore - 0.05);
    }
    return b;
}

bool Unfair(const DifficultyMeasure& m) { return m.GreedyLoss >= 1.0 && m.FirstTapDead > 0.5; }

std::vector<std::string> Problems(const int level, const DifficultyMeasure& m, const LevelDifficulty marker) {
    std::vector<std::string> problems;
    // An unwinnable level is not judged here, so an empty list alone does not mean that a level
    // can be won.
    if (!m.Winnable) return problems;
    const Band b = For(level);
    char text[200];
    // Scores are compared as printed (one decimal), so that what the tools show is what is judged.
    const double score = static_cast<double>(static_cast<long long>(m.Score * 10.0 + 0.5)) / 10.0;
    if (score < b.Low - 1e-9 || score > b.High + 1e-9) {
        std::snprintf(text, sizeof text, "difficulty score %.1f is outside its band %.1f to %.1f (target %.1f)",
                      score, b.Low, b.High, b.Target);
        problems.emplace_back(text);
    }
    const bool hard = score >= HardScore;
    if (hard != (marker == LevelDifficulty::Hard)) {
        std::snprintf(text, sizeof text, "Difficulty: %s, but the score %.1f is %s the Hard band (from %.1f)",
                      marker == LevelDifficulty::Hard ? "Hard" : "not Hard", score, hard ? "in" : "below",
                      HardScore);
        problems.emplace_back(text);
    }
    if (level >= FirstFairnessLevel && Unfair(m)) {
        std::snprintf(text, sizeof text,
                      "greedy-loss %.2f with first-tap-dead %.2f: every reader of the line loses and most first "
                      "taps are fatal",
                      m.GreedyLoss, m.FirstTapDead);
        problems.emplace_back(text);
    }
    return problems;
}

LevelDifficulty MarkerFor(const double score, const LevelDifficulty current) {
    const double shown = static_cast<double>(static_cast<long long>(score * 10.0 + 0.5)) / 10.0;
    if (shown >= HardScore) return LevelDifficulty::Hard;
    return current == LevelDifficulty::Hard ? LevelDifficulty::Medium : current;
}

}  // namespace Curve
