/*
 * Turns CSV sheets into level configurations, collecting errors instead of stopping at the first.
 * ParseCsv splits the text into rows and remembers the line each began on; a SheetReader then maps
 * the header's columns, so that cells are fetched by column and not by position. Each data row
 * goes to the Draft of its level number, and the drafts are shared by all sources. Finish runs
 * after the last source, because tunnel order, colour mapping and passenger counts depend on a
 * level's complete rows. A draft marked Failed at any step ends up in Refused and not in Levels.
 */
#include "tools/corvane-levels/LevelCsv.h"

#include "engine/Math.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

namespace {

// ------------------------------------------------------------------ text helpers

std::string Trim(std::string_view text) {
    // The kept part is the range from b up to but not including e; blank text makes them meet and
    // gives an empty string. The casts are needed because isspace is undefined for negative char
    // values.
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return std::string(text.substr(b, e - b));
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Counts as spreadsheets do, with no digit for zero, hence the n - 1 in both steps. Index 25 gives
// Z and 26 gives AA; index 27 starts with n = 28, writes B, goes on with n = 1 and puts A in
// front: AB.
std::string ColumnLetter(std::size_t index) {
    std::string letters;
    std::size_t n = index + 1;
    while (n > 0) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return letters;
}

// Takes the text as a number only when it is used up to its end, so "12a" and "1.5" give nothing,
// as does a value too large for long long.
std::optional<long long> ReadInteger(const std::string& text) {
    std::string_view v(text);
    // from_chars does not accept a leading plus sign, so it is taken off first.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    long long n = 0;
    const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc() || ptr != v.data() + v.size()) return std::nullopt;
    return n;
}

// from_chars ignores the locale, so the decimal sign is '.' on any machine; "1,5" stops at the
// comma and is refused.
std::optional<float> ReadNumber(const std::string& text) {
    std::string_view v(text);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    float n = 0.f;
    const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The isfinite test is needed because from_chars also reads "inf" and "nan".
    if (v.empty() || ec != std::errc() || ptr != v.data() + v.size() || !std::isfinite(n)) return std::nullopt;
    return n;
}

// Accepts a colour's number or its name in any case. A number out of range is refused at once and
// never tried as a name.
std::optional<ColorType> ReadColour(const std::string& text) {
    if (const auto n = ReadInteger(text)) {
        if (*n >= 0 && *n < ColorTypeCount) return static_cast<ColorType>(*n);
        return std::nullopt;
    }
    const std::string lower = Lower(text);
    for (int i = 0; i < ColorTypeCount; ++i)
        if (Lower(ColorTypeName(static_cast<ColorType>(i))) == lower) return static_cast<ColorType>(i);
    return std::nullopt;
}

// The names follow ColorTypeCount, but the digits in the text are fixed and have to be kept in
// step by hand.
std::string ColourList() {
    std::string names;
    for (int i = 0; i < ColorTypeCount; ++i) names += (i ? ", " : "") + ColorTypeName(static_cast<ColorType>(i));
    return names + " or 0-9";
}

// Commas, semicolons and white space all separate, and a run of them counts as one: "Red*4;
// Blue,,Green" gives three tokens. A blank inside "Red *4" splits it into two.
std::vector<std::string> Tokens(std::string text) {
    for (char& c : text)
        if (c == ',' || c == ';') c = ' ';
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The config keeps positions as text with three parts; the sheet gives x and z, and the middle one
// is 0.
std::string PositionText(float x, float z) {
    return "(" + Engine::NumberText::General(x) + ", 0, " + Engine::NumberText::General(z) + ")";
}
std::string RotationText(float angle) { return "(0, " + Engine::NumberText::General(angle) + ", 0)"; }

// ------------------------------------------------------------------ the sheet's columns

enum class Column {
    // The values serve as indices into kColumnNames and SheetReader's _index, so their order is
    // part of the code.
    Level,
    Record,
    Difficulty,
    Slots,
    Background,
    GoldReward,
    GoldRevive,
    Seats,
    Color,
    X,
    Z,
    Angle,
    Tunnel,
    Value
};
// Same order as Column: ReadHeader finds a name here and uses its place as the column's index. A
// new column needs an entry in both lists and a larger size.
constexpr std::array<std::string_view, 14> kColumnNames{"Level",      "Record",     "Difficulty", "Slots", "Background",
                                                        "GoldReward", "GoldRevive", "Seats",      "Color", "X",
                                                        "Z",          "Angle",      "Tunnel",     "Value"};

// Same order as kRecordNames, since the import casts a name's place in that table to a Record.
enum class Record { Level, Car, Tunnel, TunnelCar, Line, Colors, Items };
// Written in lower case because the cell is lowered before it is compared.
constexpr std::array<std::string_view, 7> kRecordNames{"level", "car",    "tunnel", "tunnelcar",
                                                       "line",  "colors", "items"};

// Which columns each record reads; the rest must stay empty.
std::set<Column> ColumnsOf(Record r) {
    // Level and Record are not listed: the import passes over them when it looks for cells that a
    // row must leave empty.
    switch (r) {
        case Record::Level:
            return {Column::Difficulty, Column::Slots, Column::Background, Column::GoldReward, Column::GoldRevive};
        case Record::Car:
            return {Column::Seats, Column::Color, Column::X, Column::Z, Column::Angle};
        case Record::Tunnel:
            return {Column::X, Column::Z, Column::Angle, Column::Tunnel};
        case Record::TunnelCar:
            return {Column::Tunnel, Column::Seats, Column::Color};
        case Record::Line:
        case Record::Colors:
        case Record::Items:
            return {Column::Value};
    }
    return {};
}

// ------------------------------------------------------------------ one level being read

struct DraftTunnel {
    // The name as the sheet writes it, compared exactly, so "a" and "A" are two tunnels.
    std::string Name;
    int Row = 0;  // of its `tunnel` row; 0 while only its cars have been seen
    // Gives the error a place to point to when the tunnel row never comes.
    int FirstCarRow = 0;
    int Order = 0;  // place of its `tunnel` row among the level's tunnel rows
    TunnelData Data;
};

// What has been gathered for one level number. File lines count from 1, so a row field of 0 means
// that no such row has been seen.
struct Draft {
    std::string File;
    int FirstRow = 0;
    int LevelRow = 0, ColorsRow = 0, ItemsRow = 0;
    // Set by any error tied to the level. Reading goes on afterwards so that further errors show
    // up, but the level is refused at the end.
    bool Failed = false;
    LevelConfig Config;
    std::vector<DraftTunnel> Tunnels;
    // Set once a colors row has been read, even one without a usable colour; without it the order
    // of first appearance is used.
    std::optional<std::vector<ColorType>> Colors;
    // Hands out DraftTunnel::Order, one number for each tunnel row accepted.
    int TunnelRows = 0;

    // Finds the tunnel or adds an empty one, so its own row and its cars' rows may come in either
    // order. The reference points into the vector, and a later call that adds a tunnel can leave
    // it dangling; use it before calling again.
    DraftTunnel& TunnelNamed(const std::string& name) {
        for (DraftTunnel& t : Tunnels)
            if (t.Name == name) return t;
        Tunnels.push_back(DraftTunnel{name, 0, 0, 0, {}});
        return Tunnels.back();
    }
};

// One file being read: its name, columns and the place where errors go.
class SheetReader {
public:
    // Keeps references, so the source and the error list must outlive the reader.
    SheetReader(const CsvSource& source, std::vector<std::string>& errors) : _source(source), _errors(errors) {}

    void Error(int row, const std::string& text) {
        // A cell may hold any amount of text; the message quotes its start.
        _errors.push_back(_source.Name + ":" + std::to_string(row) + ": " + Engine::ShortMessage(text, 300));
    }
    void Error(int row, Column column, const std::string& text) {
        // A column that the header lacks can still be reported, as when a needed cell is absent;
        // the letter is left out then. With Seats as the eighth column, the text begins "column
        // Seats (H)".
        const auto index = _index[static_cast<std::size_t>(column)];
        Error(row, "column " + std::string(kColumnNames[static_cast<std::size_t>(column)]) +
                       (index ? " (" + ColumnLetter(*index) + ")" : std::string()) + ": " + text);
    }

    // False when the header cannot be used (the file is skipped).
    bool ReadHeader(const std::vector<std::string>& cells, int row) {
        _headerRow = row;
        // Faults are gathered in ok instead of returning at the first, so one import shows them
        // all.
        bool ok = true;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::string name = Trim(cells[i]);
            // A column without a title is allowed as long as it stays empty; HasStrayCell reports
            // values under it.
            if (name.empty()) continue;
            std::optional<std::size_t> found;
            for (std::size_t c = 0; c < kColumnNames.size(); ++c)
                if (Lower(std::string(kColumnNames[c])) == Lower(name)) found = c;
            if (!found) {
                Error(row, "column " + ColumnLetter(i) + ": unknown column '" + name + "'");
                ok = false;
            } else if (_index[*found]) {
                // The first column of that name keeps its place.
                Error(row, "column " + ColumnLetter(i) + ": '" + name + "' is already column " +
                               ColumnLetter(*_index[*found]));
                ok = false;
            } else {
                _index[*found] = i;
            }
        }
        // Other columns may be missing; their cells then read as empty, and a record that needs
        // one reports it.
        for (const Column required : {Column::Level, Column::Record})
            if (!_index[static_cast<std::size_t>(required)]) {
                Error(row, "the header has no column " + std::string(kColumnNames[static_cast<std::size_t>(required)]));
                ok = false;
            }
        return ok;
    }

    // Gives an empty string both for a column not in the header and for a row that ends before it,
    // so callers need no bounds test.
    std::string Cell(const std::vector<std::string>& cells, Column column) const {
        const auto index = _index[static_cast<std::size_t>(column)];
        return index && *index < cells.size() ? Trim(cells[*index]) : std::string();
    }
    int HeaderRow() const { return _headerRow; }
    // Reads the index without testing it, so call it only after ReadHeader has returned true.
    // Counts from 1.
    int LevelColumnNumber() const { return static_cast<int>(*_index[static_cast<std::size_t>(Column::Level)]) + 1; }
    // Cells beyond the header's columns.
    bool HasStrayCell(const std::vector<std::string>& cells, std::size_t& which) const {
        // Stops at the first filled cell that no header column claims, and writes its place to
        // which only when it returns true.
        for (std::size_t i = 0; i < cells.size(); ++i) {
            bool known = false;
            for (const auto& index : _index) known = known || (index && *index == i);
            if (!known && !Trim(cells[i]).empty()) {
                which = i;
                return true;
            }
        }
        return false;
    }

private:
    const CsvSource& _source;
    std::vector<std::string>& _errors;
    // For each Column, the place of its cell in a row; empty when the header does not name it.
    // ReadHeader fills it once per file.
    std::array<std::optional<std::size_t>, kColumnNames.size()> _index{};
    int _headerRow = 0;
};

// ------------------------------------------------------------------ the records

void ReadRecord(SheetReader& sheet, Draft& draft, Record record, const std::vector<std::string>& cells, int row) {
    // Pairs the message with the Failed mark; reporting through the sheet alone would let a faulty
    // level through.
    auto fail = [&](Column column, const std::string& text) {
        sheet.Error(row, column, text);
        draft.Failed = true;
    };
    auto failRow = [&](const std::string& text) {
        sheet.Error(row, text);
        draft.Failed = true;
    };
    // Without a fallback an empty cell is an error. Text that is not a number is an error either
    // way and returns nothing, so a caller just tests the result and need not report again.
    auto number = [&](Column column, std::optional<float> fallback) -> std::optional<float> {
        const std::string text = sheet.Cell(cells, column);
        if (text.empty()) {
            if (!fallback) fail(column, "a number is needed");
            return fallback;
        }
        const auto v = ReadNumber(text);
        if (!v) fail(column, "'" + text + "' is not a number (write decimals with '.')");
        return v;
    };
    // Compares the text itself, so forms like "04" or "+4" are refused.
    auto seats = [&]() -> std::optional<CarType> {
        const std::string text = sheet.Cell(cells, Column::Seats);
        if (text == "4") return CarType::Slot4;
        if (text == "6") return CarType::Slot6;
        if (text == "10") return CarType::Slot10;
        fail(Column::Seats, text.empty() ? "the number of seats is needed (4, 6 or 10)"
                                         : "'" + text + "' is not a car size (4, 6 or 10 seats)");
        return std::nullopt;
    };
    auto colour = [&]() -> std::optional<ColorType> {
        const std::string text = sheet.Cell(cells, Column::Color);
        const auto c = ReadColour(text);
        if (!c)
            fail(Column::Color,
                 text.empty() ? "a colour is needed" : "'" + text + "' is not a colour (" + ColourList() + ")");
        return c;
    };

    LevelConfig& level = draft.Config;
    switch (record) {
        case Record::Level: {
            // A second level row changes nothing: the values of the first stay, and the level is
            // refused.
            if (draft.LevelRow) {
                failRow("a second level row for level " + std::to_string(level.Level) + " (the first is row " +
                        std::to_string(draft.LevelRow) + ")");
                return;
            }
            // Noted before the cells are checked, so a level row with a bad cell does not also
            // earn "has no level row" in Finish.
            draft.LevelRow = row;
            const std::string difficulty = Lower(sheet.Cell(cells, Column::Difficulty));
            // An empty cell means Easy.
            if (difficulty.empty() || difficulty == "easy" || difficulty == "0") {
                level.Difficulty = LevelDifficulty::Easy;
            } else if (difficulty == "medium" || difficulty == "1") {
                level.Difficulty = LevelDifficulty::Medium;
            } else if (difficulty == "hard" || difficulty == "2") {
                level.Difficulty = LevelDifficulty::Hard;
            } else {
                fail(Column::Difficulty, "'" + sheet.Cell(cells, Column::Difficulty) + "' is not Easy, Medium or Hard");
            }
            // An empty cell leaves the value that LevelConfig starts with; the same holds for the
            // background below.
            if (const std::string slots = sheet.Cell(cells, Column::Slots); !slots.empty()) {
                const auto n = ReadInteger(slots);
                if (!n || *n < 0 || *n > 7) {
                    fail(Column::Slots, "'" + slots + "' is not a number of open slots (0 to 7)");
                } else {
                    level.UnlockedParkingSlot = static_cast<std::int32_t>(*n);
                }
            }
            if (const std::string background = sheet.Cell(cells, Column::Background); !background.empty()) {
                const auto n = ReadInteger(background);
                if (!n || *n < 1 || *n > 3) {
                    fail(Column::Background, "'" + background + "' is not a background (1, 2 or 3)");
                } else {
                    // The sheet counts backgrounds from 1 and the enum from 0, so 3 becomes 2.
                    level.BackgoundType = static_cast<InGameBackgoundType>(*n - 1);
                }
            }
            // The present value is the fallback, so an empty cell writes back what was there.
            if (const auto v = number(Column::GoldReward, level.GoldReward)) level.GoldReward = *v;
            if (const auto v = number(Column::GoldRevive, level.GoldRevive)) level.GoldRevive = *v;
            return;
        }
        case Record::Car: {
            // All the cells are read before any is tested, so one import reports each bad cell of
            // the row. The car is added only when they are all good.
            const auto type = seats();
            const auto c = colour();
            const auto x = number(Column::X, std::nullopt);
            const auto z = number(Column::Z, std::nullopt);
            const auto angle = number(Column::Angle, 0.f);
            if (type && c && x && z && angle)
                level.CarDatas.push_back(CarData{*type, *c, PositionText(*x, *z), RotationText(*angle)});
            return;
        }
        case Record::Tunnel: {
            const std::string name = sheet.Cell(cells, Column::Tunnel);
            if (name.empty()) {
                fail(Column::Tunnel, "the tunnel needs a name for its cars' rows to name it (1, A, ...)");
                return;
            }
            // The tunnel may already exist because rows for its cars came first; a Row other than
            // 0 is what marks it as placed.
            DraftTunnel& tunnel = draft.TunnelNamed(name);
            if (tunnel.Row) {
                fail(Column::Tunnel, "tunnel '" + name + "' is already placed in row " + std::to_string(tunnel.Row));
                return;
            }
            tunnel.Row = row;
            // Counts tunnel rows and not first mentions, so a car row that comes early does not
            // change the order of the tunnels.
            tunnel.Order = draft.TunnelRows++;
            const auto x = number(Column::X, std::nullopt);
            const auto z = number(Column::Z, std::nullopt);
            const auto angle = number(Column::Angle, 0.f);
            if (x && z && angle) {
                tunnel.Data.Position = PositionText(*x, *z);
                tunnel.Data.Rotation = RotationText(*angle);
            }
            return;
        }
        case Record::TunnelCar: {
            const std::string name = sheet.Cell(cells, Column::Tunnel);
            // Read ahead of the name test so that a row without a tunnel name still has its seats
            // and colour checked.
            const auto type = seats();
            const auto c = colour();
            if (name.empty()) {
                fail(Column::Tunnel, "which tunnel the car waits in is needed");
                return;
            }
            DraftTunnel& tunnel = draft.TunnelNamed(name);
            if (!tunnel.FirstCarRow) tunnel.FirstCarRow = row;
            // Cars join the tunnel's list in the order of their rows.
            if (type && c) tunnel.Data.TunnelCars.push_back(TunnelData::TunnelCar{*type, *c});
            return;
        }
        case Record::Line: {
            // Several line rows for a level add up, each going on where the last one ended.
            const std::vector<std::string> tokens = Tokens(sheet.Cell(cells, Column::Value));
            if (tokens.empty()) fail(Column::Value, "the line row lists no passengers");
            for (const std::string& token : tokens) {
                // Without a star, find gives npos; substr then returns the whole token as the
                // name, and the count stays 1.
                const std::size_t star = token.find('*');
                const std::string name = token.substr(0, star);
                const auto c = ReadColour(name);
                long long count = 1;
                if (star != std::string::npos) {
                    const auto n = ReadInteger(token.substr(star + 1));
                    // The upper limit bounds how many passengers a single token can add.
                    if (!n || *n < 1 || *n > 1000) {
                        fail(Column::Value, "'" + token + "': expected Colour*N with N from 1");
                        continue;
                    }
                    count = *n;
                }
                if (!c) {
                    fail(Column::Value, "'" + name + "' is not a colour (" + ColourList() + ")");
                    continue;
                }
                // "Red*3" appends Red's number three times. A colour may be a number as well, so
                // "2*3" means three passengers of colour 2.
                level.CustomerOrder.insert(level.CustomerOrder.end(), static_cast<std::size_t>(count),
                                           static_cast<std::int32_t>(*c));
            }
            return;
        }
        case Record::Colors: {
            if (draft.ColorsRow) {
                failRow("a second colors row (the first is row " + std::to_string(draft.ColorsRow) + ")");
                return;
            }
            draft.ColorsRow = row;
            std::vector<ColorType> colours;
            for (const std::string& token : Tokens(sheet.Cell(cells, Column::Value))) {
                const auto c = ReadColour(token);
                if (!c) {
                    fail(Column::Value, "'" + token + "' is not a colour (" + ColourList() + ")");
                } else if (std::find(colours.begin(), colours.end(), *c) != colours.end()) {
                    fail(Column::Value, ColorTypeName(*c) + " is listed twice");
                } else {
                    colours.push_back(*c);
                }
            }
            if (colours.empty()) fail(Column::Value, "the colors row lists no colour");
            // Stored even after an error, as the level is already refused and Finish can then
            // still compare the row with the colours in use.
            draft.Colors = colours;
            return;
        }
        case Record::Items: {
            if (draft.ItemsRow) {
                failRow("a second items row (the first is row " + std::to_string(draft.ItemsRow) + ")");
                return;
            }
            draft.ItemsRow = row;
            for (const std::string& token : Tokens(sheet.Cell(cells, Column::Value))) {
                const auto n = ReadInteger(token);
                // The limit is the largest 32-bit value, so the cast below keeps the number as it
                // is.
                if (!n || *n < 1 || *n > 2147483647) {
                    fail(Column::Value, "'" + token + "' is not an item number (1 or more)");
                } else if (std::find(level.ItemRewards.begin(), level.ItemRewards.end(), *n) !=
                           level.ItemRewards.end()) {
                    fail(Column::Value, "item " + token + " is listed twice");
                } else {
                    level.ItemRewards.push_back(static_cast<std::int32_t>(*n));
                }
            }
            return;
        }
    }
}

// The level's settings that follow from all its rows; errors go to its level row.
void Finish(Draft& draft, std::vector<std::string>& errors) {
    LevelConfig& level = draft.Config;
    // Without a level row the errors point to the first row that named the level.
    const int row = draft.LevelRow ? draft.LevelRow : draft.FirstRow;
    auto fail = [&](const std::string& text) {
        errors.push_back(draft.File + ":" + std::to_string(row) + ": level " + std::to_string(level.Level) + ": " +
                         text);
        draft.Failed = true;
    };
    if (!draft.LevelRow) fail("has no level row");

    std::vector<const DraftTunnel*> placed;
    for (const DraftTunnel& tunnel : draft.Tunnels) {
        // Such a tunnel was created by a tunnelcar row, so FirstCarRow is set here.
        if (!tunnel.Row) {
            errors.push_back(draft.File + ":" + std::to_string(tunnel.FirstCarRow) + ": level " +
                             std::to_string(level.Level) + ": the level has no tunnel row for tunnel '" + tunnel.Name +
                             "'");
            draft.Failed = true;
            continue;
        }
        placed.push_back(&tunnel);
    }
    // Draft.Tunnels is in order of first mention. If a car of B comes first, then the rows of
    // tunnel A and tunnel B, the list holds B, A with orders 1, 0; sorting places A first.
    std::sort(placed.begin(), placed.end(),
              [](const DraftTunnel* a, const DraftTunnel* b) { return a->Order < b->Order; });
    for (const DraftTunnel* tunnel : placed) level.TunnelDatas.push_back(tunnel->Data);

    // The colours in the order of first appearance, unless the sheet gives the order.
    std::vector<ColorType> used;
    // A plain search in a vector keeps the order of first appearance, which a sorted set would
    // lose.
    auto use = [&used](ColorType c) {
        if (std::find(used.begin(), used.end(), c) == used.end()) used.push_back(c);
    };
    // Lot cars come first, then the tunnels' cars, then the line. This sequence decides the
    // mapping numbers below, so changing it changes imported levels.
    for (const CarData& car : level.CarDatas) use(car.ColorType);
    for (const TunnelData& tunnel : level.TunnelDatas)
        for (const TunnelData::TunnelCar& car : tunnel.TunnelCars) use(car.ColorType);
    for (const std::int32_t c : level.CustomerOrder) use(static_cast<ColorType>(c));
    std::vector<ColorType> order = used;
    if (draft.Colors) {
        // The row may name colours that the level does not use, and they are mapped too; leaving
        // out a used one is an error.
        order = *draft.Colors;
        for (const ColorType c : used)
            if (std::find(order.begin(), order.end(), c) == order.end()) {
                errors.push_back(draft.File + ":" + std::to_string(draft.ColorsRow) + ": level " +
                                 std::to_string(level.Level) + ": the colors row leaves out " + ColorTypeName(c) +
                                 ", which the level uses");
                draft.Failed = true;
            }
    }
    // Removes whatever the config held, so both tables end up with exactly the colours of order.
    level.ColorMapping.Clear();
    level.CustomerColorCounting.Clear();
    for (std::size_t i = 0; i < order.size(); ++i) {
        // A colour's number is its place in order: with Red, Blue the mapping is Red to 0 and Blue
        // to 1.
        level.ColorMapping.Add(order[i], static_cast<std::int32_t>(i));
        // Counts passengers and not seats, so a colour found on cars alone gets 0.
        const auto count =
            std::count(level.CustomerOrder.begin(), level.CustomerOrder.end(), static_cast<std::int32_t>(order[i]));
        level.CustomerColorCounting.Add(order[i], static_cast<std::int32_t>(count));
    }
    // Comes last because the tunnels and colour tables are filled just above.
    for (const std::string& problem : level.Validate()) fail(problem);
}

}  // namespace

