// Sort and Shuffle: Sort's rearrangement of the line (parked cars first, then playable cars of new
// colours), its cap of 30 passengers and the serving it starts; Shuffle's selection of at least seven
// in ten waiting cars, colours exchanged within each size so that every chosen car changes colour
// while the seats of each colour stay, and the derangement that cannot be found.
#include "board/BoardFixture.h"

#include <map>

namespace {

using BoardTest::BoardFixture;
using BoardTest::LevelBuilder;

class Powerups : public BoardFixture {
protected:
    // Passengers who have claimed seats of `car` and will never arrive (they stand off the board).
    void ClaimSeats(CarController& car, int seats) {
        for (int i = 0; i < seats; ++i) {
            Engine::GameObject* o = World().Instantiate(*Config->GetCustomerPrefab(), Engine::Vector3{0.f, -50.f, 0.f},
                                                        Engine::Math::Identity());
            car.AddCustomer(o->GetComponent<CustomerController>());
        }
    }
    std::vector<ColorType> LineColours() {
        std::vector<ColorType> out;
        for (const CustomerController* c : Line().Customers()) out.push_back(c->GetColorType());
        return out;
    }
    std::vector<ColorType> CarColours() {
        std::vector<ColorType> out;
        for (const CarController* car : Board().Cars()) out.push_back(car->GetColorType());
        return out;
    }
    // Seats of each colour among the given cars.
    static std::map<ColorType, int> SeatsByColour(const std::vector<CarController*>& cars) {
        std::map<ColorType, int> seats;
        for (const CarController* car : cars) seats[car->GetColorType()] += car->MaxCustomer();
        return seats;
    }
    // Runs a power-up to its end and checks that taps and buttons were off meanwhile and are back.
    void RunWithTapsAndButtonsLocked(Engine::Task<> power) {
        EXPECT_FALSE(UITouchHandler::EnabledTouch);
        EXPECT_FALSE(Screen.FeatureButtonsAvailable);
        Seconds(0.45);
        EXPECT_FALSE(UITouchHandler::EnabledTouch);
        ASSERT_TRUE(RunUntil([&] { return power.IsDone(); }, 1.0));
        EXPECT_TRUE(UITouchHandler::EnabledTouch);
        EXPECT_TRUE(Screen.FeatureButtonsAvailable);
    }
};

// ------------------------------------------------------------------ Sort

TEST_F(Powerups, SortPutsThePassengersWhoFitTheParkedCarsAtTheHeadThenServes) {
    // Red with 3 free seats in the first slot, blue with 2 in the second, nobody else waiting in the lot.
    Build(LevelBuilder()
              .Car(CarType::Slot4, Red, -2.f, -3.f)
              .Car(CarType::Slot4, Blue, 2.f, -3.f)
              .Line({Blue, Red, Blue, Red, Red, Red}));
    Park(Car(0), 0);
    Park(Car(1), 1);
    ClaimSeats(Car(0), 1);
    ClaimSeats(Car(1), 2);

    Engine::Task<> sort = Board().PerformSortFeature();
    EXPECT_EQ(LineColours(), (std::vector<ColorType>{Red, Red, Red, Blue, Blue, Red}));
    EXPECT_TRUE(Events.SentPassengers.empty()) << "serving waits for the line to settle";
    RunWithTapsAndButtonsLocked(std::move(sort));
    ASSERT_TRUE(RunUntil([&] { return Events.SentPassengers.size() >= 5; }, 5.0));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Events.SentPassengers[static_cast<std::size_t>(i)].Car, &Car(0));
    for (int i = 3; i < 5; ++i) EXPECT_EQ(Events.SentPassengers[static_cast<std::size_t>(i)].Car, &Car(1));
    EXPECT_EQ(Events.Powerups, (std::vector<std::pair<std::string, std::string>>{{"sort", "start"}, {"sort", "end"}}));
}

