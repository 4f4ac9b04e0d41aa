/*
 * Exercises how an observable keeps and calls its observers: how registrations are counted, in
 * what order calls come, and what changes when observers are added, moved or removed during a
 * notification. Three observers write to one shared journal, so the order of names in it is the
 * order of the calls. A pass starts with SetChanged, and the entry count, holes included, shows
 * whether removed places have been purged yet.
 */
#include "app/Core/Observable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records every registration change and exposes the list length, holes included.
class Counter : public Core::Observable {
public:
    std::vector<int> Counts;
    std::size_t Entries() const { return ObserverEntries(); }

protected:
    void OnObserversChanged(const int count) override { Counts.push_back(count); }
};

// Appends its name to a shared journal and may act during the notification.
class Widget : public Core::IObserver {
public:
    Widget(std::string name, std::vector<std::string>& journal) : _name(std::move(name)), _journal(journal) {}
    // Runs after the name is journaled, so an observer that removes itself here still appears in
    // that pass.
    std::function<void(Core::Observable&)> During;
    void OnObjectChanged(Core::Observable& observable) override {
        _journal.push_back(_name);
        if (During) During(observable);
    }

private:
    std::string _name;
    std::vector<std::string>& _journal;
};

class ObservableTest : public ::testing::Test {
protected:
    std::vector<std::string> Notify() {
        journal.clear();
        subject.SetChanged();
        return journal;
    }
    Counter subject;
    // Declared before the widgets because they hold a reference to it; members are built in this
    // order and destroyed in reverse.
    std::vector<std::string> journal;
    Widget a{"a", journal}, b{"b", journal}, c{"c", journal};
};

using Names = std::vector<std::string>;

TEST_F(ObservableTest, RegistrationsCountLiveObserversAndReportEachChange) {
    subject.AddObserver(&a);
    subject.AddObserver(&b);
    subject.RemoveObserver(&a);
    subject.RemoveObserver(&a);  // not registered any more: nothing happens
    subject.AddObserver(nullptr);
    // Adding a gives 1, adding b gives 2, removing a gives 1. The repeated removal and the null
    // report nothing.
    EXPECT_EQ(subject.Counts, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(Notify(), Names{"b"});
    EXPECT_TRUE(subject.IsChanged());
}

TEST_F(ObservableTest, ChangeWithNoObserversOnlySetsTheFlag) {
    EXPECT_FALSE(subject.IsChanged());
    EXPECT_TRUE(Notify().empty());
    EXPECT_TRUE(subject.IsChanged());
}

TEST_F(ObservableTest, AddingAgainMovesToTheEndUnlessItIsTheOnlyOne) {
    subject.AddObserver(&a);
    subject.AddObserver(&a);
    EXPECT_EQ(subject.Entries(), 1u) << "the only observer stays where it is";

    subject.AddObserver(&b);
    subject.AddObserver(&c);
    // The list goes from a, b, c to hole, b, c, a, which leaves the live count at 3.
    subject.AddObserver(&a);
    EXPECT_EQ(subject.Counts, (std::vector<int>{1, 2, 3})) << "moving is not a registration change";
    EXPECT_EQ(Notify(), (Names{"b", "c", "a"}));
    EXPECT_EQ(subject.Entries(), 3u) << "the hole of the move is purged after the pass";
}

TEST_F(ObservableTest, RemovalDuringAPassLeavesAHoleThatIsSkippedThenPurged) {
    subject.AddObserver(&a);
    subject.AddObserver(&b);
    subject.AddObserver(&c);
    a.During = [&](Core::Observable&) { subject.RemoveObserver(&b); };  // one not yet called
    c.During = [&](Core::Observable&) {
        subject.RemoveObserver(&c);  // itself
        EXPECT_EQ(subject.Entries(), 3u) << "the list never shortens during a pass";
    };
    EXPECT_EQ(Notify(), (Names{"a", "c"}));
    EXPECT_EQ(subject.Entries(), 1u);
    a.During = nullptr;
    EXPECT_EQ(Notify(), Names{"a"});
}

TEST_F(ObservableTest, ObserverAddedDuringAPassWaitsForTheNextOne) {
    subject.AddObserver(&a);
    subject.AddObserver(&b);
    a.During = [&](Core::Observable&) { subject.AddObserver(&c); };
    b.During = [&](Core::Observable&) { subject.AddObserver(&a); };  // moves a behind c
    // The list has become hole, b, c, a by the end of the pass, yet the two late entries are not
    // called.
    EXPECT_EQ(Notify(), (Names{"a", "b"}));
    // Without this the second pass would move a and c again.
    a.During = b.During = nullptr;
    EXPECT_EQ(Notify(), (Names{"b", "c", "a"}));
}

TEST_F(ObservableTest, CopiesStartWithoutTheOriginalsObservers) {
    subject.AddObserver(&a);
    Counter copy = subject;
    copy.SetChanged();
    EXPECT_TRUE(journal.empty());

    Counter other;
    other.AddObserver(&b);
    // Only b may hear the next change: a belongs to the source and must not come along.
    other = subject;  // assignment keeps the target's own registrations
    other.SetChanged();
    EXPECT_EQ(journal, Names{"b"});
}

}  // namespace