// Walks the text once, with quoted telling whether commas and line ends are content or separators.
// When lineNumbers is given it gains one entry per row, so both lists share their indices; an
// empty line gives a row with one empty cell.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text, std::vector<int>* lineNumbers) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    // cellStarted is kept apart from the cell's text because a quoted empty cell has begun but
    // holds nothing.
    bool quoted = false, cellStarted = false;
    int line = 1, rowLine = 1;
    std::size_t i = 0;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) i = 3;  // a spreadsheet's byte-order mark
    auto endRow = [&] {
        row.push_back(cell);
        rows.push_back(std::move(row));
        // The line on which the row began, even when a quoted cell carried it over several.
        if (lineNumbers) lineNumbers->push_back(rowLine);
        row.clear();
        cell.clear();
        cellStarted = false;
    };
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Must be tested before the closing quote: a doubled quote stands for one, so "a
            // ""b""" within quotes reads a "b". The extra step skips the second character.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                // Line ends inside quotes belong to the cell but still count, or later rows would
                // be reported on the wrong line.
                if (c == '\n') ++line;
                cell += c;
            }
            continue;
        }
        // A quote opens quoting just at the start of a cell; further in, as in 5", it is kept as
        // text.
        if (c == '"' && !cellStarted) {
            quoted = true;
            cellStarted = true;
        } else if (c == ',') {
            row.push_back(cell);
            cell.clear();
            cellStarted = false;
        } else if (c == '\r') {
            // Line ends are "\n" or "\r\n".
        } else if (c == '\n') {
            // Ends the row before the count moves on, since endRow stores rowLine.
            endRow();
            ++line;
            rowLine = line;
        } else {
            cell += c;
            cellStarted = true;
        }
    }
    // Takes in a last row without a line end. After a final line end nothing is pending, so no
    // empty row is added.
    if (cellStarted || !cell.empty() || !row.empty()) endRow();
    return rows;
}

