/*
 * Keeps a mutex-guarded book of admitted connections and decides who gets in and who is closed to
 * make room. admit() enters a connection and returns its Place; the Place marks it waiting or
 * serving and takes it out again when destroyed. Only waiting entries can be chosen as victims,
 * and a victim leaves the book before its close callback runs. Places share ownership of the book,
 * so they may outlive the limits object.
 */
#include "server/ConnectionLimits.h"

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>

namespace kestrine {

namespace {

// Counts the entries of /dev/fd. An error ends the loop without throwing and leaves the count
// reached so far, 0 if the folder cannot be opened.
std::size_t openDescriptors() {
    std::error_code error;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator entry("/dev/fd", error), end; !error && entry != end;
         entry.increment(error))
        ++count;
    return count;
}

}  // namespace

ConnectionLimits::ConnectionLimits(Settings settings)
    : settings_(settings), descriptorsBefore_(openDescriptors()), book_(std::make_shared<Book>()) {}

std::unique_ptr<ConnectionLimits::Place> ConnectionLimits::admit(const Peer& peer, bool shortOfDescriptors,
                                                                 std::function<void()> close) {
    std::function<void()> closeVictim;
    std::unique_ptr<Place> place;
    {
        const std::lock_guard lock(book_->mutex);
        // Comes before any room is made, so a refused connection costs nobody a place. By default
        // a user's 17th connection is refused, and the 65th of all other users. Peers with an
        // unknown user share one count, under nullopt.
        if (!peer.own && (book_->otherUsers >= settings_.otherUsers ||
                          book_->perOtherUser[peer.user] >= settings_.perOtherUser)) {
            return nullptr;
        }
        if (shortOfDescriptors || book_->entries.size() >= settings_.total) {
            // Another user's connection never pushes one out: their share is all they get.
            if (!peer.own)
                return nullptr;
            const auto victim = book_->longestWaiting();
            if (victim == book_->entries.end())
                return nullptr;
            // The callback is taken out before remove() destroys the entry that holds it.
            closeVictim = std::move(victim->second.close);
            book_->remove(victim);
        }
        const std::uint64_t id = book_->next++;
        book_->entries.emplace(id, Entry{peer, true, std::move(close)});
        if (!peer.own) {
            ++book_->perOtherUser[peer.user];
            ++book_->otherUsers;
        }
        place = std::make_unique<Place>(book_, id);
    }
    // Called after the lock is released: closing may destroy the victim's Place, whose destructor
    // locks the same mutex.
    if (closeVictim)
        closeVictim();
    return place;
}

bool ConnectionLimits::relieve() {
    std::function<void()> closeVictim;
    {
        const std::lock_guard lock(book_->mutex);
        const auto victim = book_->longestWaiting();
        if (victim == book_->entries.end())
            return false;
        closeVictim = std::move(victim->second.close);
        book_->remove(victim);
    }
    if (closeVictim)
        closeVictim();
    return true;
}

bool ConnectionLimits::shortOfDescriptors(int fd) const {
    rlimit limit{};
    // Without a readable, finite limit there is nothing to run short of.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    std::size_t connections = 0;
    {
        const std::lock_guard lock(book_->mutex);
        connections = book_->entries.size();
    }
    // Both counts include the new connection.
    const std::size_t open = std::max(static_cast<std::size_t>(fd) + 1, descriptorsBefore_ + connections + 1);
    // With fd 200, 20 descriptors before and 30 connections, open is max(201, 51) = 201. Adding a
    // reserve of 128 gives 329: short under a limit of 256, not under 1024.
    return open + settings_.descriptorReserve > limit.rlim_cur;
}

// The caller must hold the mutex. Keeps the counts in step with entries, so entries are to be
// erased only through here.
void ConnectionLimits::Book::remove(std::map<std::uint64_t, Entry>::iterator entry) {
    if (!entry->second.peer.own) {
        const auto count = perOtherUser.find(entry->second.peer.user);
        if (--count->second == 0)
            perOtherUser.erase(count);
        --otherUsers;
    }
    entries.erase(entry);
}

// The caller must hold the mutex. Ids rise with admission, so the walk goes from oldest to newest:
// with entry 3 own and 5 another user's, both waiting, it returns 5; if 5 is serving, 3.
std::map<std::uint64_t, ConnectionLimits::Entry>::iterator ConnectionLimits::Book::longestWaiting() {
    auto own = entries.end();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (!entry->second.waiting)
            continue;
        if (!entry->second.peer.own)
            return entry;
        if (own == entries.end())
            own = entry;
    }
    return own;
}

ConnectionLimits::Place::~Place() {
    const std::lock_guard lock(book_->mutex);
    // The entry is already gone if this connection was chosen to make room; the lookup keeps it
    // from being counted out twice.
    if (const auto entry = book_->entries.find(id_); entry != book_->entries.end())
        book_->remove(entry);
}

void ConnectionLimits::Place::waiting() {
    const std::lock_guard lock(book_->mutex);
    if (const auto entry = book_->entries.find(id_); entry != book_->entries.end())
        entry->second.waiting = true;
}

// Clearing the flag under the lock settles the race with admit() and relieve(): either the
// connection was already chosen and this returns false, or it can no longer be chosen.
bool ConnectionLimits::Place::serving() {
    const std::lock_guard lock(book_->mutex);
    const auto entry = book_->entries.find(id_);
    if (entry == book_->entries.end())
        return false;
    entry->second.waiting = false;
    return true;
}

}  // namespace kestrine
