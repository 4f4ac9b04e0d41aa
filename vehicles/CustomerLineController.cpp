/*
 * Keeps the waiting passengers in a list whose order decides where each one stands along a chain
 * of waypoints. LoadingConfig fills the list from the level, GetPositionAlongPath turns an index
 * into a place, and UpdateCustomerPositions walks the passengers to the places that match the
 * current list. FillCar picks the first passenger of the car's colour and takes it out through
 * RemoveCustomer, which closes the gap. Reordering changes the list alone, so the passengers walk
 * only at a following UpdateCustomerPositions.
 */
#include "vehicles/CustomerLineController.h"

#include "board/GameAccess.h"
#include "board/GameConfig.h"
#include "board/LevelConfig.h"
#include "board/LevelManager.h"
#include "engine/World.h"
#include "vehicles/CarController.h"
#include "vehicles/CustomerController.h"

#include <algorithm>
#include <stdexcept>

void CustomerLineController::Setup(Engine::GameObject* firstPos, float distanceBetweenCustomers,
                                   Engine::GameObject* customerParent, std::vector<Engine::GameObject*> pathWaypoints,
                                   Engine::GameObject* visiblePoint) {
    _firstPos = firstPos;
    _distanceBetweenCustomers = distanceBetweenCustomers;
    _customerParent = customerParent;
    _pathWaypoints.assign(pathWaypoints.begin(), pathWaypoints.end());
    _visiblePoint = visiblePoint;
    // Awake runs from here because the visible index depends on the waypoints and the visible
    // point just stored.
    Awake();
}

void CustomerLineController::Awake() {
    // Without a visible point on the path the index stays -1, and GetPositionAlongPath then
    // reports every place as hidden. If the point occurs twice, the later one wins.
    _visblePointIndex = -1;
    for (std::size_t i = 0; i < _pathWaypoints.size(); ++i)
        if (_visiblePoint && _pathWaypoints[i] == _visiblePoint) _visblePointIndex = static_cast<int>(i);
}

std::vector<CustomerController*> CustomerLineController::Customers() const {
    std::vector<CustomerController*> out;
    out.reserve(_customers.size());
    // Entries whose passenger is gone are skipped, so the result can be shorter than Count().
    for (const auto& c : _customers)
        if (CustomerController* customer = c.Get()) out.push_back(customer);
    return out;
}

float CustomerLineController::PercentCustomerLeft() const {
    // With 40 passengers at the start and 30 left this gives 75. The total is the divisor, so a
    // level with passengers must have been loaded.
    return static_cast<float>(_customers.size()) / _totalCustomer * 100.f;
}

// Walks the segments until the distance for this index falls inside one. With spacing 1.5, index 4
// gives d = 6; on segments of length 5 and 10 the place lies on the second, at t = (6 - 5) / 10 =
// 0.1, facing forward.
CustomerLineController::PlaceInLine CustomerLineController::GetPositionAlongPath(int index) const {
    std::vector<Engine::Vector3> points;
    for (const auto& w : _pathWaypoints)
        if (const Engine::GameObject* o = w.Get()) points.push_back(o->GetTransform().Position());
    // Without a single segment the line runs straight to the right from the first position, or
    // from the origin if that is missing.
    if (points.size() < 2) {
        const Engine::Vector3 first = _firstPos ? _firstPos->GetTransform().Position() : Engine::Vec3::Zero;
        return {first + Engine::Vec3::Right * (_distanceBetweenCustomers * static_cast<float>(index)),
                CustomerFacingDirection::Left, false};
    }
    float length = 0.f;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) length += Engine::Math::Distance(points[i], points[i + 1]);
    const float d = _distanceBetweenCustomers * static_cast<float>(index);
    const PlaceInLine beyond{points.back(), CustomerFacingDirection::Forward, false};
    // Passengers that do not fit on the path all share the last waypoint, hidden.
    if (d > length) return beyond;
    float a = 0.f;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const float s = Engine::Math::Distance(points[i], points[i + 1]);
        // A place exactly on a waypoint belongs to the segment that ends there.
        if (a + s >= d) {
            // Two waypoints on one spot give s = 0, which must not become a divisor.
            const float t = s > 0.f ? Engine::Math::Clamp01((d - a) / s) : 0.f;
            return {points[i] + t * (points[i + 1] - points[i]),
                    i == 0 ? CustomerFacingDirection::Left : CustomerFacingDirection::Forward,
                    static_cast<int>(i) < _visblePointIndex};
        }
        a += s;
    }
    return beyond;
}

void CustomerLineController::RefreshCounter() const {
    if (LevelManager* levelManager = LevelManager::Instance()) levelManager->UITotalCustomerRefresh();
}

