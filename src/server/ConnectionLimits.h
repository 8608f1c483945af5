#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace kestrine {

// Who may hold how many of the server's connections. Any local user can connect to a loopback port,
// and one who holds thousands of idle connections would use up the descriptors the app needs for
// its own agents, its files and its display. So each connection is counted from the moment it is
// accepted, before a byte of it is read, against its peer's user:
// - other users (and peers whose user cannot be found) are held to a few connections each and to a
//   small share all together; the rest of the total is kept for the app's own user, whose agents
//   hold a connection open for every permission request they wait on;
// - when the total is reached, or descriptors run short, a new connection of the app's own user
//   takes the place of the connection that has waited longest for a request head (another user's
//   first): waiting costs the peer nothing, and the agent with a hook to send must get through.
// Thread-safe: places are taken on the server thread and may be given back from any thread.
class ConnectionLimits {
public:
    struct Settings {
        std::size_t total = 4096;
        std::size_t perOtherUser = 16;
        std::size_t otherUsers = 64;
        // Descriptors a new connection must leave free for files, the display and the rest of the app.
        std::size_t descriptorReserve = 128;
    };

    // Whose connection it is, as far as the server can tell.
    struct Peer {
        bool own = true;
        std::optional<unsigned> user;  // of another user; nothing when unknown
    };

    class Place;

    explicit ConnectionLimits(Settings settings);

    // A place for a new connection of `peer`, or null when it must be closed unread. `close` closes the
    // connection later if it has to make room for another; it is called without any lock held, from
    // the thread that admits the newcomer. `shortOfDescriptors`: the process is near its descriptor
    // limit, so the connection is kept only in place of another.
    std::unique_ptr<Place> admit(const Peer& peer, bool shortOfDescriptors, std::function<void()> close);

    // Closes the connection that has waited longest for a request head, another user's first, when
    // no descriptor is left even to accept. Whether there was one.
    bool relieve();

    // Whether a new connection on descriptor `fd` leaves fewer than the reserve free. Counted without
    // asking the system for every connection: the descriptors the process held when these limits were
    // set up, plus one for each connection admitted since; and, for those the app opened since, every
    // number below `fd` is in use, since the system hands out the lowest free one.
    bool shortOfDescriptors(int fd) const;

    const Settings& settings() const { return settings_; }

private:
    struct Entry {
        Peer peer;
        bool waiting = true;  // for a request head, so it may make room
        std::function<void()> close;
    };
    struct Book {
        std::mutex mutex;
        std::map<std::uint64_t, Entry> entries;  // in the order of admission
        std::map<std::optional<unsigned>, std::size_t> perOtherUser;
        std::size_t otherUsers = 0;
        std::uint64_t next = 0;

        void remove(std::map<std::uint64_t, Entry>::iterator entry);
        // The connection that has waited longest, another user's first; entries.end() when none.
        std::map<std::uint64_t, Entry>::iterator longestWaiting();
    };

    const Settings settings_;
    const std::size_t descriptorsBefore_;
    std::shared_ptr<Book> book_;
};

// One admitted connection's place, given back when destroyed.
class ConnectionLimits::Place {
public:
    Place(std::shared_ptr<Book> book, std::uint64_t id) : book_(std::move(book)), id_(id) {}
    ~Place();
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    // The connection waits for a request head: it may now be closed to make room.
    void waiting();
    // A request head has arrived and is being served; false when the connection has already been
    // chosen to make room, and must close instead.
    bool serving();

private:
    std::shared_ptr<Book> book_;
    std::uint64_t id_;
};

}  // namespace kestrine
