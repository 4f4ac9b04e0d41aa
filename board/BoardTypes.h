// The vocabulary of the board: colours, car sizes, level difficulty, backgrounds and the passenger's
// state and facing. Every enumeration is stored in the game's data assets as its 32-bit integer value,
// so the numbers below are part of the level file format and must never be renumbered.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class ColorType : std::int32_t {
    Red = 0,
    Green = 1,
    Blue = 2,
    Yellow = 3,
    Black = 4,
    Gray = 5,
    Orange = 6,
    Pink = 7,
    Purple = 8,
    Cyan = 9,
};

enum class CarType : std::int32_t {
    Slot4 = 0,
    Slot6 = 1,
    Slot10 = 2,
};

// Only Hard changes anything in play (the play screen marks hard levels); Easy and Medium behave alike.
enum class LevelDifficulty : std::int32_t {
    Easy = 0,
    Medium = 1,
    Hard = 2,
};

// The spelling is the one stored in the level assets ("BackgoundType"), kept so names match the data.
enum class InGameBackgoundType : std::int32_t {
    Background1 = 0,
    Background2 = 1,
    Background3 = 2,
};

enum class CustomerState : std::int32_t {
    Waiting = 0,
    MovingToCar = 1,
    SittingOnCar = 2,
};

enum class CustomerFacingDirection : std::int32_t {
    Left = 0,
    Right = 1,
    Forward = 2,
    Backward = 3,
};

namespace BoardTypesDetail {

inline constexpr std::array<std::string_view, 10> ColorTypeNames{
    "Red", "Green", "Blue", "Yellow", "Black", "Gray", "Orange", "Pink", "Purple", "Cyan"};
inline constexpr std::array<std::string_view, 3> CarTypeNames{"Slot4", "Slot6", "Slot10"};
inline constexpr std::array<std::string_view, 3> LevelDifficultyNames{"Easy", "Medium", "Hard"};
inline constexpr std::array<std::string_view, 3> InGameBackgoundTypeNames{"Background1", "Background2",
                                                                         "Background3"};
inline constexpr std::array<std::string_view, 3> CustomerStateNames{"Waiting", "MovingToCar", "SittingOnCar"};
inline constexpr std::array<std::string_view, 4> CustomerFacingDirectionNames{"Left", "Right", "Forward",
                                                                             "Backward"};

template <class E, std::size_t N>
constexpr bool IsDefined(const std::array<std::string_view, N>&, E value) {
    const auto i = static_cast<std::int64_t>(value);
    return i >= 0 && i < static_cast<std::int64_t>(N);
}

// A value outside the enumeration (read from a damaged asset) reads as its number, so a log line
// still says which value it was.
template <class E, std::size_t N>
std::string Name(const std::array<std::string_view, N>& names, E value) {
    if (IsDefined(names, value)) return std::string(names[static_cast<std::size_t>(value)]);
    return std::to_string(static_cast<std::int32_t>(value));
}

template <class E, std::size_t N>
constexpr std::optional<E> Parse(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

}  // namespace BoardTypesDetail

inline constexpr int ColorTypeCount = 10;

// Whether the value is a member of its enumeration (assets store plain integers, so any number can arrive).
constexpr bool IsDefined(ColorType v) { return BoardTypesDetail::IsDefined(BoardTypesDetail::ColorTypeNames, v); }
constexpr bool IsDefined(CarType v) { return BoardTypesDetail::IsDefined(BoardTypesDetail::CarTypeNames, v); }
constexpr bool IsDefined(LevelDifficulty v) {
    return BoardTypesDetail::IsDefined(BoardTypesDetail::LevelDifficultyNames, v);
}
constexpr bool IsDefined(InGameBackgoundType v) {
    return BoardTypesDetail::IsDefined(BoardTypesDetail::InGameBackgoundTypeNames, v);
}
constexpr bool IsDefined(CustomerState v) {
    return BoardTypesDetail::IsDefined(BoardTypesDetail::CustomerStateNames, v);
}
constexpr bool IsDefined(CustomerFacingDirection v) {
    return BoardTypesDetail::IsDefined(BoardTypesDetail::CustomerFacingDirectionNames, v);
}

// "Red", "Slot10", ...; an undefined value gives its decimal number.
inline std::string ColorTypeName(ColorType v) { return BoardTypesDetail::Name(BoardTypesDetail::ColorTypeNames, v); }
inline std::string CarTypeName(CarType v) { return BoardTypesDetail::Name(BoardTypesDetail::CarTypeNames, v); }
inline std::string LevelDifficultyName(LevelDifficulty v) {
    return BoardTypesDetail::Name(BoardTypesDetail::LevelDifficultyNames, v);
}
inline std::string InGameBackgoundTypeName(InGameBackgoundType v) {
    return BoardTypesDetail::Name(BoardTypesDetail::InGameBackgoundTypeNames, v);
}
inline std::string CustomerStateName(CustomerState v) {
    return BoardTypesDetail::Name(BoardTypesDetail::CustomerStateNames, v);
}
inline std::string CustomerFacingDirectionName(CustomerFacingDirection v) {
    return BoardTypesDetail::Name(BoardTypesDetail::CustomerFacingDirectionNames, v);
}

// The member with exactly this name (case sensitive), or nullopt.
constexpr std::optional<ColorType> ParseColorType(std::string_view name) {
    return BoardTypesDetail::Parse<ColorType>(BoardTypesDetail::ColorTypeNames, name);
}
constexpr std::optional<CarType> ParseCarType(std::string_view name) {
    return BoardTypesDetail::Parse<CarType>(BoardTypesDetail::CarTypeNames, name);
}
constexpr std::optional<LevelDifficulty> ParseLevelDifficulty(std::string_view name) {
    return BoardTypesDetail::Parse<LevelDifficulty>(BoardTypesDetail::LevelDifficultyNames, name);
}
constexpr std::optional<InGameBackgoundType> ParseInGameBackgoundType(std::string_view name) {
    return BoardTypesDetail::Parse<InGameBackgoundType>(BoardTypesDetail::InGameBackgoundTypeNames, name);
}
constexpr std::optional<CustomerState> ParseCustomerState(std::string_view name) {
    return BoardTypesDetail::Parse<CustomerState>(BoardTypesDetail::CustomerStateNames, name);
}
constexpr std::optional<CustomerFacingDirection> ParseCustomerFacingDirection(std::string_view name) {
    return BoardTypesDetail::Parse<CustomerFacingDirection>(BoardTypesDetail::CustomerFacingDirectionNames, name);
}

// Passengers a car of this size holds before it is full. A fixed rule of the game, not configuration:
// a car type the game does not know holds nobody.
constexpr int SeatCount(CarType carType) {
    switch (carType) {
        case CarType::Slot4: return 4;
        case CarType::Slot6: return 6;
        case CarType::Slot10: return 10;
    }
    return 0;
}

// A dictionary stored inside a data asset. The entries keep the order in which the asset lists them,
// because that order carries meaning (a level's colour remapping follows the order of its colours).
// The dictionaries of the board hold a handful of entries, so a plain list is searched.
template <class K, class V>
class OrderedDictionary {
public:
    struct Entry {
        K Key;
        V Value;
        bool operator==(const Entry&) const = default;
    };

