/*
 * Turns JSON text into a value under limits on size and nesting, and failures into a message in
 * the result. ReadJsonFile fetches the bytes through Storage and hands them to ParseJson, which
 * lets the library's parser drive a Builder. The Builder's stack of open containers serves both to
 * place each value and to name the spot of a fault. JsonShown and RequireNumber help readers
 * report members of a parsed value, while JsonNestingWithin checks raw text without parsing it.
 */
#include "engine/JsonFile.h"

#include "engine/Storage.h"

#include <fmt/format.h>

#include <stdexcept>
#include <utility>
#include <vector>

using nlohmann::json;

namespace Engine {
namespace {

constexpr std::size_t kMaxPathChars = 120;

// Builds the value as the parser reports it, like the library's own builder, but refuses nesting
// beyond the limit as soon as it opens and keeps track of where in the text it is, so that every
// fault names its member.
class Builder {
public:
    Builder(json& root, const int maxDepth) : _root(root), _maxDepth(maxDepth) {}

    bool null() { return Value(nullptr); }
    bool boolean(bool v) { return Value(v); }
    bool number_integer(json::number_integer_t v) { return Value(v); }
    bool number_unsigned(json::number_unsigned_t v) { return Value(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return Value(v); }
    bool string(json::string_t& v) { return Value(std::move(v)); }
    bool binary(json::binary_t&) { return false; }  // JSON text holds none

    bool start_object(std::size_t) { return Open(json::value_t::object); }
    bool start_array(std::size_t) { return Open(json::value_t::array); }
    // The name is copied for messages before it is moved into the container. Indexing creates the
    // member as null, or finds the existing one when a name repeats, so the last value wins.
    bool key(json::string_t& k) {
        Frame& top = _frames.back();
        top.Key = k;
        top.Slot = &(*top.Container)[std::move(k)];
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    // The parser calls this for faults of the text, including numbers too large for a double, and
    // false ends the parse. Open writes _error itself, since its refusal does not come through
    // here.
    bool parse_error(std::size_t, const std::string&, const json::exception& e) {
        _error = Where() + ShortMessage(WithoutPrefix(e.what()));
        return false;
    }

    const std::string& Error() const { return _error; }

private:
    // One open array or object, outermost first on the stack. The pointers stay valid because a
    // parent array gains no element while a child of it is open.
    struct Frame {
        json* Container = nullptr;
        std::string Key;        // the member being read, in an object
        json* Slot = nullptr;   // where its value goes, in an object
        std::size_t Index = 0;  // the element being read, in an array
    };

    // The library's messages start with "[json.exception.parse_error.101] "; the player needs the rest.
    static std::string_view WithoutPrefix(std::string_view text) {
        if (!text.empty() && text.front() == '[') {
            if (const auto end = text.find("] "); end != std::string_view::npos) text.remove_prefix(end + 2);
        }
        return text;
    }

    // The member being read, "CarDatas[2].Position: ", or nothing at the top of the text.
    std::string Where() const {
        std::string path;
        for (const Frame& frame : _frames) {
            // Slot stays set after its value is done, so a fault before the next key names the
            // member just read; an object still without a key adds nothing.
            if (frame.Container->is_array()) {
                path += "[" + std::to_string(frame.Index) + "]";
            } else if (frame.Slot) {
                if (!path.empty()) path += '.';
                path += frame.Key;
            }
            if (path.size() > kMaxPathChars) break;
        }
        if (path.size() > kMaxPathChars) path = path.substr(0, kMaxPathChars - 3) + "...";
        return path.empty() ? std::string() : path + ": ";
    }

    // Puts a finished value in its place and returns where it went.
    template <class V>
    json* Place(V&& v) {
        if (_frames.empty()) {
            _root = json(std::forward<V>(v));
            return &_root;
        }
        Frame& top = _frames.back();
        if (top.Container->is_array()) {
            top.Container->emplace_back(std::forward<V>(v));
            top.Index = top.Container->size();  // the next element, should a fault follow
            return &top.Container->back();
        }
        *top.Slot = json(std::forward<V>(v));
        return top.Slot;
    }

    template <class V>
    bool Value(V&& v) {
        Place(std::forward<V>(v));
        return true;
    }

    bool Open(const json::value_t type) {
        // Counts the containers already open, so with a limit of 64 the 65th level is refused
        // before anything is built for it.
        if (static_cast<int>(_frames.size()) >= _maxDepth) {
            _error = Where() + "nesting deeper than " + std::to_string(_maxDepth) + " levels";
            return false;
        }
        // Place moves the parent's Index on to the next element, so the position is taken first
        // and put back afterwards: a container opened after two elements is [2], not [3].
        std::size_t index = 0;
        if (!_frames.empty() && _frames.back().Container->is_array()) index = _frames.back().Container->size();
        json* container = Place(json(type));
        // Inside an array the new container is the element being read until it closes.
        if (!_frames.empty() && _frames.back().Container->is_array()) _frames.back().Index = index;
        _frames.push_back(Frame{container, {}, nullptr, 0});
        return true;
    }

    bool Close() {
        _frames.pop_back();
        if (!_frames.empty() && _frames.back().Container->is_array())
            _frames.back().Index = _frames.back().Container->size();
        return true;
    }

    json& _root;
    const int _maxDepth;
    std::vector<Frame> _frames;
    std::string _error;
};

// Appends a rendering and stops soon after `out` passes the budget, leaving brackets open;
// JsonShown cuts the surplus. A nested container adds its bracket before the size test, so the
// budget also bounds the recursion, however deep the value is.
void Shown(const json& value, std::string& out, const std::size_t budget) {
    switch (value.type()) {
        case json::value_t::string: {
            // Only as much of the text as can be shown is escaped.
            const std::string& text = value.get_ref<const std::string&>();
            // The one character beyond the budget makes a cut text overshoot, so that JsonShown
            // marks it with dots. The cut may split a UTF-8 sequence, which the replace handler
            // substitutes where the default one would throw.
            out += json(text.substr(0, budget + 1)).dump(-1, ' ', false, json::error_handler_t::replace);
            return;
        }
        case json::value_t::array: {
            out += '[';
            bool first = true;
            for (const json& element : value) {
                if (out.size() > budget) return;
                if (!first) out += ',';
                first = false;
                Shown(element, out, budget);
            }
            out += ']';
            return;
        }
        case json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (out.size() > budget) return;
                if (!first) out += ',';
                first = false;
                out += json(it.key().substr(0, budget + 1)).dump(-1, ' ', false, json::error_handler_t::replace);
                out += ':';
                Shown(it.value(), out, budget);
            }
            out += '}';
            return;
        }
        default:
            out += value.dump();
            return;
    }
}

}  // namespace

std::string ShortMessage(std::string_view text, const std::size_t maxChars) {
    if (text.size() <= maxChars) return std::string(text);
    return std::string(text.substr(0, maxChars > 3 ? maxChars - 3 : 0)) + "...";
}

std::string JsonShown(const json& value, const std::size_t maxChars) {
    std::string out;
    Shown(value, out, maxChars);
    if (out.size() > maxChars) out = out.substr(0, maxChars > 3 ? maxChars - 3 : 0) + "...";
    return out;
}

// The range is checked as a double, before narrowing, so a value outside it cannot be rounded into
// it. NaN fails the comparisons and, like a value of another type, ends in the throw.
float RequireNumber(const json& value, const std::string& field, const double lo, const double hi) {
    const auto bound = [](const double v) { return fmt::format("{:g}", v); };
    if (value.is_number()) {
        const double v = value.get<double>();
        if (v >= lo && v <= hi) return static_cast<float>(v);
    }
    throw std::runtime_error(field + ": expected a number from " + bound(lo) + " to " + bound(hi) + ", got " +
                             JsonShown(value));
}

JsonFile ParseJson(std::string_view text, const std::string& file, const JsonLimits& limits) {
    JsonFile result;
    result.File = file;
    if (text.size() > limits.MaxBytes) {
        result.Error = "larger than " + std::to_string(limits.MaxBytes) + " bytes";
        return result;
    }
    json root;
    Builder builder(root, limits.MaxDepth);
    bool ok = false;
    try {
        // The two flags make the parser refuse further text after the first value and refuse
        // comments.
        ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true, false);
    } catch (const std::exception& e) {
        // The builder turns the parser's faults into a false; this is only memory running out.
        result.Error = ShortMessage(e.what());
        return result;
    }
    if (!ok) {
        result.Error = builder.Error().empty() ? "malformed JSON" : "malformed JSON: " + builder.Error();
        return result;
    }
    result.Value = std::move(root);
    return result;
}

JsonFile ReadJsonFile(const std::filesystem::path& path, const JsonLimits& limits) {
    const Storage::ReadResult read = Storage::ReadFile(path, limits.MaxBytes);
    if (!read.Ok()) {
        JsonFile result;
        result.File = path.string();
        result.NotFound = read.NotFound;
        // The message names the file already.
        std::string why = read.Error;
        // Text() puts the file in front, so the quoted path is cut out of the storage message to
        // keep it from appearing twice.
        if (const std::string quoted = " \"" + path.string() + "\""; why.find(quoted) != std::string::npos)
            why.erase(why.find(quoted), quoted.size());
        result.Error = read.NotFound ? "file not found" : why;
        return result;
    }
    return ParseJson(read.Bytes, path.string(), limits);
}

// Counts brackets in one pass without recursion: at a limit of 2, "[[[" fails at the third.
// Closers are not matched with openers, so true does not mean that the text is well formed.
bool JsonNestingWithin(std::string_view text, const int maxDepth) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets behind it stay uncounted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace Engine
