/*
 * Reads scripted store answers out of scenario JSON and checks each outcome word against one fixed
 * list, so a misspelt word is refused here and does not reach a purchase. Parse takes the
 * store-wide outcome first and then the per-product ones, and both go through IsOutcome.
 */
#include "backend/StoreScenario.h"

namespace Backend {

bool StoreScenario::IsOutcome(std::string_view o) {
    return o == "complete" || o == "declined" || o == "cancelled" || o == "pending" || o == "bad_signature" ||
           o == "duplicate";
}

// `out` is written as the fields are read, so after false it may already hold the outcome and some
// products; a missing "store" returns true and leaves it untouched.
bool StoreScenario::Parse(const nlohmann::json& scenario, StoreScenario& out, std::string& error) {
    const auto store = scenario.find("store");
    if (store == scenario.end()) return true;
    if (!store->is_object()) {
        error = "store: expected an object";
        return false;
    }
    const char* expected = "expected complete, declined, cancelled, pending, bad_signature or duplicate";
    if (const auto o = store->find("outcome"); o != store->end()) {
        if (!o->is_string() || !IsOutcome(o->get_ref<const std::string&>())) {
            error = std::string("store.outcome: ") + expected;
            return false;
        }
        out.Outcome = o->get<std::string>();
    }
    if (const auto p = store->find("products"); p != store->end()) {
        if (!p->is_object()) {
            error = "store.products: expected an object of product id to outcome";
            return false;
        }
        for (const auto& [id, outcome] : p->items()) {
            if (!outcome.is_string() || !IsOutcome(outcome.get_ref<const std::string&>())) {
                error = "store.products." + id.substr(0, 80) + ": " + expected;
                return false;
            }
            out.ProductOutcomes[id] = outcome.get<std::string>();
        }
    }
    return true;
}

}  // namespace Backend