TEST_F(Powerups, SortMovesAtMostThirtyPassengers) {
    // Six ten-seaters in the slots and sixty passengers for them, interleaved.
    LevelBuilder level;
    level.Unlocked(6);
    const ColorType colours[] = {Red, Green, Blue, Yellow, Red, Green};
    for (int i = 0; i < 6; ++i) level.Car(CarType::Slot10, colours[i], -3.5f + 3.5f * static_cast<float>(i % 3), i < 3 ? 0.f : -6.f);
    for (int i = 0; i < 10; ++i) level.Line({Red, Green, Blue, Yellow, Red, Green});
    Build(level);
    for (int i = 0; i < 6; ++i) Park(Car(i), i);
    const std::vector<ColorType> before = LineColours();

    const std::vector<CarController*> selected = Board().SelectCarsForSorting(6);
    ASSERT_EQ(selected.size(), 6u);
    Board().RearrangeCustomers(selected);
    const std::vector<ColorType> after = LineColours();
    // The first three cars take ten each; the cap stops the fourth. Everybody else keeps their order.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(after[static_cast<std::size_t>(i)], colours[i / 10]) << "place " << i;
    std::vector<ColorType> rest = before;
    for (const ColorType c : {Red, Green, Blue})
        for (int n = 0; n < 10; ++n) rest.erase(std::find(rest.begin(), rest.end(), c));
    EXPECT_EQ(std::vector<ColorType>(after.begin() + 30, after.end()), rest);
    EXPECT_LT(std::count(after.begin() + 30, after.begin() + 40, Yellow), 10) << "an uncapped sort would put ten yellows next";
}

// A Sort is offered only when it would move somebody: the check walks a copy of the line exactly as
// the Sort walks the line.
struct SortOfferCase {
    const char* Name;
    std::vector<ColorType> Line;
    bool ParkBothFull;  // both cars stand in slots with every seat taken: nobody is selected
    bool Offered;
};

void PrintTo(const SortOfferCase& c, std::ostream* os) { *os << c.Name; }

class SortOffer : public Powerups, public ::testing::WithParamInterface<SortOfferCase> {};

TEST_P(SortOffer, IsOfferedOnlyWhenAPassengerWouldMove) {
    const SortOfferCase& c = GetParam();
    LevelBuilder level;
    level.Car(CarType::Slot4, Red, -2.f, -3.f).Car(CarType::Slot4, Blue, 2.f, -3.f);
    for (const ColorType colour : c.Line) level.Line({colour});
    Build(level);
    if (c.ParkBothFull) {
        for (int i = 0; i < 2; ++i) {
            Park(Car(i), i);
            ClaimSeats(Car(i), 4);
        }
    }
    const std::vector<ColorType> before = LineColours();
    EXPECT_EQ(Board().CanPerformSortFeature(), c.Offered);
    EXPECT_EQ(LineColours(), before) << "asking moves nobody";
    Board().RearrangeCustomers(Board().SelectCarsForSorting(6));
    EXPECT_EQ(LineColours() != before, c.Offered) << "the check agrees with the Sort itself";
}

constexpr ColorType R = ColorType::Red, B = ColorType::Blue;

INSTANTIATE_TEST_SUITE_P(
    Board, SortOffer,
    ::testing::Values(SortOfferCase{"LineOutOfOrder", {B, R, R, R, R, B, B, B}, false, true},
                      SortOfferCase{"LineAlreadyInOrder", {R, R, R, R, B, B, B, B}, false, false},
                      SortOfferCase{"NoCarToSortFor", {B, R, R, R, R, B, B, B}, true, false}),
    [](const ::testing::TestParamInfo<SortOfferCase>& p) { return std::string(p.param.Name); });

