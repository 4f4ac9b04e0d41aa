/*
 * Turns the JSON clip table into entry lists and answers which clip an identifier plays. Load
 * reads the file and passes it to FromJson, where a Reader walks both lists and collects problems
 * instead of stopping at the first; an asset comes back only when there were none. Lookups scan
 * the lists on each call. The effect lookup also keeps a record per sequence, so it changes the
 * object, while the music lookup does not.
 */
#include "services/SoundDataScriptableObject.h"

#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/World.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

const char* SoundFXIDName(SoundFXID id) {
    switch (id) {
        case SoundFXID::NONE: return "NONE";
        case SoundFXID::SOUNDFX_CarHit: return "SOUNDFX_CarHit";
        case SoundFXID::SOUND_FX_CarEngine: return "SOUND_FX_CarEngine";
        case SoundFXID::SOUND_FX_CarHorn: return "SOUND_FX_CarHorn";
        case SoundFXID::SOUND_FX_FULL_CUSTOMER: return "SOUND_FX_FULL_CUSTOMER";
        case SoundFXID::SOUND_FX_CUSTOMER_JUMP_ON_CAR: return "SOUND_FX_CUSTOMER_JUMP_ON_CAR";
        case SoundFXID::SOUND_WIN_POPUP: return "SOUND_WIN_POPUP";
        case SoundFXID::SOUND_LOSE_POPUP: return "SOUND_LOSE_POPUP";
        case SoundFXID::SOUND_FX_Tunnel_SPAWMCAR: return "SOUND_FX_Tunnel_SPAWMCAR";
        case SoundFXID::SOUND_UI_BUTTON_CLICK: return "SOUND_UI_BUTTON_CLICK";
    }
    // Reached only by a value cast from outside the enumeration. It reads the same as a real NONE,
    // so MemberName checks the range before calling here.
    return "NONE";
}

const char* SoundMusicIDName(SoundMusicID id) {
    switch (id) {
        case SoundMusicID::NONE: return "NONE";
        case SoundMusicID::BGM_MainPlay: return "BGM_MainPlay";
    }
    return "NONE";
}

namespace {

// Highest defined values, used as the upper bound both when loading and when naming an identifier.
// An identifier added after the last one must move its bound too, or the loader refuses it as an
// unknown value.
constexpr int kLastSoundFXID = static_cast<int>(SoundFXID::SOUND_UI_BUTTON_CLICK);
constexpr int kLastSoundMusicID = static_cast<int>(SoundMusicID::BGM_MainPlay);

// The member name of a defined value; an undefined one shows as its number, as an enumeration does
// when printed.
template <class Id>
std::string MemberName(Id id, int last, const char* (*name)(Id)) {
    const int v = static_cast<int>(id);
    // With 9 as the last effect, 3 gives "SOUND_FX_CarHorn" and 10 gives "10".
    return v >= 0 && v <= last ? name(id) : std::to_string(v);
}

void LogNotFound(const char* kind, const std::string& member) {
    Engine::Log::Error(std::string(kind) + ": " + member + " not found in SoundDataScriptableObject");
}

// ---------------------------------------------------------------- reading the asset
constexpr std::size_t kListedProblems = 20;

// Collects every problem of the file, so one load reports all bad fields at once.
class Reader {
public:
    bool Object(const nlohmann::json& v, const std::string& field) {
        if (v.is_object()) return true;
        Add(field, "expected an object");
        return false;
    }
    // Needs an object, since only object iterators have keys; callers check with Object first.
    // Unknown members go to their own list because they lead to a warning and do not fail the
    // load.
    void NoteUnknown(const nlohmann::json& v, const std::string& field, std::initializer_list<const char*> known) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            const bool isKnown =
                std::any_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; });
            if (!isKnown) _unknown.push_back(Path(field, it.key()));
        }
    }
    void Bool(const nlohmann::json& v, const char* member, const std::string& field, bool& out) {
        const auto it = v.find(member);
        // A missing member leaves the default in `out`. An explicit null is a problem here, unlike
        // in Text and Texts.
        if (it == v.end()) return;
        if (it->is_boolean()) {
            out = it->get<bool>();
        } else {
            Add(Path(field, member), "expected true or false");
        }
    }
    void Text(const nlohmann::json& v, const char* member, const std::string& field, std::string& out) {
        const auto it = v.find(member);
        if (it == v.end() || it->is_null()) return;  // a clip that is not set
        if (it->is_string()) {
            out = it->get<std::string>();
        } else {
            Add(Path(field, member), "expected a clip name");
        }
    }
    void Texts(const nlohmann::json& v, const char* member, const std::string& field, std::vector<std::string>& out) {
        const auto it = v.find(member);
        if (it == v.end() || it->is_null()) return;
        const std::string path = Path(field, member);
        if (!it->is_array()) {
            Add(path, "expected a list of clip names");
            return;
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            const nlohmann::json& e = (*it)[i];
            if (e.is_string()) {
                out.push_back(e.get<std::string>());
            } else {
                // The bad element is left out and reading goes on, so each wrong element is named
                // by its index.
                Add(path + "[" + std::to_string(i) + "]", "expected a clip name");
            }
        }
    }
    // An enumeration stored as its integer value, 0 to `last`.
    template <class Id>
    void Enum(const nlohmann::json& v, const char* member, const std::string& field, int last, Id& out) {
        const std::string path = Path(field, member);
        const auto it = v.find(member);
        // The identifier is the one required member: an entry without it could not be told from
        // one meant for NONE.
        if (it == v.end()) {
            Add(path, "missing");
            return;
        }
        // A number written with a fraction, even 3.0, is stored as floating point and refused
        // here.
        if (!it->is_number_integer()) {
            Add(path, "expected an integer");
            return;
        }
        // Read wide and checked before the cast, so a large number cannot shrink into a valid one:
        // 4294967299 cut to 32 bits would pass as 3.
        const auto value = it->get<long long>();
        if (value < 0 || value > last) {
            Add(path, "unknown value " + std::to_string(value));
            return;
        }
        out = static_cast<Id>(value);
    }
    template <class Item, class ReadItem>
    void List(const nlohmann::json& v, const char* member, std::vector<Item>& out, ReadItem readItem) {
        const auto it = v.find(member);
        if (it == v.end()) return;  // an empty table is legal: every lookup then logs its line
        if (!it->is_array()) {
            Add(member, "expected a list");
            return;
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            const std::string field = std::string(member) + "[" + std::to_string(i) + "]";
            Item item;
            if (Object((*it)[i], field)) readItem(*this, (*it)[i], field, item);
            // Added even when the element was not an object. The default item never reaches a
            // caller, because the recorded problem makes FromJson throw.
            out.push_back(std::move(item));
        }
    }
    void Add(const std::string& field, const std::string& message) {
        // A damaged table may hold any number of bad entries; the first are named, the rest counted.
        if (_problems.size() >= kListedProblems) {
            // The 21st problem adds this closing line as entry 21; the size is then past the
            // limit, so later problems leave the list unchanged.
            if (_problems.size() == kListedProblems) _problems.push_back("more entries of the same kind");
            return;
        }
        _problems.push_back((field.empty() ? std::string() : field + ": ") + message);
    }
    bool Empty() const { return _problems.empty(); }
    std::string Joined() const {
        std::string out;
        for (const auto& p : _problems) out += (out.empty() ? "" : "; ") + p;
        return out;
    }
    const std::vector<std::string>& Unknown() const { return _unknown; }

