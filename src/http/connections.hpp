// The file service's open connections, as far as making room needs them.
//
// Every connection counts while it is open. While it waits for a request
// (its header or body) it is also a candidate for being ended early: when
// the service runs short of descriptors or reaches its connection limit, the
// candidate that has waited longest is ended so that a new client gets in.
// A connection that is sending a reply is never ended this way, so slow
// downloads finish; clients that trickle a request in hold a descriptor only
// until someone newer needs it.
//
// Threads: any; each operation takes the table's lock briefly. The close
// functions run outside the lock and must only post work to their
// connection's own executor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace tarnwick::http {

// Descriptors kept free for everything else of the process (files being
// read, the UDP socket, the shell's own).
inline constexpr std::size_t DESCRIPTOR_RESERVE = 64;

// How many connections the service keeps open at once: the descriptor limit
// less DESCRIPTOR_RESERVE, at least 16.
std::size_t connection_limit(std::uint64_t descriptor_limit);

class Connections {
 public:
  using Id = std::uint64_t;

  explicit Connections(std::size_t limit) : limit_(limit) {}

  void opened();
  void closed();
  std::size_t open() const;
  bool full() const { return open() >= limit_; }
  std::size_t waiting_count() const;

  // The connection now waits for a request; `close` ends it.
  Id waiting(std::function<void()> close);
  // It no longer waits (it got its request, or it ends).
  void done_waiting(Id id);

  // Ends the connection that has waited longest; false when none waits.
  bool end_oldest_waiting();

 private:
  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::size_t open_ = 0;
  Id next_ = 0;
  std::map<Id, std::function<void()>> waiting_;  // oldest first
};

}  // namespace tarnwick::http
