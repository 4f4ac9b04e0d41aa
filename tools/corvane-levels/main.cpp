// corvane-levels: the level tools.
//   import-csv FILE... --out DIR [--sheet-id ID] [--gid G]
//       the authoring sheet (docs/LEVEL_CSV.md) to Level<N>.json files
//   validate [FILE...] [--max-seconds S] [--max-states N] [--no-replay] [--strict-mouths] [--jobs N]
//       every check of LevelCheck.h on the given levels, or on every shipped level and the set, and
//       the difficulty of each; the levels are checked in parallel on every core the tool may use
//   solve FILE [--max-seconds S] [--max-states N]
//       a winning script without power-ups, confirmed by playing it in the game, and the difficulty
//   generate --seed S --difficulty D [--count N] [--out DIR] [--number N] [--cars MIN[-MAX]] [--fill F]
//            [--tunnels N] [--slots K] [--colours C] [--sizes 4,6,10 | 4:W,6:W,10:W] [--attempts N]
//            [--max-states N] [--background B] [--items ID,...]
//       new levels for the board's lot, built backwards from their solution and proven, each with its
//       difficulty measure (docs/LEVELS.md); --cars counts the cars of the lot and of its tunnels;
//       --on-curve aims at the set's curve for each level's number; --rewards-of takes the rewards,
//       items and background of an existing level (a level made anew keeps what it gave)
//   curve [FILE...] [--png FILE] [--jobs N]
//       every level's difficulty score over its band on the set's curve, as a plot in the terminal
//       (and a picture with --png); exit 1 when a level is off its band
// Exit 0 when all went well, 1 when a level has a problem (or has no win), 2 on a wrong command line.
#include "board/GameConfig.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Storage.h"
#include "tools/corvane-levels/Curve.h"
#include "tools/corvane-levels/CurvePlot.h"
#include "tools/corvane-levels/LevelCheck.h"
#include "tools/corvane-levels/LevelCsv.h"
#include "tools/corvane-levels/LevelGenerator.h"
#include "tools/corvane-levels/Progress.h"
#include "tools/corvane-levels/Workers.h"
#include "tools/solver/LevelJson.h"
#include "tools/solver/LevelSolve.h"
#include "tools/solver/Replay.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kOk = 0, kProblems = 1, kUsage = 2;
// 16 << 20 is 16,777,216 bytes; ImportCsv hands it to ReadFile as the limit for each sheet.
constexpr std::size_t kMaxCsvBytes = std::size_t{16} << 20;

// A new option has to be added here, in the CheckKnown list of its command and, when it takes no
// value, in the flags that command gives to ReadArgs.
const char* kUsageText =
    "usage: corvane-levels import-csv FILE... --out DIR [--sheet-id ID] [--gid G]\n"
    "       corvane-levels validate [FILE...] [--max-seconds S] [--max-states N] [--no-replay] [--strict-mouths]\n"
    "                               [--jobs N]\n"
    "       corvane-levels solve FILE [--max-seconds S] [--max-states N]\n"
    "       corvane-levels generate --seed S --difficulty D [--count N] [--out DIR] [--number N]\n"
    "                               [--cars MIN[-MAX]] [--fill F] [--tunnels N] [--slots K] [--colours C]\n"
    "                               [--sizes 4,6,10 | 4:W,6:W,10:W] [--attempts N] [--max-states N]\n"
    "                               [--background B] [--items ID,...] [--on-curve] [--rewards-of FILE]\n"
    "       corvane-levels curve [FILE...] [--png FILE] [--jobs N]\n";

// The words after the command name, sorted into three kinds. Keys in Values keep their leading
// dashes, and an option given twice keeps its last value. Flags holds only words the command
// itself listed, so CheckKnown has no need to look at it.
struct Args {
    std::vector<std::string> Positional;
    std::map<std::string, std::string> Values;
    std::vector<std::string> Flags;
};

// Options with a value take the next word; the known flags take none.
std::optional<Args> ReadArgs(const std::vector<std::string>& words, const std::vector<std::string>& flags,
                             std::string& error) {
    Args args;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // rfind at position 0 is a prefix test. A word with a single dash, such as "-5", counts as
        // positional unless it follows an option that takes a value.
        if (w.rfind("--", 0) != 0) {
            args.Positional.push_back(w);
        } else if (std::find(flags.begin(), flags.end(), w) != flags.end()) {
            args.Flags.push_back(w);
        } else if (i + 1 < words.size()) {
            // Whatever word comes next is the value, even one with a dash, so "--count -5" reaches
            // the range check as "-5". The increment keeps the loop from reading the value again
            // as a word of its own.
            args.Values[w] = words[++i];
        } else {
            error = w + ": a value is missing";
            return std::nullopt;
        }
    }
    return args;
}

