// The line of waiting passengers of a level, head first, standing one behind the other along a path
// of waypoints. The first segment of the path faces left, later segments face forward, and from the
// segment that starts at the visible point on the passengers are hidden (they stand far back).
// It hands out the head of the line, sends passengers to cars, closes up behind them, and reorders
// the line for Sort.
#pragma once

#include "board/BoardTypes.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Task.h"

#include <vector>

class CarController;
class CustomerController;
struct LevelConfig;

class CustomerLineController : public Engine::Component {
public:
    struct PlaceInLine {
        Engine::Vector3 Position{0.f};
        CustomerFacingDirection Facing = CustomerFacingDirection::Left;
        bool Visible = false;
    };

    // Scene building.
    void Setup(Engine::GameObject* firstPos, float distanceBetweenCustomers, Engine::GameObject* customerParent,
               std::vector<Engine::GameObject*> pathWaypoints, Engine::GameObject* visiblePoint);

    void Awake() override;

    // The line itself, head first.
    std::vector<CustomerController*> Customers() const;
    int Count() const { return static_cast<int>(_customers.size()); }
    // Passengers still waiting, as a percentage of those the level began with.
    float PercentCustomerLeft() const;

    void LoadingConfig(const LevelConfig& levelConfig);
    PlaceInLine GetPositionAlongPath(int index) const;
    CustomerController* GetNextCustomer() const;
    Engine::Task<> RemoveCustomer(Engine::Ref<CustomerController> customerController);
    // Sends the first passenger of the car's colour, wherever it stands, to a car with a free seat.
    Engine::Task<Engine::Ref<CustomerController>> FillCar(Engine::Ref<CarController> carController);
    void MoveCustomerToFront(CustomerController* customer);
    void MoveCustomerToIndex(CustomerController* customer, int index);
    void UpdateCustomerPositions(float timeMove);
    std::vector<CustomerController*> GetCustomersByColor(ColorType color) const;
    std::vector<CustomerController*> GetCustomersByColor(ColorType color, int startIndex) const;

    int VisiblePointIndex() const { return _visblePointIndex; }
    float TotalCustomer() const { return _totalCustomer; }

private:
    Engine::Task<> ApplyFacingLater(Engine::Ref<CustomerController> customer, int milliseconds,
                                    CustomerFacingDirection facing);
    void Remove(const CustomerController* customer);
    void RefreshCounter() const;

    Engine::Ref<Engine::GameObject> _firstPos;
    float _distanceBetweenCustomers = 1.f;
    Engine::Ref<Engine::GameObject> _customerParent;
    std::vector<Engine::Ref<Engine::GameObject>> _pathWaypoints;
    Engine::Ref<Engine::GameObject> _visiblePoint;
    bool _showPreviewCustomerPos = false;  // authoring aid, no effect in play
    int _visblePointIndex = 0;
    float _totalCustomer = 0.f;
    std::vector<Engine::Ref<CustomerController>> _customers;
};
