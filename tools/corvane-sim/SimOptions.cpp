/*
 * Turns the simulator's command line and its action scripts into checked values before a run
 * begins. ParseSimOptions walks the arguments and passes the text of --do or --script to
 * ParseSimActions, which cuts it into pieces and gives the words of each to ReadVerb. The small
 * number readers answer nullopt for bad text, and their callers turn that into a message for the
 * user. Parsing ends at the first mistake, with the message in error, and nothing is kept between
 * calls.
 */
#include "tools/corvane-sim/SimOptions.h"

#include "engine/Storage.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// Moves both ends inwards until they meet a visible character; text of blanks alone gives an empty
// string. The cast matters because isspace is undefined for negative char values, which bytes
// above 127 can be.
std::string Trim(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(b, e - b);
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The whole text must be a number: '1.5s' stops at 's' and is refused, and so are empty text, a
// leading '+' and blanks. from_chars ignores the locale, so the decimal sign is always a point. It
// also accepts 'inf' and 'nan', hence the isfinite test.
std::optional<double> ReadNumber(const std::string& text) {
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Accepts whole numbers from 0 to the largest int. '-1' is read but then refused, '3.5' stops at
// the point, and a value too large for int sets ec.
std::optional<int> ReadIndex(const std::string& text) {
    int v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size() || v < 0) return std::nullopt;
    return v;
}

// One action without its "at T" prefix; an empty string when it reads, otherwise why not.
std::string ReadVerb(const std::vector<std::string>& w, std::size_t from, SimAction& action) {
    // Cannot wrap around: from is 0, or 2 when the caller has already found both 'at' and its
    // number. For 'at 5' alone n is 0, which the next check reports.
    const std::size_t n = w.size() - from;
    auto word = [&](std::size_t i) -> const std::string& { return w[from + i]; };
    if (n == 0) return "an action is missing after 'at T'";
    if (word(0) == "tap") {
        // The count is tested first, so word(1) and word(2) are read only when they exist. The
        // other branches rely on the same order.
        if (n != 3 || (word(1) != "car" && word(1) != "slot")) return "expected 'tap car I' or 'tap slot K'";
        const auto index = ReadIndex(word(2));
        if (!index) return "'" + word(2) + "' is not an index (0, 1, 2 ...)";
        action.Type = word(1) == "car" ? SimAction::Kind::TapCar : SimAction::Kind::TapSlot;
        action.Index = *index;
        return {};
    }
    if (word(0) == "press") {
        if (n != 3) return "expected 'press X Y'";
        const auto x = ReadNumber(word(1));
        const auto y = ReadNumber(word(2));
        if (!x || !y) return "'press' takes two numbers (screen pixels)";
        action.Type = SimAction::Kind::Press;
        // Negative and fractional positions pass, since the size of the screen is not known here.
        action.X = static_cast<float>(*x);
        action.Y = static_cast<float>(*y);
        return {};
    }
    if (word(0) == "continue" || word(0) == "retry" || word(0) == "sort" || word(0) == "shuffle" ||
        word(0) == "helicopter" || word(0) == "hint") {
        if (n != 1) return "'" + word(0) + "' takes nothing after it";
        // Helicopter is the last arm and catches whatever the condition above lets in. A new word
        // added there needs its own arm here, or it will be read as Helicopter.
        action.Type = word(0) == "continue" ? SimAction::Kind::Continue
                      : word(0) == "retry"  ? SimAction::Kind::Retry
                      : word(0) == "sort"   ? SimAction::Kind::Sort
                      : word(0) == "shuffle" ? SimAction::Kind::Shuffle
                      : word(0) == "hint"    ? SimAction::Kind::Hint
                                             : SimAction::Kind::Helicopter;
        return {};
    }
    if (word(0) == "choose") {
        if (n != 3 || word(1) != "car") return "expected 'choose car I'";
        const auto index = ReadIndex(word(2));
        if (!index) return "'" + word(2) + "' is not an index (0, 1, 2 ...)";
        action.Type = SimAction::Kind::ChooseCar;
        // Only the form of the index is checked; whether such a car exists cannot be told without
        // a board.
        action.Index = *index;
        return {};
    }
    if (word(0) == "ui") {
        if (n < 2) return "expected 'ui NAME' (a button's object name or label)";
        action.Type = SimAction::Kind::Ui;
        action.Name = word(1);
        // The words are joined again with single spaces, so 'ui Play   now' gives the name 'Play
        // now'. Runs of blanks inside a label do not survive.
        for (std::size_t i = 2; i < n; ++i) action.Name += " " + word(i);
        return {};
    }
    if (word(0) == "background" || word(0) == "foreground") {
        if (n != 1) return "'" + word(0) + "' takes nothing after it";
        action.Type = word(0) == "background" ? SimAction::Kind::Background : SimAction::Kind::Foreground;
        return {};
    }
    if (word(0) == "wait") {
        if (n != 2) return "expected 'wait T'";
        const auto t = ReadNumber(word(1));
        // Zero is a valid wait; only negative or unreadable times are refused.
        if (!t || *t < 0.0) return "'" + word(1) + "' is not a number of seconds";
        action.Type = SimAction::Kind::Wait;
        action.Seconds = *t;
        return {};
    }
    return "unknown action '" + word(0) +
           "' (tap car I, tap slot K, press X Y, continue, retry, wait T, sort, shuffle, helicopter, choose car I, ui NAME, background, foreground)";
}

}  // namespace