// Takes the whole text or nothing: from_chars stops at the first character it cannot use, so "12x"
// leaves ptr short of the end and is refused. Empty text, a leading space or plus sign, and a
// value too large for long long give nullopt too. "-3" is read, so a caller that needs a range
// must test it.
std::optional<long long> Integer(const std::string& text) {
    long long v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

// The same whole-text rule as Integer, for fractions. from_chars ignores the locale, so "0.5" is
// read everywhere and "0,5" is refused.
std::optional<double> Number(const std::string& text) {
    double v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

// ReadArgs takes any unlisted word with two dashes as an option with a value, so a misspelt option
// or flag lands in Values and is caught here. It needs the result of a successful ReadArgs; the
// commands rely on || to stop before they dereference an empty one.
bool CheckKnown(const Args& args, const std::vector<std::string>& known, std::string& error) {
    for (const auto& [name, value] : args.Values)
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            error = name + ": unknown option";
            return false;
        }
    return true;
}

// limits comes in by value with the defaults of the command; each option given replaces one field
// and the other stays. A budget of zero or less is refused with nullopt and a text in error.
std::optional<SolveLimits> ReadLimits(const Args& args, SolveLimits limits, std::string& error) {
    if (const auto it = args.Values.find("--max-seconds"); it != args.Values.end()) {
        const auto v = Number(it->second);
        if (!v || *v <= 0) {
            error = "--max-seconds: '" + it->second + "' is not a positive number";
            return std::nullopt;
        }
        limits.MaxSeconds = *v;
    }
    if (const auto it = args.Values.find("--max-states"); it != args.Values.end()) {
        const auto v = Integer(it->second);
        if (!v || *v <= 0) {
            error = "--max-states: '" + it->second + "' is not a positive whole number";
            return std::nullopt;
        }
        limits.MaxStates = static_cast<std::size_t>(*v);
    }
    return limits;
}

// Takes seconds and shows milliseconds: 0.01234 becomes "12.3 ms".
std::string Ms(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000.0);
    return text;
}