private:
    static std::string Path(const std::string& field, const std::string& member) {
        // An empty field means the top level: "SoundFXItems[2]" and "AudioClip" give
        // "SoundFXItems[2].AudioClip", while "" and "SoundFXItems" give just "SoundFXItems".
        return field.empty() ? member : field + "." + member;
    }
    std::vector<std::string> _problems;
    std::vector<std::string> _unknown;
};

// The check at the end relies on IsMultipleSound and AudioClips having been read before it. A list
// holding nothing but bad elements is therefore reported for each element and once more as empty.
// A single entry without a clip loads without complaint and shows up only at lookup.
void ReadFX(Reader& r, const nlohmann::json& v, const std::string& field, SoundFXDataItem& out) {
    r.NoteUnknown(v, field, {"SoundFXID", "IsMultipleSound", "AudioClip", "AudioClips", "IsSequenceSound"});
    r.Enum(v, "SoundFXID", field, kLastSoundFXID, out.SoundFXID);
    r.Bool(v, "IsMultipleSound", field, out.IsMultipleSound);
    r.Text(v, "AudioClip", field, out.AudioClip);
    r.Texts(v, "AudioClips", field, out.AudioClips);
    r.Bool(v, "IsSequenceSound", field, out.IsSequenceSound);
    // A multiple entry draws an index into AudioClips: an empty list has nothing to draw.
    if (out.IsMultipleSound && out.AudioClips.empty()) r.Add(field + ".AudioClips", "a multiple sound needs a clip");
}

void ReadMusic(Reader& r, const nlohmann::json& v, const std::string& field, SoundMusicDataItem& out) {
    r.NoteUnknown(v, field, {"SoundMusicID", "AudioClip"});
    r.Enum(v, "SoundMusicID", field, kLastSoundMusicID, out.SoundMusicID);
    // A missing clip is accepted here; GetSoundMusicAudioClip writes the error line when that
    // track is asked for.
    r.Text(v, "AudioClip", field, out.AudioClip);
}

}  // namespace

// ---------------------------------------------------------------- lookups
std::string SoundDataScriptableObject::GetSoundFXAudioClip(SoundFXID soundId) {
    const Engine::World* world = Engine::World::CurrentOrNull();
    // Without a current world each play counts as made at time 0, so repeated plays of a sequence
    // fall inside the window and climb.
    return GetSoundFXAudioClip(soundId, world ? static_cast<float>(Engine::Time::GameTime()) : 0.f);
}