TEST_F(Powerups, SortSelectsParkedCarsWithFreeSeatsThenPlayableCarsOfNewColoursFirst) {
    Build(LevelBuilder()
              .Unlocked(4)
              .Car(CarType::Slot4, Red, 3.5f, -6.5f)           // 0: parked, full
              .Car(CarType::Slot4, Green, -3.5f, -6.5f)        // 1: parked, free seats
              .Car(CarType::Slot4, Green, 0.f, -6.5f, 180.f)   // 2: playable, its colour already listed
              .Car(CarType::Slot4, Blue, -3.5f, -2.f)          // 3: blocked by car 4 standing ahead of it
              .Car(CarType::Slot4, Yellow, -3.5f, 1.2f)        // 4: playable
              .Car(CarType::Slot4, Yellow, 0.f, -2.f)          // 5: playable, a second yellow
              .Car(CarType::Slot4, Red, 3.5f, -2.f)            // 6: playable, red like the full car
              .Line(Red, 8)
              .Line(Green, 12)
              .Line(Yellow, 8)
              .Line(Blue, 4));
    Park(Car(0), 0);
    Park(Car(1), 1);
    ClaimSeats(Car(0), 4);
    ASSERT_TRUE(Car(3).IsBlocked());
    ASSERT_FALSE(Car(2).IsBlocked());

    const std::vector<CarController*> four = Board().SelectCarsForSorting(4);
    EXPECT_EQ(four, (std::vector<CarController*>{&Car(1), &Car(4), &Car(6), &Car(2)}));
    const std::vector<CarController*> six = Board().SelectCarsForSorting(6);
    EXPECT_EQ(six, (std::vector<CarController*>{&Car(1), &Car(4), &Car(6), &Car(2), &Car(5)}))
        << "never the full parked car, never the blocked one";
}

// ------------------------------------------------------------------ Shuffle

struct ShuffleCase {
    const char* Name;
    std::vector<std::pair<CarType, ColorType>> Cars;
    std::vector<int> Changed;  // the cars that must change colour; all others keep theirs
};

void PrintTo(const ShuffleCase& c, std::ostream* os) { *os << c.Name; }

class PowerupShuffle : public Powerups, public ::testing::WithParamInterface<ShuffleCase> {};

TEST_P(PowerupShuffle, ChangesTheColourOfEveryChosenCarAndKeepsTheSeatsOfEachColour) {
    const ShuffleCase& c = GetParam();
    LevelBuilder level;
    std::map<ColorType, int> passengers;
    for (std::size_t i = 0; i < c.Cars.size(); ++i) {
        level.Car(c.Cars[i].first, c.Cars[i].second, -3.6f + 2.4f * static_cast<float>(i % 4),
                  2.f - 3.8f * static_cast<float>(i / 4));
        passengers[c.Cars[i].second] += SeatCount(c.Cars[i].first);
    }
    for (const auto& [colour, count] : passengers) level.Line(colour, count);
    Build(level);
    const std::vector<ColorType> before = CarColours();
    const std::map<ColorType, int> seatsBefore = SeatsByColour(Board().Cars());
    EXPECT_EQ(Board().CanPerformShuffleFeature(), !c.Changed.empty()) << "offered only when a car would change";

    RunWithTapsAndButtonsLocked(Board().PerformShuffleFeature());
    const std::vector<ColorType> after = CarColours();
    for (std::size_t i = 0; i < after.size(); ++i) {
        const bool chosen = std::find(c.Changed.begin(), c.Changed.end(), static_cast<int>(i)) != c.Changed.end();
        if (chosen) {
            EXPECT_NE(after[i], before[i]) << "car " << i;
        } else {
            EXPECT_EQ(after[i], before[i]) << "car " << i;
        }
        EXPECT_EQ(Car(static_cast<int>(i)).CarMeshRenderer().front()->SharedMaterial,
                  Config->GetMaterial(Car(static_cast<int>(i)).GetCarType(), after[i]))
            << "the car wears its new colour";
    }
    EXPECT_EQ(SeatsByColour(Board().Cars()), seatsBefore);
    EXPECT_TRUE(Events.SentPassengers.empty()) << "Shuffle starts no serving";
}

const ColorType kRed = ColorType::Red, kGreen = ColorType::Green, kBlue = ColorType::Blue,
                kYellow = ColorType::Yellow, kBlack = ColorType::Black, kGray = ColorType::Gray,
                kOrange = ColorType::Orange, kPink = ColorType::Pink;

