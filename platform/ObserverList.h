#pragma once

#include <algorithm>
#include <memory>
#include <vector>

// The observers of one sender, each in the list while its Subscription
// lives. An observer may outlive the list (a pane outlives the document when
// the main window is let go with the process as the application leaves from
// inside the event loop): leaving a list that is already gone is then
// nothing.
template <class Observer> class ObserverList {
public:
    class Subscription {
    public:
        Subscription(ObserverList& list, Observer* observer)
            : m_list(list.m_observers), m_observer(observer) {
            list.m_observers->push_back(observer);
        }
        ~Subscription() {
            if (const auto list = m_list.lock())
                list->erase(std::remove(list->begin(), list->end(), m_observer), list->end());
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

    private:
        std::weak_ptr<std::vector<Observer*>> m_list;
        Observer* m_observer;
    };

    // tell(observer) for every observer in the list as it stands now: one
    // that leaves while the others are told is still told.
    template <class Tell> void TellEach(Tell&& tell) const {
        const std::vector<Observer*> observers = *m_observers;
        for (Observer* observer : observers)
            tell(*observer);
    }

private:
    std::shared_ptr<std::vector<Observer*>> m_observers = std::make_shared<std::vector<Observer*>>();
};