void CustomerLineController::LoadingConfig(const LevelConfig& levelConfig) {
    if (Engine::GameObject* parent = _customerParent.Get()) {
        const std::vector<Engine::Transform*> children = parent->GetTransform().Children();
        for (Engine::Transform* child : children) GetWorld().Destroy(&child->GetGameObject());
    }
    _customers.clear();
    const Engine::Template* prefab = GameAccess::Config().GetCustomerPrefab();
    // The template is needed only to spawn somebody, so an empty order loads without one.
    if (!prefab && !levelConfig.CustomerOrder.empty())
        throw std::runtime_error("the game configuration names no registered passenger template");
    const LevelManager* levelManager = LevelManager::Instance();
    Engine::Transform* parent = _customerParent ? &_customerParent->GetTransform() : nullptr;
    for (std::size_t i = 0; i < levelConfig.CustomerOrder.size(); ++i) {
        const int index = static_cast<int>(i);
        const PlaceInLine place = GetPositionAlongPath(index);
        Engine::GameObject* object = GetWorld().Instantiate(*prefab, place.Position, Engine::Math::Identity(), parent);
        CustomerController* customer = object->GetComponent<CustomerController>();
        if (!customer) throw std::runtime_error("the passenger template carries no passenger component");
        customer->SetVisible(place.Visible);
        const ColorType authored = ColorMappingCustomerOderIndex::GetColorType(levelConfig.CustomerOrder[i]);
        customer->SpawnInWaitingLine(levelManager ? levelManager->GetColorTypeFromRandomMapping(authored) : authored,
                                     index);
        // The state is read back after spawning, so this call keeps it and sets only the facing
        // for the segment.
        customer->SetStateWithFacingDirection(customer->GetCustomerState(), place.Facing);
        _customers.emplace_back(customer);
    }
    _totalCustomer = static_cast<float>(levelConfig.CustomerOrder.size());
    RefreshCounter();
}

CustomerController* CustomerLineController::GetNextCustomer() const {
    for (const auto& c : _customers)
        if (CustomerController* customer = c.Get()) return customer;
    return nullptr;
}

void CustomerLineController::Remove(const CustomerController* customer) {
    // Compares addresses and never follows the pointer. A passenger that is not in the line leaves
    // the list unchanged.
    const auto it = std::find_if(_customers.begin(), _customers.end(), [customer](const auto& c) { return c.Raw() == customer; });
    if (it != _customers.end()) _customers.erase(it);
}

Engine::Task<> CustomerLineController::RemoveCustomer(Engine::Ref<CustomerController> customerController) {
    Remove(customerController.Raw());
    RefreshCounter();
    // The passenger is already out of the list, so those behind it get an index one lower. The
    // wait below lasts as long as this 0.25 second move.
    UpdateCustomerPositions(0.25f);
    co_await Engine::DelayMs(250);
}

Engine::Task<Engine::Ref<CustomerController>> CustomerLineController::FillCar(Engine::Ref<CarController> carController) {
    const CarController* car = carController.Get();
    // An empty reference tells the caller that nobody was sent: the car is gone or full, or no
    // colour matches.
    if (!car || car->IsFull()) co_return Engine::Ref<CustomerController>();
    CustomerController* found = nullptr;
    for (CustomerController* customer : Customers()) {
        if (customer->GetColorType() == car->GetColorType()) {
            found = customer;
            break;
        }
    }
    if (!found) co_return Engine::Ref<CustomerController>();
    // A reference, not the plain pointer, is carried across the wait, since the passenger may be
    // gone by then.
    const Engine::Ref<CustomerController> sent(found);
    if (!found->IsVisible()) found->SetVisible(true);
    // The walk to the car is not awaited. It runs while the line closes up, so the result says who
    // was sent, not who has arrived.
    found->MoveToCar(carController).Forget();
    co_await RemoveCustomer(sent);
    co_return sent;
}

void CustomerLineController::MoveCustomerToFront(CustomerController* customer) { MoveCustomerToIndex(customer, 0); }

void CustomerLineController::MoveCustomerToIndex(CustomerController* customer, int index) {
    if (!customer) return;
    Remove(customer);
    // The range is taken after the removal, so index counts places among the others. In A, B, C,
    // D, moving B to 2 gives A, C, B, D, and an index of 9 puts it last.
    const int at = std::clamp(index, 0, static_cast<int>(_customers.size()));
    _customers.insert(_customers.begin() + at, Engine::Ref<CustomerController>(customer));
    RefreshCounter();
}

void CustomerLineController::UpdateCustomerPositions(float timeMove) {
    const int milliseconds = static_cast<int>(timeMove * 1000.f);
    // The loop runs over a copy, so a change to the line during these calls cannot upset it.
    const std::vector<Engine::Ref<CustomerController>> line = _customers;
    for (std::size_t i = 0; i < line.size(); ++i) {
        CustomerController* customer = line[i].Get();
        // A missing passenger still uses up its index, so its place stays empty.
        if (!customer) continue;
        const PlaceInLine place = GetPositionAlongPath(static_cast<int>(i));
        customer->SetVisible(place.Visible);
        customer->MoveToPosition(place.Position, timeMove).Forget();
        // The new facing waits until the move time is over, so a passenger turns at its new place
        // and not on the way.
        ApplyFacingLater(line[i], milliseconds, place.Facing).Forget();
    }
}

Engine::Task<> CustomerLineController::ApplyFacingLater(Engine::Ref<CustomerController> customer, int milliseconds,
                                                        CustomerFacingDirection facing) {
    co_await Engine::DelayMs(milliseconds);
    if (CustomerController* c = customer.Get()) c->SetStateWithFacingDirection(c->GetCustomerState(), facing);
}

std::vector<CustomerController*> CustomerLineController::GetCustomersByColor(ColorType color) const {
    return GetCustomersByColor(color, 0);
}

std::vector<CustomerController*> CustomerLineController::GetCustomersByColor(ColorType color, int startIndex) const {
    std::vector<CustomerController*> out;
    for (std::size_t i = 0; i < _customers.size(); ++i) {
        CustomerController* customer = _customers[i].Get();
        // startIndex counts places in the whole line, not matches: with red, blue, red and a start
        // of 1, only the second red is returned.
        if (customer && static_cast<int>(i) >= startIndex && customer->GetColorType() == color) out.push_back(customer);
    }
    return out;
}