std::string SoundDataScriptableObject::GetSoundFXAudioClip(SoundFXID soundId, float now) {
    const SoundFXDataItem* item = nullptr;
    for (const SoundFXDataItem& i : SoundFXItems)
        if (i.SoundFXID == soundId) item = &i;  // a later entry overrides an earlier one
    // An empty list only comes from a table built in code (the loader refuses it): no clip either.
    const bool noClip = !item || (item->IsMultipleSound ? item->AudioClips.empty() : item->AudioClip.empty());
    // Only the last matching entry is judged: if its clip is missing, an earlier entry that has
    // one is not used instead.
    if (noClip) {
        LogNotFound("SoundFXID", MemberName(soundId, kLastSoundFXID, &SoundFXIDName));
        return {};
    }
    // IsSequenceSound has no effect on a single entry, since it returns before the flag is looked
    // at.
    if (!item->IsMultipleSound) return item->AudioClip;

    const int count = static_cast<int>(item->AudioClips.size());
    // Random entries leave no record behind; only sequences use _soundFXSequenceTime.
    if (!item->IsSequenceSound) {
        const int r = Engine::Random::Shared().Range(0, count);
        return item->AudioClips[static_cast<std::size_t>(r)];
    }

    // With three clips, plays at 0.0, 0.8, 1.6, 2.4 and 4.0 seconds give indexes 0, 1, 2, 2 and 0:
    // the run stays on the last clip instead of wrapping, and the 1.6 second gap before the last
    // play starts it over.
    int index = 0;
    const auto found = _soundFXSequenceTime.find(soundId);
    if (found == _soundFXSequenceTime.end()) {
        _soundFXSequenceTime.emplace(soundId, SequenceSoundData{now, 0});
    } else {
        SequenceSoundData& record = found->second;
        // The window runs from the previous play, so a steady run of quick plays keeps climbing.
        if (now - record.LastTime <= SequenceWindow) {
            // The list is known not to be empty at this point, so count - 1 is at least 0.
            index = std::min(record.CurrentSequenceIndex + 1, count - 1);
        }
        // Index is still 0 when the window was missed, so this one store both advances and
        // restarts the sequence.
        record.CurrentSequenceIndex = index;
        record.LastTime = now;
    }
    return item->AudioClips[static_cast<std::size_t>(index)];
}

std::string SoundDataScriptableObject::GetSoundMusicAudioClip(SoundMusicID soundId) const {
    const SoundMusicDataItem* item = nullptr;
    for (const SoundMusicDataItem& i : SoundMusicItems)
        if (i.SoundMusicID == soundId) item = &i;
    // The last entry decides here as well, with no fallback to an earlier one.
    if (!item || item->AudioClip.empty()) {
        LogNotFound("SoundMusicID", MemberName(soundId, kLastSoundMusicID, &SoundMusicIDName));
        return {};
    }
    return item->AudioClip;
}

// ---------------------------------------------------------------- loading
std::shared_ptr<SoundDataScriptableObject> SoundDataScriptableObject::Load(std::string_view path,
                                                                           Engine::LoadError* error) {
    Engine::LoadError local;
    // Gives the code below one place to write the reason, whether or not the caller wants it.
    Engine::LoadError& e = error ? *error : local;
    std::shared_ptr<SoundDataScriptableObject> asset;
    if (auto json = Engine::Resources::ReadJson(path, &e)) {
        const std::string file = Engine::Resources::PathOf(path).string();
        try {
            // FromJson throws on bad content. The catch turns that, and exceptions of the JSON
            // library, into the same error form, so callers only have to test for null.
            asset = FromJson(*json, file);
        } catch (const std::exception& ex) {
            e = {file, ex.what()};
        }
    }
    // Covers both an unreadable file and refused content. A caller that passed `error` gets the
    // reason there and nothing is logged.
    if (!asset && !error) Engine::Log::Error("SoundData: " + local.Text());
    return asset;
}

std::shared_ptr<SoundDataScriptableObject> SoundDataScriptableObject::FromJson(const nlohmann::json& json,
                                                                               const std::string& file) {
    Reader r;
    // Stops at once, because the member walk below needs an object. The message carries no field
    // name, as the problem is the root itself.
    if (!r.Object(json, "")) throw std::runtime_error(r.Joined());
    auto asset = std::make_shared<SoundDataScriptableObject>();
    r.NoteUnknown(json, "", {"SoundFXItems", "SoundMusicItems"});
    r.List(json, "SoundFXItems", asset->SoundFXItems, &ReadFX);
    r.List(json, "SoundMusicItems", asset->SoundMusicItems, &ReadMusic);
    // Tested only after both lists are read, so one exception names the problems of effects and
    // music together.
    if (!r.Empty()) throw std::runtime_error(r.Joined());
    // Comes after the throw, so a refused file reports its problems without these warnings.
    for (const std::string& member : r.Unknown())
        Engine::Log::Warning(file + ": " + member + ": unknown member ignored");
    return asset;
}
