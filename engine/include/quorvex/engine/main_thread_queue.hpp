// MainThreadQueue: hands calls from worker threads to the main thread.
// Owns a locked queue; workers only append, the main thread takes every call queued so far once
// per frame and runs them in the order queued, with no lock held while a call runs.
// Never touches entities, GL or the window itself.
#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace quorvex::engine {

class MainThreadQueue {
public:
    // Any thread.
    void post(std::function<void()> call) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(call));
    }
    // Main thread: runs the calls queued before this call began; calls they post wait for the next
    // drain. Returns how many ran.
    std::size_t drain() {
        {
            std::lock_guard lock(mutex_);
            running_.swap(pending_);
        }
        struct Clear {
            std::vector<std::function<void()>>& calls;
            ~Clear() { calls.clear(); }
        } clear{running_};
        for (auto& call : running_) call();
        return running_.size();
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::vector<std::function<void()>> running_;  // main thread only; capacity reused
};

}  // namespace quorvex::engine