    OrderedDictionary() = default;
    OrderedDictionary(std::initializer_list<Entry> entries) {
        for (const Entry& e : entries) Set(e.Key, e.Value);
    }

    // Adds a new key at the end; false, and nothing changes, when the key is already there.
    bool Add(const K& key, V value) {
        if (ContainsKey(key)) return false;
        _entries.push_back(Entry{key, std::move(value)});
        return true;
    }
    // Replaces the value of a present key where it stands, or adds the key at the end.
    void Set(const K& key, V value) {
        if (V* v = Find(key)) {
            *v = std::move(value);
        } else {
            _entries.push_back(Entry{key, std::move(value)});
        }
    }
    bool Remove(const K& key) {
        for (auto it = _entries.begin(); it != _entries.end(); ++it) {
            if (it->Key == key) {
                _entries.erase(it);
                return true;
            }
        }
        return false;
    }
    void Clear() { _entries.clear(); }

    bool ContainsKey(const K& key) const { return Find(key) != nullptr; }
    const V* Find(const K& key) const {
        for (const Entry& e : _entries)
            if (e.Key == key) return &e.Value;
        return nullptr;
    }
    V* Find(const K& key) {
        for (Entry& e : _entries)
            if (e.Key == key) return &e.Value;
        return nullptr;
    }
    // The value of a present key; std::out_of_range("key not found") otherwise.
    const V& At(const K& key) const {
        if (const V* v = Find(key)) return *v;
        throw std::out_of_range("key not found");
    }

    std::size_t Count() const { return _entries.size(); }
    bool Empty() const { return _entries.empty(); }
    // The keys in stored order.
    std::vector<K> Keys() const {
        std::vector<K> keys;
        keys.reserve(_entries.size());
        for (const Entry& e : _entries) keys.push_back(e.Key);
        return keys;
    }
    const std::vector<Entry>& Entries() const { return _entries; }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

    bool operator==(const OrderedDictionary&) const = default;

private:
    std::vector<Entry> _entries;
};