CsvImport ImportLevelCsv(const std::vector<CsvSource>& sources, const CsvImportOptions& options) {
    CsvImport result;
    // Shared by all sources, so a level defined in two files is noticed, and ordered, so levels
    // are finished in rising number.
    std::map<int, Draft> drafts;
    for (const CsvSource& source : sources) {
        SheetReader sheet(source, result.Errors);
        std::vector<int> lines;
        const auto rows = ParseCsv(source.Text, &lines);
        std::optional<std::string> sheetId, sheetGid;
        std::size_t r = 0;
        auto blank = [](const std::vector<std::string>& cells) {
            return std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return Trim(c).empty(); });
        };
        auto comment = [](const std::vector<std::string>& cells) {
            return !cells.empty() && Trim(cells[0]).rfind('#', 0) == 0;
        };
        // Leaves r at the first row that is neither blank nor a comment, which is taken as the
        // header. Comments above it may carry the sheet's ids.
        for (; r < rows.size(); ++r) {
            if (blank(rows[r])) continue;
            if (!comment(rows[r])) break;
            // "# spreadsheet: ID" / "# gid: G"
            std::string text = Trim(rows[r][0]).substr(1);
            const std::size_t colon = text.find(':');
            if (colon == std::string::npos) continue;
            const std::string key = Lower(Trim(text.substr(0, colon)));
            const std::string value = Trim(text.substr(colon + 1));
            if (key == "spreadsheet") sheetId = value;
            if (key == "gid") sheetGid = value;
        }
        if (r >= rows.size()) {
            result.Errors.push_back(source.Name + ": no header row (Level,Record,...)");
            continue;
        }
        if (!sheet.ReadHeader(rows[r], lines[r])) continue;
        // The caller's ids win over those in the file's comments.
        if (options.SheetId) sheetId = options.SheetId;
        if (options.SheetGid) sheetGid = options.SheetGid;
        // The first data row of the file and not of the level, so each level that starts in this
        // file gets the same value.
        std::optional<int> dataStart;
        std::set<int> foreignReported;

        for (++r; r < rows.size(); ++r) {
            const std::vector<std::string>& cells = rows[r];
            const int line = lines[r];
            if (blank(cells) || comment(cells)) continue;
            if (!dataStart) dataStart = line;
            const std::string levelText = sheet.Cell(cells, Column::Level);
            const auto number = ReadInteger(levelText);
            // The limit also makes the cast to int below keep the value.
            if (!number || *number < 1 || *number > 1000000) {
                sheet.Error(line, Column::Level,
                            levelText.empty() ? "the level number is missing"
                                              : "'" + levelText + "' is not a level number (1, 2, 3 ...)");
                // Without a number there is no draft to mark as failed, so the row shows up in
                // Errors alone.
                continue;
            }
            const int levelNumber = static_cast<int>(*number);
            auto [it, fresh] = drafts.try_emplace(levelNumber);
            Draft& draft = it->second;
            if (fresh) {
                draft.File = source.Name;
                draft.FirstRow = line;
                draft.Config.Level = levelNumber;
                // Rewards come from the items row alone; whatever a new config holds is dropped,
                // so a level without that row gives none.
                draft.Config.ItemRewards.clear();
                if (sheetId) draft.Config._spreadSheetId = *sheetId;
                if (sheetGid) draft.Config._sheetGId = *sheetGid;
                draft.Config._headerRow = sheet.HeaderRow();
                draft.Config._dataStartRow = *dataStart;
                draft.Config._primaryKeyColumn = sheet.LevelColumnNumber();
            } else if (draft.File != source.Name) {
                // The set keeps this to one message per level and file. Each such row is still
                // left out, and the level is refused even though its first file may be fine.
                if (foreignReported.insert(levelNumber).second)
                    sheet.Error(line, Column::Level,
                                "level " + std::to_string(levelNumber) + " is also defined in " + draft.File);
                draft.Failed = true;
                continue;
            }
            const std::string recordText = Lower(sheet.Cell(cells, Column::Record));
            std::optional<Record> record;
            for (std::size_t k = 0; k < kRecordNames.size(); ++k)
                if (kRecordNames[k] == recordText) record = static_cast<Record>(k);
            if (!record) {
                sheet.Error(line, Column::Record,
                            "'" + sheet.Cell(cells, Column::Record) +
                                "' is not a record (level, car, tunnel, tunnelcar, line, colors, items)");
                draft.Failed = true;
                continue;
            }
            const std::set<Column> used = ColumnsOf(*record);
            bool stray = false;
            for (std::size_t c = 0; c < kColumnNames.size(); ++c) {
                const auto column = static_cast<Column>(c);
                // The two columns that belong to every row are passed over, then those this record
                // reads.
                if (column == Column::Level || column == Column::Record || used.count(column)) continue;
                if (!sheet.Cell(cells, column).empty()) {
                    sheet.Error(line, column,
                                "a " + std::string(kRecordNames[static_cast<std::size_t>(*record)]) +
                                    " row does not use this column");
                    // The row is dropped after the loop, so each misplaced value in it is reported
                    // first.
                    stray = true;
                }
            }
            std::size_t which = 0;
            if (sheet.HasStrayCell(cells, which)) {
                sheet.Error(line, "column " + ColumnLetter(which) + ": a value outside the header's columns");
                stray = true;
            }
            if (stray) {
                draft.Failed = true;
                continue;
            }
            ReadRecord(sheet, draft, *record, cells, line);
        }
    }
    for (auto& [number, draft] : drafts) {
        // Runs for failed drafts too, so faults of the level as a whole appear in the same import.
        Finish(draft, result.Errors);
        if (draft.Failed) {
            result.Refused.push_back(number);
        } else {
            // Moves the config out of the draft, which is not read again.
            result.Levels[number] = std::make_shared<LevelConfig>(std::move(draft.Config));
        }
    }
    return result;
}
