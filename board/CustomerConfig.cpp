/*
 * Reads the passenger asset in two passes and answers picture lookups from it. Load hands FromJson
 * to the resource loader; FromJson fills the structure through the Read overloads, then has
 * Validate check the values. Both passes collect their complaints in a Problems list instead of
 * stopping at the first, so one exception can name everything wrong in the asset. Only a config
 * that passed both is returned, and GetSprite then searches it.
 */
#include "board/CustomerConfig.h"

#include "board/LevelConfig.h"
#include "engine/Log.h"
#include "engine/Math.h"

#include <cmath>

namespace AssetJson {

// The names given to NoteUnknown must match the Member calls below it: a new member added to only
// one of the two is either reported as unknown or never read. The field path is passed on so that
// a problem can name the exact record.
void Read(Problems& problems, const nlohmann::json& value, const std::string& field, FacingDirectionData& out) {
    // Without an object there are no members to read, so the record keeps its defaults and the
    // problem is already noted.
    if (!ExpectObject(problems, value, field)) return;
    NoteUnknown(problems, value, field, {"FacingDirection", "Sprite"});
    Member(problems, value, "FacingDirection", field, out.FacingDirection);
    Member(problems, value, "Sprite", field, out.Sprite);
}

void Read(Problems& problems, const nlohmann::json& value, const std::string& field, ListFacingDirectionData& out) {
    if (!ExpectObject(problems, value, field)) return;
    NoteUnknown(problems, value, field, {"FacingDirectionDatas"});
    Member(problems, value, "FacingDirectionDatas", field, out.FacingDirectionDatas);
}

// StateSpriteDatas is a dictionary whose values are the facing lists read above, so a single
// colour record brings in all three levels.
void Read(Problems& problems, const nlohmann::json& value, const std::string& field, CustomerSpriteData& out) {
    if (!ExpectObject(problems, value, field)) return;
    NoteUnknown(problems, value, field, {"ColorType", "StateSpriteDatas"});
    Member(problems, value, "ColorType", field, out.ColorType);
    Member(problems, value, "StateSpriteDatas", field, out.StateSpriteDatas);
}

}  // namespace AssetJson

namespace {
// A passenger walks the whole line in a fraction of a second at this speed.
constexpr float kMaxCustomerSpeed = 200.f;
}  // namespace

// Narrows by colour, then state, then facing, taking the first match at each level. If the first
// Red entry lists only Left for Waiting, asking for Right gives an empty string, even if a second
// Red entry has it.
std::string CustomerConfig::GetSprite(ColorType colorType, CustomerState customerState,
                                      CustomerFacingDirection facingDirection) const {
    for (const CustomerSpriteData& data : CustomerSpriteDatas) {
        if (data.ColorType != colorType) continue;
        // Only the first entry of a colour counts, even when a later one would have the picture.
        const ListFacingDirectionData* facings = data.StateSpriteDatas.Find(customerState);
        if (!facings) return {};
        for (const FacingDirectionData& facing : facings->FacingDirectionDatas)
            if (facing.FacingDirection == facingDirection) return facing.Sprite;
        return {};
    }
    return {};
}

std::shared_ptr<const CustomerConfig> CustomerConfig::Load(Engine::LoadError* error) {
    // Gives the loader somewhere to write when the caller passed no error object. The log line
    // below appears only in that case; a caller that did pass one has to report the failure
    // itself.
    Engine::LoadError local;
    auto config =
        Engine::Resources::Load<CustomerConfig>("CustomerConfig", &CustomerConfig::FromJson, error ? error : &local);
    if (!config && !error) Engine::Log::Error("CustomerConfig: " + local.Text());
    return config;
}

std::shared_ptr<CustomerConfig> CustomerConfig::FromJson(const nlohmann::json& json, const std::string& file) {
    using namespace AssetJson;
    Problems problems;
    // The one problem that throws at once, since nothing further can be read from a value that is
    // not an object.
    if (!ExpectObject(problems, json, "")) throw DataAssetError(problems.List());
    auto config = std::make_shared<CustomerConfig>();
    NoteUnknown(problems, json, "", {"CustomerSpriteDatas", "CustomerSpeed"});
    Member(problems, json, "CustomerSpriteDatas", "", config->CustomerSpriteDatas);
    Member(problems, json, "CustomerSpeed", "", config->CustomerSpeed);
    // Values are checked only when the structure was read without problems. Otherwise members left
    // at their defaults or half filled could add misleading complaints to the real ones.
    if (problems.Empty()) problems.Append(config->Validate());
    problems.ThrowIfAny();
    // Reached only once the asset is accepted: unknown members earn a warning and do not refuse
    // it.
    for (const std::string& member : problems.UnknownMembers())
        Engine::Log::Warning(file + ": " + member + ": unknown member ignored");
    return config;
}

// The speed test is written as !(speed > 0) because a NaN fails every comparison and so is caught
// as well; infinity needs the separate finite check. 200 is still allowed, while 250 is reported
// as too fast.
std::vector<std::string> CustomerConfig::Validate() const {
    AssetJson::Problems problems;
    // A walk takes distance / speed: zero or less would never arrive.
    if (!(CustomerSpeed > 0.f) || !std::isfinite(CustomerSpeed))
        problems.Add("CustomerSpeed", "must be greater than 0");
    else if (CustomerSpeed > kMaxCustomerSpeed)
        problems.Add("CustomerSpeed", Engine::NumberText::General(CustomerSpeed) + " is faster than " +
                                          Engine::NumberText::General(kMaxCustomerSpeed) + " units a second");
    // Missing or repeated colours are not reported, as GetSprite has an answer for both: an empty
    // name, or the first entry.
    for (std::size_t i = 0; i < CustomerSpriteDatas.size(); ++i) {
        const CustomerSpriteData& data = CustomerSpriteDatas[i];
        // The path grows with each level, as in "CustomerSpriteDatas[0].StateSpriteDatas[1].Key",
        // so a message points to one place in the asset.
        const std::string record = "CustomerSpriteDatas[" + std::to_string(i) + "]";
        // The asset stores plain integers, so a number outside the enumeration can arrive here; a
        // colour of 10 is one past Cyan and is reported as "unknown colour 10".
        if (!IsDefined(data.ColorType))
            problems.Add(record + ".ColorType", "unknown colour " + std::to_string(static_cast<int>(data.ColorType)));
        for (std::size_t j = 0; j < data.StateSpriteDatas.Count(); ++j) {
            const auto& entry = data.StateSpriteDatas.Entries()[j];
            const std::string stateRecord = record + ".StateSpriteDatas[" + std::to_string(j) + "]";
            if (!IsDefined(entry.Key))
                problems.Add(stateRecord + ".Key", "unknown passenger state " + std::to_string(static_cast<int>(entry.Key)));
            const auto& facings = entry.Value.FacingDirectionDatas;
            for (std::size_t k = 0; k < facings.size(); ++k)
                if (!IsDefined(facings[k].FacingDirection))
                    problems.Add(stateRecord + ".Value.FacingDirectionDatas[" + std::to_string(k) + "].FacingDirection",
                                 "unknown facing " + std::to_string(static_cast<int>(facings[k].FacingDirection)));
        }
    }
    // An empty list means the asset is accepted.
    return problems.List();
}
