// How the backend's store answers purchases, read from the "store" member of a scenario file:
//   "store": { "outcome": "complete", "products": { "corvane.coins.small": "declined" } }
// Outcomes: "complete" (a pending transaction with a signed receipt), "declined" (the payment is
// refused: the transaction is kept as failed), "cancelled" (the player backs out on the store's
// side), "pending" (the payment is left pending: nothing is delivered now, the transaction comes with
// the pending list, as a deferred payment does), "bad_signature" (the receipt's signature does not
// verify), "duplicate" (the answer carries the transaction twice, as a store that delivers again does).
// No dependencies beyond nlohmann-json.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <string_view>

namespace Backend {

struct StoreScenario {
    std::string Outcome = "complete";
    std::map<std::string, std::string, std::less<>> ProductOutcomes;  // store product id -> outcome

    const std::string& OutcomeFor(std::string_view productId) const {
        const auto it = ProductOutcomes.find(productId);
        return it == ProductOutcomes.end() ? Outcome : it->second;
    }
    static bool IsOutcome(std::string_view outcome);
    // Reads the "store" member of a scenario into `out`; false with `error` naming the field.
    static bool Parse(const nlohmann::json& scenario, StoreScenario& out, std::string& error);
};

}  // namespace Backend