// Splits text into actions, in the order written, and gives nullopt with error set at the first
// one that does not read. Blank text is no mistake and gives an empty list. where opens each
// message, and lineBreaks is set for script files, where line ends separate actions and '#' starts
// a comment. For example, 'tap car 1; at 2 retry' gives a TapCar with index 1, then a Retry with
// At = 2.
std::optional<std::vector<SimAction>> ParseSimActions(const std::string& text, const std::string& where, bool lineBreaks,
                                                      std::string& error) {
    std::vector<SimAction> actions;
    // The line is stored with each piece because it cannot be recovered after the split, and
    // messages about a script name it.
    std::vector<std::pair<int, std::string>> pieces;  // line, text
    int line = 1;
    std::string current;
    bool comment = false;
    for (const char c : text + ";") {
        // Tested before the comment flag, because a line end is what closes a comment. Without
        // lineBreaks a newline is an ordinary character, which Trim and Words later treat as blank
        // space.
        if (lineBreaks && c == '\n') {
            pieces.emplace_back(line, current);
            current.clear();
            comment = false;
            ++line;
            continue;
        }
        // Skips a ';' inside a comment too, so remarks may contain semicolons without starting an
        // action.
        if (comment) continue;
        if (lineBreaks && c == '#') {
            comment = true;
            continue;
        }
        if (c == ';') {
            pieces.emplace_back(line, current);
            current.clear();
            continue;
        }
        current += c;
    }
    int number = 0;
    for (const auto& [lineNumber, piece] : pieces) {
        const std::string trimmed = Trim(piece);
        if (trimmed.empty()) continue;
        // Counts only pieces with content, so in ';;retry' the retry is action 1, as a reader
        // would count it.
        ++number;
        const std::vector<std::string> w = Words(trimmed);
        SimAction action;
        // Keeps the action as written, including an 'at T' prefix.
        action.Text = trimmed;
        std::size_t from = 0;
        // w[0] exists because blank pieces were skipped above. A lone 'at' has no second word and
        // takes the same error path as a bad number.
        if (w[0] == "at") {
            const auto t = w.size() > 1 ? ReadNumber(w[1]) : std::nullopt;
            if (!t || *t < 0.0) {
                error = where + (lineBreaks ? ":" + std::to_string(lineNumber) : "") + ": action " + std::to_string(number) +
                        " '" + trimmed + "': 'at' needs a number of seconds";
                return std::nullopt;
            }
            // Times are taken as given; nothing here demands that they rise from one action to the
            // next.
            action.At = *t;
            from = 2;
        }
        if (const std::string why = ReadVerb(w, from, action); !why.empty()) {
            // A bad second action in --do reads "--do: action 2 'tap bus 1': expected 'tap car I'
            // or 'tap slot K'". For a script the line follows the file name, as in 'run.txt:3:
            // action 2'.
            error = where + (lineBreaks ? ":" + std::to_string(lineNumber) : "") + ": action " + std::to_string(number) +
                    " '" + trimmed + "': " + why;
            return std::nullopt;
        }
        actions.push_back(std::move(action));
    }
    return actions;
}

