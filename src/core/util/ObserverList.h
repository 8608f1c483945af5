#pragma once

#include <functional>
#include <map>
#include <memory>

namespace kestrine {

// The observers of one object, each under the token `add` returned. Observers may add and remove
// observers (themselves included) while being notified: one removed during a notification is not
// called afterwards, one added during a notification is first called by the next one, and the
// function running is kept alive until it returns even if it removed itself. Main thread only.
template <typename... Args>
class ObserverList {
public:
    using Observer = std::function<void(Args...)>;

    int add(Observer observer) {
        observers_.emplace(++lastToken_, std::make_shared<const Observer>(std::move(observer)));
        return lastToken_;
    }

    void remove(int token) { observers_.erase(token); }

    void notify(const Args&... args) {
        // Walks by token rather than by iterator, so changes to the list never invalidate the walk;
        // tokens only grow, so those added during this notification lie beyond `last`.
        const int last = lastToken_;
        for (auto it = observers_.begin(); it != observers_.end() && it->first <= last;) {
            const int token = it->first;
            const std::shared_ptr<const Observer> running = it->second;
            (*running)(args...);
            it = observers_.upper_bound(token);
        }
    }

private:
    std::map<int, std::shared_ptr<const Observer>> observers_;
    int lastToken_ = 0;
};

}  // namespace kestrine
