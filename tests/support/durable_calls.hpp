// What a test program sees of the calls that make a file durable. In a test program made with
// PROBE_DURABLE_CALLS (quorvex_add_gtest), every fsync and close of the code linked into it passes
// through here; while a DurableCallProbe lives, it records each fsync (what was flushed) and can
// make the next fsync or close of a named file fail as a failing disk would.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace quorvex::test_support {

class DurableCallProbe {
public:
    enum class Call { fsync, close };

    DurableCallProbe();  // one at a time
    ~DurableCallProbe();
    DurableCallProbe(const DurableCallProbe&) = delete;
    DurableCallProbe& operator=(const DurableCallProbe&) = delete;

    // The next `call` on a descriptor open on a file named `name` (its last path element) fails
    // with `error`; a close closes the descriptor all the same, as the system does.
    void fail_next(Call call, std::string name, int error);

    // Every fsync so far, in order: the file's path, or for a folder its path, "/" and the names in
    // it at that moment, each after a blank.
    std::vector<std::string> synced() const;

    // For the wrappers.
    static DurableCallProbe* current();
    bool fails(Call call, int fd);
    void record_fsync(int fd);

private:
    mutable std::mutex lock_;
    std::vector<std::string> synced_;
    bool armed_ = false;
    Call armed_call_ = Call::fsync;
    std::string armed_name_;
    int armed_error_ = 0;
};

}  // namespace quorvex::test_support
