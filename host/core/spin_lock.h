// spin_lock.h - a lock for state of the process that is touched rarely and
// briefly: the win32 build's threads library has no std::mutex.
#pragma once

#include <atomic>

namespace host {

class SpinLock {
public:
    void lock() {
        while (flag_.test_and_set(std::memory_order_acquire)) {
        }
    }
    void unlock() { flag_.clear(std::memory_order_release); }

private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

}  // namespace host