// args must not include the program's name, since its first element is already read as an option.
// When most options are repeated the last value wins; --do and --script are the exception.
std::optional<SimOptions> ParseSimOptions(const std::vector<std::string>& args, std::string& error) {
    SimOptions o;
    bool haveScript = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Copies the argument after the current option into out and steps over it. When there is
        // none it sets error and leaves i alone, and the caller returns nullopt.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) {
                error = a + ": a value is missing";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Does not end the loop, so a mistake in a later argument is still reported instead of
            // the help being shown.
            o.Help = true;
        } else if (a == "--solve") {
            o.Solve = true;
        } else if (a == "--verbose") {
            o.Verbose = true;
        } else if (a == "--level") {
            if (!value(v)) return std::nullopt;
            const auto n = ReadIndex(v);
            // ReadIndex lets 0 through, but levels count from 1.
            if (!n || *n < 1) {
                error = "--level: '" + v + "' is not a level number (1, 2, 3 ...)";
                return std::nullopt;
            }
            o.Level = *n;
        } else if (a == "--level-file") {
            if (!value(v)) return std::nullopt;
            o.LevelFile = v;
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            // Read as unsigned 64-bit, so 0 and the full range up to 2^64 - 1 are accepted, while
            // a minus sign or a larger number is refused.
            std::uint64_t seed = 0;
            const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
            if (ec != std::errc() || ptr != v.data() + v.size()) {
                error = "--seed: '" + v + "' is not a whole number";
                return std::nullopt;
            }
            o.Seed = seed;
        } else if (a == "--do" || a == "--script") {
            // One flag covers both options, so a second script of either kind is refused instead
            // of replacing or extending the first.
            if (haveScript) {
                error = a + ": give either --do or --script, once";
                return std::nullopt;
            }
            haveScript = true;
            if (!value(v)) return std::nullopt;
            std::string text = v;
            if (a == "--script") {
                // A script is a few lines; a FIFO or a device under its name is refused, not read for ever.
                Engine::Storage::ReadResult read = Engine::Storage::ReadFile(v, std::size_t{1} << 20);
                if (!read.Ok()) {
                    // A missing file gets a message built from its path; for other failures the
                    // reader's own text is passed on.
                    error = read.NotFound ? v + ": cannot be read" : read.Error;
                    return std::nullopt;
                }
                text = std::move(read.Bytes);
            }
            // Messages are labelled with '--do' or the script's path. Only a script gets line
            // handling, so in --do text '#' is an ordinary character.
            auto actions = ParseSimActions(text, a == "--do" ? "--do" : v, a == "--script", error);
            if (!actions) return std::nullopt;
            o.Actions = std::move(*actions);
        } else if (a == "--until") {
            if (!value(v)) return std::nullopt;
            // The three words are tried before the number. Zero seconds is accepted, and a
            // negative or unreadable value falls through to the error.
            if (v == "win") {
                o.UntilMode = SimOptions::Until::Win;
            } else if (v == "lose") {
                o.UntilMode = SimOptions::Until::Lose;
            } else if (v == "end") {
                o.UntilMode = SimOptions::Until::End;
            } else if (const auto s = ReadNumber(v); s && *s >= 0.0) {
                o.UntilMode = SimOptions::Until::Seconds;
                o.UntilSeconds = *s;
            } else {
                error = "--until: expected win, lose, end or a number of seconds, got '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--trace") {
            if (!value(v)) return std::nullopt;
            o.TracePath = v;
        } else if (a == "--state") {
            if (!value(v)) return std::nullopt;
            o.StatePath = v;
        } else if (a == "--ads") {
            if (!value(v)) return std::nullopt;
            if (v == "watch") {
                o.AdsMode = SimOptions::Ads::Watch;
            } else if (v == "fail") {
                o.AdsMode = SimOptions::Ads::Fail;
            } else if (v == "none") {
                o.AdsMode = SimOptions::Ads::None;
            } else {
                error = "--ads: expected watch, fail or none, got '" + v + "'";
                return std::nullopt;
            }
        } else {
            error = a + ": unknown option";
            return std::nullopt;
        }
    }
    // Returns before the level check, so --help and --solve are accepted with no level, and even
    // with both level options.
    if (o.Help || o.Solve) return o;
    // The two sides are equal when both options are given and also when neither is, so this one
    // test refuses both cases.
    if (o.Level.has_value() == o.LevelFile.has_value()) {
        error = "give exactly one of --level N and --level-file PATH";
        return std::nullopt;
    }
    return o;
}

// The adjacent literals form one static string, so the pointer stays valid for the whole run and
// must not be freed. The text is separate from the parser, so a change to an option or action has
// to be made here as well.
const char* SimUsage() {
    return "usage: corvane-sim (--level N | --level-file PATH) [--seed S] [--do \"ACTIONS\" | --script FILE]\n"
           "                   [--until win|lose|end|SECONDS] [--trace FILE] [--state FILE]\n"
           "                   [--ads watch|fail|none] [--solve] [--verbose]\n"
           "ACTIONS, separated by ';' (in a script file also by line ends, '#' starts a comment):\n"
           "  at T ACTION   T game seconds after the board first became touchable\n"
           "  ACTION        as soon as the board has settled after the previous action\n"
           "  tap car I | tap slot K | press X Y | continue | retry | wait T\n"
           "  sort | shuffle | helicopter   perform the power-up (the stock is not consulted)\n"
           "  hint          tap the car the hint names (free); the trace gets hint {car}, car null when no\n"
           "                win is left\n"
           "  choose car I  tap car I while the helicopter waits for its choice (cars out of tunnels are\n"
           "                numbered after the level's cars, in the order they come out)\n"
           "--until SECONDS counts from the moment the board first became touchable; the default is 'end'.\n"
           "--state FILE writes the final board: cars, slots, tunnels with the cars still inside, the line.\n"
           "Without --until SECONDS the run also stops once the script is done and the board has stood still\n"
           "for 3 game seconds.\n"
           "Exit status: 0 won, 1 lost, 3 not decided when the run stopped, 2 bad input.\n";
}