INSTANTIATE_TEST_SUITE_P(
    Board, PowerupShuffle,
    ::testing::Values(
        // ceil(10 x 0.7) = 7: the seven four-seaters of seven colours are enough; the six-seaters stay.
        ShuffleCase{"TenCarsSevenChosen",
                    {{CarType::Slot4, kRed}, {CarType::Slot4, kGreen}, {CarType::Slot4, kBlue}, {CarType::Slot4, kYellow},
                     {CarType::Slot4, kBlack}, {CarType::Slot4, kGray}, {CarType::Slot4, kOrange},
                     {CarType::Slot6, kRed}, {CarType::Slot6, kBlue}, {CarType::Slot6, kPink}},
                    {0, 1, 2, 3, 4, 5, 6}},
        // ceil(4 x 0.7) = 3: three four-seaters.
        ShuffleCase{"FourCarsThreeChosen",
                    {{CarType::Slot4, kRed}, {CarType::Slot4, kBlue}, {CarType::Slot4, kGreen}, {CarType::Slot6, kYellow}},
                    {0, 1, 2}},
        // One colour per size is not enough: the second pass adds the rest of the first size.
        ShuffleCase{"SecondPassFillsUp",
                    {{CarType::Slot4, kRed}, {CarType::Slot4, kRed}, {CarType::Slot4, kBlue}, {CarType::Slot4, kBlue},
                     {CarType::Slot6, kGreen}},
                    {0, 1, 2, 3}},
        // A single car is chosen but has nobody to exchange with.
        ShuffleCase{"OneCarKeepsItsColour", {{CarType::Slot4, kRed}}, {}},
        // Red, red, blue cannot all change: the three keep their colours.
        ShuffleCase{"ImpossibleDerangementLeavesColoursAlone",
                    {{CarType::Slot4, kRed}, {CarType::Slot4, kRed}, {CarType::Slot4, kBlue}}, {}}));

TEST_F(Powerups, ShuffleLeavesCarsThatDriveOrStandInASlotAlone) {
    Build(LevelBuilder()
              .Car(CarType::Slot4, Red, -3.f, -2.f)
              .Car(CarType::Slot4, Blue, 0.f, -2.f)
              .Car(CarType::Slot4, Green, 3.f, -2.f)
              .Car(CarType::Slot4, Yellow, 3.f, -7.f, 180.f)
              .Line(Red, 4)
              .Line(Blue, 4)
              .Line(Green, 4)
              .Line(Yellow, 4));
    Park(Car(0), 0);
    Tap(Car(3));
    ASSERT_TRUE(RunUntil([&] { return Car(3).Car_State() == CarController::CarState::MovingToParking; }));
    RunWithTapsAndButtonsLocked(Board().PerformShuffleFeature());
    EXPECT_EQ(Car(0).GetColorType(), Red);
    EXPECT_EQ(Car(3).GetColorType(), Yellow);
    EXPECT_EQ(Car(1).GetColorType(), Green) << "the two waiting cars swapped";
    EXPECT_EQ(Car(2).GetColorType(), Blue);
}

TEST_F(Powerups, DerangementMovesEveryElementOrReportsThatItCannot) {
    for (int run = 0; run < 20; ++run) {
        const std::vector<ColorType> original{Red, Green, Blue, Yellow, Red};
        const std::optional<std::vector<ColorType>> result = LevelManager::GenerateDerangement(original);
        ASSERT_TRUE(result.has_value());
        for (std::size_t i = 0; i < original.size(); ++i) EXPECT_NE((*result)[i], original[i]);
        std::vector<ColorType> a = original, b = *result;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << "the same colours, moved";
    }
    EXPECT_FALSE(LevelManager::GenerateDerangement({Red, Red, Blue}).has_value());
    EXPECT_FALSE(LevelManager::GenerateDerangement({Red}).has_value());
    EXPECT_FALSE(LevelManager::GenerateDerangement({}).has_value());
}

}  // namespace
