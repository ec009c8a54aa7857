// A console for the scene's tests: a sink that keeps every line it is given (from any thread) in
// a text, each with its line break. Test code only.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "quorvex/common/console.hpp"

namespace quorvex::scene::testing {

class ConsolaDePrueba {
public:
    // Valid while this object lives.
    ConsoleSink sink() {
        return [this](std::string_view line) {
            std::lock_guard guard(mutex_);
            texto_.append(line).push_back('\n');
        };
    }
    std::string texto() const {
        std::lock_guard guard(mutex_);
        return texto_;
    }
    void limpiar() {
        std::lock_guard guard(mutex_);
        texto_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::string texto_;
};

}  // namespace quorvex::scene::testing