std::string Sec(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// The shipped levels: Level1.json, Level2.json ... in number order, then any other Level*.json.
std::vector<std::string> ShippedLevelFiles() {
    // The path of Level1 is asked for only to get the folder it lies in.
    const fs::path folder = Engine::Resources::PathOf("LevelConfig/Level1").parent_path();
    std::vector<std::pair<long long, std::string>> files;
    std::error_code ec;
    // The error_code forms do not throw: a missing folder or a failing step sets ec and ends the
    // loop, and the files found up to then are returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("Level", 0) != 0 || it->path().extension() != ".json") continue;
        // The name starts with "Level" and only the extension is cut off, so the stem has at least
        // five characters and substr(5) stays in range. "Level10.json" gives 10 and sorts after
        // "Level2.json", which plain text order would not do. "LevelTest.json" has no number and
        // gets 2^40, which places it behind the numbered levels.
        const auto number = Integer(it->path().stem().string().substr(5));
        files.emplace_back(number ? *number : (1LL << 40), it->path().string());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    for (const auto& [n, path] : files) out.push_back(path);
    return out;
}

// Returns null on failure and puts the reason in error; on success error is left as it was.
std::shared_ptr<const GameConfig> Config(std::string& error) {
    Engine::LoadError e;
    auto config = GameConfig::Load(&e);
    if (!config) error = e.Text();
    return config;
}

// ------------------------------------------------------------------ import-csv

int ImportCsv(const std::vector<std::string>& words) {
    // A sheet that cannot be read stops the import before anything is written. Errors found inside
    // the sheets do not: the levels that ImportLevelCsv still returns are written, and the exit
    // code tells that something was wrong.
    std::string error;
    const auto args = ReadArgs(words, {}, error);
    if (!args || !CheckKnown(*args, {"--out", "--sheet-id", "--gid"}, error)) {
        std::cerr << "corvane-levels import-csv: " << error << "\n" << kUsageText;
        return kUsage;
    }
    const auto out = args->Values.find("--out");
    if (args->Positional.empty() || out == args->Values.end()) {
        std::cerr << "corvane-levels import-csv: give the CSV files and --out DIR\n" << kUsageText;
        return kUsage;
    }
    // All sheets are gathered first because ImportLevelCsv takes them in one call.
    std::vector<CsvSource> sources;
    for (const std::string& file : args->Positional) {
        // A sheet is text of a few kilobytes; anything that is no regular file or far larger is refused.
        Engine::Storage::ReadResult read = Engine::Storage::ReadFile(file, kMaxCsvBytes);
        if (!read.Ok()) {
            std::cerr << file << ": " << (read.NotFound ? "cannot be read" : read.Error) << "\n";
            return kProblems;
        }
        sources.push_back({file, std::move(read.Bytes)});
    }
    CsvImportOptions options;
    if (const auto it = args->Values.find("--sheet-id"); it != args->Values.end()) options.SheetId = it->second;
    if (const auto it = args->Values.find("--gid"); it != args->Values.end()) options.SheetGid = it->second;
    const CsvImport imported = ImportLevelCsv(sources, options);
    for (const std::string& e : imported.Errors) std::cout << e << "\n";
    std::error_code ec;
    fs::create_directories(out->second, ec);
    int written = 0;
    for (const auto& [number, level] : imported.Levels) {
        const std::string path = (fs::path(out->second) / ("Level" + std::to_string(number) + ".json")).string();
        // A level that cannot be written is reported and skipped, and the others still get their
        // turn.
        if (!WriteLevelFile(*level, path, &error)) {
            std::cout << error << "\n";
            continue;
        }
        ++written;
    }
    std::cout << "wrote " << written << (written == 1 ? " level" : " levels") << " to " << out->second;
    if (!imported.Refused.empty()) {
        std::cout << "; not written (errors):";
        for (const int n : imported.Refused) std::cout << " " << n;
    }
    std::cout << "\n";
    // Success needs both: no error in any sheet and every returned level written. With 20 levels
    // returned and 19 written, the result is kProblems even if Errors is empty.
    return imported.Errors.empty() && written == static_cast<int>(imported.Levels.size()) ? kOk : kProblems;
}

// ------------------------------------------------------------------ validate

// What checking one level found, passed from a worker as text: a first line of figures, then the
// lines to print.
struct LevelOutcome {
    // For a file that cannot be read, Number stays 0 and the three solver fields stay at these
    // defaults, since CheckOneFile returns before it fills them.
    int Problems = 0;
    bool Confirmed = false;
    bool Solved = false;
    double Seconds = 0.0;
    std::size_t States = 0;
    int Number = 0;      // the level's number
    double Score = -1;   // its difficulty score; -1 when it was not measured
    bool Hard = false;   // marked Hard
    std::vector<std::string> Lines;

    // The figures carry no names, so Pack and Unpack must keep the same order. A level 12 without
    // problems, confirmed and solved in 0.25 s over 4200 states, with score 5.5 and not Hard,
    // starts with "0 1 1 0.250000 4200 12 5.500000 0". to_string keeps six decimals; finer parts
    // of Seconds and Score are dropped.
    std::string Pack() const {
        std::string text = std::to_string(Problems) + " " + (Confirmed ? "1" : "0") + " " + (Solved ? "1" : "0") + " " +
                           std::to_string(Seconds) + " " + std::to_string(States) + " " + std::to_string(Number) +
                           " " + std::to_string(Score) + " " + (Hard ? "1" : "0") + "\n";
        // The newline is the only separator, so an entry must not contain one: Unpack would read
        // it back as two entries.
        for (const std::string& l : Lines) text += l + "\n";
        return text;
    }
    // The first line is cut off and parsed in a stream of its own, so that reading figures cannot
    // run on into the lines to print. The yes/no fields travel as 0 or 1 and pass through ints.
    static LevelOutcome Unpack(const std::string& text) {
        LevelOutcome o;
        std::istringstream in(text);
        std::string first;
        std::getline(in, first);
        std::istringstream figures(first);
        int confirmed = 0, solved = 0, hard = 0;
        figures >> o.Problems >> confirmed >> solved >> o.Seconds >> o.States >> o.Number >> o.Score >> hard;
        o.Hard = hard != 0;
        o.Confirmed = confirmed != 0;
        o.Solved = solved != 0;
        for (std::string line; std::getline(in, line);) o.Lines.push_back(line);
        return o;
    }
};

// Called from the Work callbacks, so it usually runs in a forked process. It prints nothing and
// puts all it finds into the outcome, which leaves the order of the output to the calling process.
LevelOutcome CheckOneFile(const std::string& file, const GameConfig& config, const BoardLayout& layout,
                          const LevelCheckOptions& options) {
    LevelOutcome o;
    const std::string name = fs::path(file).filename().string();
    std::string readError;
    const auto level = ReadLevelFile(file, readError);
    if (!level) {
        std::istringstream lines(readError);
        // Each line of the read error counts as one problem. Its first file.size() characters,
        // taken to be the path, are replaced by the bare file name: with the 18 characters of
        // "levels/Level3.json", the line "levels/Level3.json: bad" becomes "Level3.json: bad". The
        // min keeps substr in range for a line shorter than the path.
        for (std::string line; std::getline(lines, line); ++o.Problems)
            o.Lines.push_back(name + line.substr(std::min(line.size(), file.size())));
        return o;
    }
    const LevelCheck check = CheckLevel(*level, config, layout, file, options);
    for (const std::string& p : check.Problems) o.Lines.push_back(name + ": " + p);
    for (const std::string& n : check.Notes) o.Lines.push_back(name + ": note: " + n);
    o.Problems = static_cast<int>(check.Problems.size());
    // Without a Solution the outcome stays unsolved, and the level is not measured below.
    if (check.Solution) {
        o.Solved = check.Solution->Found();
        o.Seconds = check.Solution->Search.Seconds;
        o.States = check.Solution->Search.States;
        o.Confirmed = check.Solution->Verified();
    }
    // Only a level with a win and no problem so far is measured; for the others Score stays -1. A
    // breach of the curve is counted after the score is set, so such a level carries both a score
    // and a problem, and the curve command can still plot it.
    if (o.Problems == 0 && o.Solved) {
        const DifficultyMeasure measure = MeasureDifficulty(BoardModel::Build(*level, layout));
        o.Lines.push_back(name + ": difficulty " + measure.Text());
        o.Score = measure.Score;
        // The level holds its place on the set's curve.
        for (const std::string& p : Curve::Problems(level->Level, measure, level->Difficulty)) {
            o.Lines.push_back(name + ": " + p);
            ++o.Problems;
        }
    }
    o.Number = level->Level;
    o.Hard = level->Difficulty == LevelDifficulty::Hard;
    return o;
}

// Checks the files through RunInWorkers and does all the printing in the calling process. A wrong
// option returns kUsage before any level is read; a config or layout that does not load, a failed
// worker run or any counted problem returns kProblems.
int Validate(const std::vector<std::string>& words) {
    std::string error;
    const auto args = ReadArgs(words, {"--no-replay", "--strict-mouths"}, error);
    if (!args || !CheckKnown(*args, {"--max-seconds", "--max-states", "--jobs"}, error)) {
        std::cerr << "corvane-levels validate: " << error << "\n" << kUsageText;
        return kUsage;
    }
    const auto limits = ReadLimits(*args, SolveLimits{3'000'000, 10.0}, error);
    if (!limits) {
        std::cerr << "corvane-levels validate: " << error << "\n";
        return kUsage;
    }
    // --jobs replaces the number of usable cores and may be larger than it. RunInWorkers lowers it
    // to the number of files when there are fewer.
    int jobs = UsableCores();
    if (const auto it = args->Values.find("--jobs"); it != args->Values.end()) {
        const auto v = Integer(it->second);
        if (!v || *v < 1 || *v > 256) {
            std::cerr << "corvane-levels validate: --jobs: '" << it->second
                      << "' is not a whole number from 1 to 256\n";
            return kUsage;
        }
        jobs = static_cast<int>(*v);
    }
    const bool replay = std::find(args->Flags.begin(), args->Flags.end(), "--no-replay") == args->Flags.end();
    const bool wholeSet = args->Positional.empty();
    const std::vector<std::string> files = wholeSet ? ShippedLevelFiles() : args->Positional;
    // Both are loaded before RunInWorkers forks, so each worker inherits them ready for use, and a
    // failure to load is told once instead of by every worker.
    const auto config = Config(error);
    const BoardLayout* layout = BoardLayout::Shared(&error);
    if (!config || !layout) {
        std::cerr << "corvane-levels validate: " << error << "\n";
        return kProblems;
    }
    LevelCheckOptions options;
    options.Limits = *limits;
    options.Replay = replay;
    options.StrictMouths = std::find(args->Flags.begin(), args->Flags.end(), "--strict-mouths") != args->Flags.end();

    const auto began = std::chrono::steady_clock::now();
    int problems = 0, wins = 0;
    // slowest starts below zero so that even a solving time of 0 is recorded. If it is still
    // negative at the end, no level was solved and the summary leaves that part out.
    double solving = 0.0, slowest = -1.0;
    std::size_t slowestStates = 0;
    std::string slowestName;
    // Results are printed in the order of the files, whichever worker finishes first.
    std::map<int, LevelOutcome> waiting;
    // printed is the index of the next file to print, finished the number of results that have
    // come in. finished runs ahead while an earlier file is still being checked.
    int printed = 0, finished = 0;
    Progress progress("validate", static_cast<int>(files.size()));
    WorkerCallbacks callbacks;
    // In a forked worker, changes to captured variables would never reach the calling process, so
    // everything the check finds has to be in the returned text.
    callbacks.Work = [&](int i) {
        return CheckOneFile(files[static_cast<std::size_t>(i)], *config, *layout, options).Pack();
    };
    callbacks.Started = [&](int i) {
        progress.At(finished, fs::path(files[static_cast<std::size_t>(i)]).filename().string());
    };
    callbacks.Done = [&](int i, const std::string& packed) {
        ++finished;
        waiting.emplace(i, LevelOutcome::Unpack(packed));
        // Prints the unbroken run of results that is now at hand. If they arrive as 2, 0, 1, then
        // 2 waits, 0 is printed at once, and 1 is printed with 2 right after it. o refers into the
        // map, so the entry is erased only after its last use.
        for (auto it = waiting.find(printed); it != waiting.end(); it = waiting.find(printed)) {
            const LevelOutcome& o = it->second;
            for (const std::string& line : o.Lines) progress.Print(line);
            problems += o.Problems;
            if (o.Solved) {
                solving += o.Seconds;
                if (o.Seconds > slowest) {
                    slowest = o.Seconds;
                    slowestStates = o.States;
                    slowestName = fs::path(files[static_cast<std::size_t>(printed)]).filename().string();
                }
            }
            // Without replays a win the solver found is all there is to count.
            if (replay ? o.Confirmed : o.Solved) ++wins;
            waiting.erase(it);
            ++printed;
        }
    };
    if (!RunInWorkers(static_cast<int>(files.size()), jobs, callbacks, &error)) {
        // The bar is wiped first, so that the message does not land on the same terminal line.
        progress.Finish();
        std::cout << "corvane-levels validate: " << error << "\n";
        return kProblems;
    }
    progress.Finish();
    // The set's own rules (numbering, items given once) concern the shipped folder as a whole.
    if (wholeSet) {
        // The workers sent back only text, so the levels are read once more here. A file that
        // cannot be read enters the set without a level; its read errors are not printed again,
        // since CheckOneFile has already reported them.
        std::vector<LevelSetEntry> set;
        for (const std::string& file : files) {
            std::string readError;
            set.push_back({file, ReadLevelFile(file, readError)});
        }
        for (const std::string& p : CheckLevelSet(set)) {
            std::cout << p << "\n";
            ++problems;
        }
    }
    // This is elapsed time and includes the rules of the set, while solving adds up the search
    // times of all solved levels. With several workers solving can be the larger of the two.
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::cout << "validated " << files.size() << (files.size() == 1 ? " level: " : " levels: ") << problems
              << " problem" << (problems == 1 ? "" : "s") << "; " << wins << " wins "
              << (replay ? "confirmed by the game" : "found (not replayed)");
    if (slowest >= 0.0)
        std::cout << "; slowest to solve: " << slowestName << " " << Ms(slowest) << ", " << slowestStates << " states";
    // Follows the clamp in RunInWorkers: --jobs 8 with 3 files is reported as 3 cores. The inner
    // max keeps the figure at 1 when there are no files.
    const std::size_t used =
        std::min<std::size_t>(static_cast<std::size_t>(jobs), std::max<std::size_t>(files.size(), 1));
    std::cout << "; solving " << Sec(solving) << ", " << Sec(total) << " in all on " << used
              << (used == 1 ? " core" : " cores") << "\n";
    return problems == 0 ? kOk : kProblems;
}

// ------------------------------------------------------------------ curve

int CurveCommand(const std::vector<std::string>& words) {
    // Uses the same check per level as validate, but prints nothing until all results are in:
    // first the plot, then the problems, then the note on the picture.
    std::string error;
    const auto args = ReadArgs(words, {}, error);
    if (!args || !CheckKnown(*args, {"--png", "--jobs"}, error)) {
        std::cerr << "corvane-levels curve: " << error << "\n" << kUsageText;
        return kUsage;
    }
    int jobs = UsableCores();
    if (const auto it = args->Values.find("--jobs"); it != args->Values.end()) {
        const auto v = Integer(it->second);
        if (!v || *v < 1 || *v > 256) {
            std::cerr << "corvane-levels curve: --jobs: '" << it->second << "' is not a whole number from 1 to 256\n";
            return kUsage;
        }
        jobs = static_cast<int>(*v);
    }
    const std::vector<std::string> files = args->Positional.empty() ? ShippedLevelFiles() : args->Positional;
    const auto config = Config(error);
    const BoardLayout* layout = BoardLayout::Shared(&error);
    if (!config || !layout) {
        std::cerr << "corvane-levels curve: " << error << "\n";
        return kProblems;
    }
    LevelCheckOptions options;  // the solver proves each level; no replays: only the scores are wanted
    options.Replay = false;
    options.Limits = SolveLimits{3'000'000, 10.0};
    // One slot per file, filled by index. Results may arrive in any order, so the waiting map that
    // Validate needs has no counterpart here.
    std::vector<LevelOutcome> outcomes(files.size());
    WorkerCallbacks callbacks;
    callbacks.Work = [&](int i) {
        return CheckOneFile(files[static_cast<std::size_t>(i)], *config, *layout, options).Pack();
    };
    callbacks.Started = [](int) {};
    callbacks.Done = [&](int i, const std::string& packed) {
        outcomes[static_cast<std::size_t>(i)] = LevelOutcome::Unpack(packed);
    };
    if (!RunInWorkers(static_cast<int>(files.size()), jobs, callbacks, &error)) {
        std::cout << "corvane-levels curve: " << error << "\n";
        return kProblems;
    }
    std::vector<CurvePoint> points;
    int problems = 0;
    // Problems are added up over all levels, but only measured ones become points; the -1 of an
    // unmeasured level would otherwise be plotted as a score.
    for (const LevelOutcome& o : outcomes) {
        problems += o.Problems;
        if (o.Score >= 0.0) points.push_back({o.Number, o.Score, o.Hard});
    }
    std::cout << CurvePlotText(points);
    // The levels' problems (off the curve, or worse), by name, under the plot; not their figures or notes.
    for (const LevelOutcome& o : outcomes)
        for (const std::string& line : o.Lines) {
            // Tells the line of figures from a problem that also names the score. 19 is the length
            // of ": difficulty score ", so both searches start at the score itself. In "score 5.5:
            // ..." the first space or colon is the colon, so the line holds figures and is
            // dropped. In "score 5.5 is ..." the space comes first, and the line is printed. A
            // score that ends the line counts as figures, as both searches then find nothing.
            const std::size_t figures = line.find(": difficulty score ");
            const bool measure =
                figures != std::string::npos && line.find(':', figures + 19) == line.find_first_of(" :", figures + 19);
            if (!measure && line.find(": note: ") == std::string::npos) std::cout << line << "\n";
        }
    // The picture is written even when levels have problems. Failing to write it is enough for
    // kProblems, however good the levels are.
    if (const auto it = args->Values.find("--png"); it != args->Values.end()) {
        if (!WriteCurvePng(points, it->second, &error)) {
            std::cout << "corvane-levels curve: --png: " << it->second << ": " << error << "\n";
            return kProblems;
        }
        std::cout << "wrote " << it->second << "\n";
    }
    return problems == 0 ? kOk : kProblems;
}

// ------------------------------------------------------------------ solve

int SolveOne(const std::vector<std::string>& words) {
    std::string error;
    const auto args = ReadArgs(words, {}, error);
    // When the options are right but there is not exactly one file, error is still empty; the
    // message below uses that to tell the two cases apart.
    if (!args || !CheckKnown(*args, {"--max-seconds", "--max-states"}, error) || args->Positional.size() != 1) {
        std::cerr << "corvane-levels solve: " << (error.empty() ? "give one level file" : error) << "\n" << kUsageText;
        return kUsage;
    }
    // Starts from the defaults of SolveLimits itself, while validate and curve write out their own
    // budget.
    const auto limits = ReadLimits(*args, SolveLimits{}, error);
    if (!limits) {
        std::cerr << "corvane-levels solve: " << error << "\n";
        return kUsage;
    }
    const std::string& file = args->Positional[0];
    const auto level = ReadLevelFile(file, error);
    if (!level) {
        std::cout << error << "\n";
        return kProblems;
    }
    // The report is read in a fixed order: an error, then no win, then undecided. The script is
    // printed once these are ruled out but before the verdict of the replay, so a script that the
    // game did not confirm can still be seen.
    const LevelSolveReport report = SolveLevel(*level, file, *limits, true);
    if (!report.Error.empty()) {
        std::cout << file << ": " << report.Error << "\n";
        return kProblems;
    }
    const std::string searched =
        std::to_string(report.Search.States) + " states searched in " + Ms(report.Search.Seconds);
    if (report.Search.Result == SolveResult::Outcome::NoWin) {
        std::cout << file << ": no win without power-ups; " << searched << "\n";
        return kProblems;
    }
    // Exits like a level without a win, but says nothing about the level itself: a larger
    // --max-states or --max-seconds may still settle it.
    if (report.Search.Result == SolveResult::Outcome::Undecided) {
        std::cout << file << ": undecided, the search stopped at its budget; " << searched << "\n";
        return kProblems;
    }
    std::cout << "script: " << report.Script << "\n";
    std::cout << report.Taps << " taps; " << searched << "\n";
    if (!report.Verified()) {
        std::cout << "the game did NOT confirm the win: " << (report.Replayed ? report.Replayed->Detail : "") << "\n";
        return kProblems;
    }
    std::cout << "the game confirms the win\n";
    // The win is already confirmed here, so a layout that does not load only leaves out the
    // difficulty line and the exit code stays kOk.
    const BoardLayout* layout = BoardLayout::Shared(&error);
    if (layout) std::cout << "difficulty: " << MeasureDifficulty(BoardModel::Build(*level, *layout)).Text() << "\n";
    return kOk;
}

// ------------------------------------------------------------------ generate

int Generate(const std::vector<std::string>& words) {
    // Fills GenerateOptions from the words, then lets GenerateLevels hand each finished level to
    // report. The first wrong value sets error and clears ok, the later blocks are skipped, and a
    // single exit prints the message before any file or folder is touched.
    std::string error;
    const auto args = ReadArgs(words, {"--on-curve"}, error);
    if (!args ||
        !CheckKnown(*args,
                    {"--seed", "--difficulty", "--count", "--out", "--number", "--cars", "--tunnels", "--slots",
                     "--colours", "--sizes", "--attempts", "--fill", "--max-states", "--background", "--items",
                     "--rewards-of"},
                    error) ||
        !args->Positional.empty()) {
        // An empty error can only mean that a stray word is left over, so Positional[0] exists
        // when it is used.
        std::cerr << "corvane-levels generate: " << (error.empty() ? "unexpected " + args->Positional[0] : error)
                  << "\n"
                  << kUsageText;
        return kUsage;
    }
    GenerateOptions options;
    // Reads one whole-number option into out and returns whether parsing may go on. An absent
    // option passes unless it is required, and leaves out at its default. The fields differ in
    // type, so the value is checked against lo and hi as a long long before it is cast to the type
    // of the field.
    auto need = [&](const std::string& name, long long lo, long long hi, auto& out, bool required) -> bool {
        const auto it = args->Values.find(name);
        if (it == args->Values.end()) {
            if (required) error = name + ": required";
            return !required;
        }
        const auto v = Integer(it->second);
        if (!v || *v < lo || *v > hi) {
            error = name + ": '" + it->second + "' is not a whole number from " + std::to_string(lo) + " to " +
                    std::to_string(hi);
            return false;
        }
        out = static_cast<std::remove_reference_t<decltype(out)>>(*v);
        return true;
    };
    // The chain of && stops at the first option that fails, so error names that one and the later
    // ones are not read.
    bool ok = need("--seed", 0, (1LL << 62), options.Seed, true) &&
              need("--difficulty", 1, 10, options.Difficulty, true) && need("--count", 1, 1000, options.Count, false) &&
              need("--number", 1, 1000000, options.FirstNumber, false) &&
              need("--tunnels", 0, BoardModel::kMaxTunnels, options.Tunnels, false) &&
              need("--slots", 1, 7, options.Slots, false) && need("--colours", 1, 6, options.Colours, false) &&
              need("--attempts", 1, 100000, options.Attempts, false) &&
              need("--max-states", 1, 1'000'000'000, options.ProofStates, false) &&
              need("--background", 1, 3, options.Background, false);
    // Only a number given on the command line is shifted, 3 to 2 for example; without the option
    // the default stays as it is.
    if (args->Values.count("--background")) options.Background -= 1;  // as in the sheet: 1 to 3
    if (ok) {
        if (const auto it = args->Values.find("--cars"); it != args->Values.end()) {
            // "8-12" gives 8 and 12. "8" has no dash, so substr takes the whole text and hi copies
            // lo. "-5" has its dash at position 0, which leaves an empty lower part that Integer
            // refuses; "12-8" fails because hi is below lo.
            const std::size_t dash = it->second.find('-');
            const auto lo = Integer(it->second.substr(0, dash));
            const auto hi = dash == std::string::npos ? lo : Integer(it->second.substr(dash + 1));
            if (!lo || !hi || *lo < 1 || *hi < *lo || *hi > BoardModel::kMaxLotCars) {
                error = "--cars: expected N or MIN-MAX (1 to 64), got '" + it->second + "'";
                ok = false;
            } else {
                options.MinCars = static_cast<int>(*lo);
                options.MaxCars = static_cast<int>(*hi);
            }
        }
        if (const auto it = args->Values.find("--sizes"); ok && it != args->Values.end()) {
            // "4,6,10" (alike) or "4:6,6:3,10:1" (weights).
            std::string list = it->second;
            // With the commas turned into spaces, >> yields one word per entry and passes over
            // empty ones: "4:6,,10" gives "4:6" and "10".
            std::replace(list.begin(), list.end(), ',', ' ');
            std::istringstream in(list);
            for (std::string w; ok && in >> w;) {
                // "4:6" splits into size "4" and weight 6, which goes to SizeMix[0]. "10" has no
                // colon, so substr takes the whole word and the weight is 1, for SizeMix[2]. Any
                // other size gets index -1 and is refused.
                const std::size_t colon = w.find(':');
                const std::string size = w.substr(0, colon);
                const auto weight =
                    colon == std::string::npos ? std::optional<double>(1.0) : Number(w.substr(colon + 1));
                const int index = size == "4" ? 0 : size == "6" ? 1 : size == "10" ? 2 : -1;
                if (index < 0 || !weight || *weight < 0.0) {
                    error = "--sizes: '" + w + "' is not a car size (4, 6 or 10) with an optional weight (4:3)";
                    ok = false;
                } else {
                    // Only the sizes named are written; the others keep what GenerateOptions gave
                    // them. A size named twice keeps its last weight.
                    options.SizeMix[static_cast<std::size_t>(index)] = *weight;
                }
            }
            if (ok && options.SizeMix[0] + options.SizeMix[1] + options.SizeMix[2] <= 0.0) {
                error = "--sizes: every weight is 0";
                ok = false;
            }
        }
        if (const auto it = args->Values.find("--items"); ok && it != args->Values.end()) {
            // "0" or "3,17": the collection items that winning the level unlocks.
            std::string list = it->second;
            std::replace(list.begin(), list.end(), ',', ' ');
            std::istringstream in(list);
            for (std::string w; ok && in >> w;) {
                const auto id = Integer(w);
                // The length is tested before the item is added, so the list never grows past
                // MaxItemRewards and the error names the first item too many. The bound of
                // INT32_MAX makes the cast below exact.
                if (!id || *id < 0 || *id > INT32_MAX ||
                    options.ItemRewards.size() >= LevelLimits::MaxItemRewards) {
                    error = "--items: '" + w + "' is not an item (items count from 0; at most " +
                            std::to_string(LevelLimits::MaxItemRewards) + " of them)";
                    ok = false;
                } else {
                    options.ItemRewards.push_back(static_cast<std::int32_t>(*id));
                }
            }
            // A value of nothing but commas or spaces yields no word and so no error in the loop;
            // the empty list is caught here.
            if (ok && options.ItemRewards.empty()) {
                error = "--items: no item given";
                ok = false;
            }
        }
        if (const auto it = args->Values.find("--fill"); ok && it != args->Values.end()) {
            const auto v = Number(it->second);
            if (!v || *v <= 0.0 || *v > 1.0) {
                error = "--fill: '" + it->second + "' is not a share of the lot above 0 and at most 1";
                ok = false;
            } else {
                options.Fill = *v;
            }
        }
    }
    if (!ok) {
        std::cerr << "corvane-levels generate: " << error << "\n" << kUsageText;
        return kUsage;
    }
    options.OnCurve = std::find(args->Flags.begin(), args->Flags.end(), "--on-curve") != args->Flags.end();
    // Stays null without --rewards-of; report tests it before it copies the gold fields.
    std::shared_ptr<LevelConfig> rewardsOf;
    // Runs after the options are read, so the items and background of the file replace those of
    // --items and --background. A file that cannot be read gives kProblems without the usage text,
    // as the command line itself was well formed.
    if (const auto it = args->Values.find("--rewards-of"); it != args->Values.end()) {
        rewardsOf = ReadLevelFile(it->second, error);
        if (!rewardsOf) {
            std::cerr << "corvane-levels generate: --rewards-of: " << error << "\n";
            return kProblems;
        }
        options.ItemRewards = rewardsOf->ItemRewards;
        // Taken over as the level holds it, without the subtraction done for --background.
        options.Background = static_cast<int>(rewardsOf->BackgoundType);
    }
    const auto config = Config(error);
    const BoardLayout* layout = BoardLayout::Shared(&error);
    if (!config || !layout) {
        std::cerr << "corvane-levels generate: " << error << "\n";
        return kProblems;
    }
    const auto out = args->Values.find("--out");
    if (out != args->Values.end()) {
        // Refused before any level is made: a folder that cannot be made would lose them all.
        std::error_code ec;
        fs::create_directories(out->second, ec);
        // If making the folder failed, || skips the second test, so ec still holds the first error
        // for the message. The second test covers a path that exists but is no folder.
        if (ec || !fs::is_directory(out->second, ec)) {
            std::cerr << "corvane-levels generate: --out: cannot make the folder '" << out->second
                      << "': " << (ec ? ec.message() : "it is not a folder") << "\n";
            return kProblems;
        }
    }
    // Named, not bound: clang before 16 cannot capture a structured binding in a lambda.
    const std::pair<double, double> band = ScoreBand(options.Difficulty);
    const double lo = band.first, hi = band.second;
    auto nameOf = [](int number) { return "Level" + std::to_string(number) + ".json"; };
    Progress progress("generate", options.Count);
    // Shows the first level as being at hand while it is made; report moves the bar only once a
    // level is finished.
    progress.At(0, nameOf(options.FirstNumber));
    bool written = true;
    // Each level is written as soon as it is proven.
    const GenerateProgress report = [&](int done, int count, const GeneratedLevel& g) {
        // Items and background went in through the options, but the gold is set on the finished
        // level. This has to stay ahead of WriteLevelFile below, or the file would keep the gold
        // values the level was generated with.
        if (rewardsOf) {
            g.Level->GoldReward = rewardsOf->GoldReward;
            g.Level->GoldRevive = rewardsOf->GoldRevive;
        }
        const std::string name = nameOf(g.Level->Level);
        // The cars of all tunnels together: two tunnels with 3 and 4 cars give 7.
        const std::size_t queued = [&] {
            std::size_t n = 0;
            for (const TunnelData& t : g.Level->TunnelDatas) n += t.TunnelCars.size();
            return n;
        }();
        std::ostringstream line;
        // Only a count of 1 takes the singular; 0 gives "0 cars".
        auto counted = [](std::size_t n, const char* one, const char* many) {
            return std::to_string(n) + " " + (n == 1 ? one : many);
        };
        // The remark after the difficulty depends on the aim. With --on-curve the level is held
        // against the curve at its own number; otherwise its score has to lie from lo to hi, both
        // included. A miss only adds the remark: the level is still printed, written if --out was
        // given, and does not change the exit code.
        line << name << ": " << counted(g.Level->CarDatas.size(), "car", "cars") << " in the lot, "
             << counted(g.Level->TunnelDatas.size(), "tunnel", "tunnels") << " with " << counted(queued, "car", "cars")
             << ", " << counted(g.Level->ColorMapping.Count(), "colour", "colours") << ", "
             << counted(static_cast<std::size_t>(g.Level->UnlockedParkingSlot), "slot", "slots") << ", "
             << counted(g.Level->CustomerOrder.size(), "passenger", "passengers") << "; "
             << g.Measure.Text()
             << (options.OnCurve ? (Curve::Problems(g.Level->Level, g.Measure, g.Level->Difficulty).empty()
                                        ? ""
                                        : " (off the curve)")
                 : g.Measure.Score >= lo && g.Measure.Score <= hi ? ""
                                                                  : " (outside the band asked for)")
             << "; "
             << g.Attempts << " attempts";
        progress.Print(line.str());
        progress.Print("  script: " + g.Script);
        // A failed write does not end the run; written remembers it for the exit code. Without
        // --out the level appears only as the lines printed above.
        if (out != args->Values.end() && !WriteLevelFile(*g.Level, (fs::path(out->second) / name).string(), &error)) {
            progress.Print(error);
            written = false;
        }
        // done counts from 0 and stands for the level just finished. With --count 3, a done of 0
        // moves the bar to 1 of 3 and names the next number. After the last level there is no next
        // one to name, and Finish wipes the bar.
        if (done + 1 < count) progress.At(done + 1, nameOf(g.Level->Level + 1));
    };
    const std::vector<GeneratedLevel> levels = GenerateLevels(options, *config, *layout, &error, report);
    progress.Finish();
    // Levels are written as they come, so with --out the files written before GenerateLevels fell
    // short stay in the folder.
    if (static_cast<int>(levels.size()) < options.Count) {
        std::cout << "corvane-levels generate: " << error << "\n";
        return kProblems;
    }
    return written ? kOk : kProblems;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    // No words at all is a wrong command line, with the usage on stderr and exit code 2. Asking
    // for help prints the same text to stdout and exits with 0.
    if (words.empty() || words[0] == "--help" || words[0] == "-h") {
        (words.empty() ? std::cerr : std::cout) << kUsageText;
        return words.empty() ? kUsage : kOk;
    }
    // The game's log lines (a replay's "Win") are not the tool's output.
    Engine::Log::SetStderrEnabled(false);
    // Like corvane-sim, the tool depends on nothing of the device and keeps nothing there: the car
    // templates it measures read their settings from memory, and no data folder is made.
    Engine::Settings::KeepInMemory();
    // These settings are made before any command runs, so the processes that validate and curve
    // fork start out with them as well.
    KeepLogQuietAfterReplay(true);
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    // Starts as kUsage, so the branch for an unknown command only has to print its message.
    int code = kUsage;
    if (words[0] == "import-csv") {
        code = ImportCsv(rest);
    } else if (words[0] == "validate") {
        code = Validate(rest);
    } else if (words[0] == "solve") {
        code = SolveOne(rest);
    } else if (words[0] == "generate") {
        code = Generate(rest);
    } else if (words[0] == "curve") {
        code = CurveCommand(rest);
    } else {
        std::cerr << "corvane-levels: unknown command '" << words[0] << "'\n" << kUsageText;
    }
    return code;
}
