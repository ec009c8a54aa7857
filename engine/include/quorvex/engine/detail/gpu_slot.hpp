// INTERNAL. GpuSlot: move-only owner of one GL object name made by the renderer.
// Empty (name 0) until the renderer uploads, so meshes, textures and texts live and are tested
// without a GL context. Deleting goes through a function the renderer installs while its context
// lives; a slot that outlives its context is simply forgotten. No GL header here.
#pragma once

#include <cstdint>
#include <utility>

namespace quorvex::engine::detail {

enum class GpuKind : std::uint8_t { Texture, Buffer, VertexArray };
using GpuReleaseFn = void (*)(GpuKind kind, unsigned name, std::uint64_t context);
// Installed by the renderer for the life of its context (nullptr when none).
void set_gpu_release(GpuReleaseFn fn);
void release_gpu(GpuKind kind, unsigned name, std::uint64_t context);

// A number that no other mesh or texture of the process has had: what the renderer keeps from frame
// to frame tells by it a mesh or texture made where a freed one was (at the same address).
std::uint64_t next_resource_serial();

class GpuSlot {
public:
    explicit GpuSlot(GpuKind kind = GpuKind::Buffer) : kind_(kind) {}
    ~GpuSlot() { reset(); }
    GpuSlot(GpuSlot&& other) noexcept
        : kind_(other.kind_), name_(std::exchange(other.name_, 0u)), context_(other.context_) {}
    GpuSlot& operator=(GpuSlot&& other) noexcept {
        if (this != &other) {
            reset();
            kind_ = other.kind_;
            name_ = std::exchange(other.name_, 0u);
            context_ = other.context_;
        }
        return *this;
    }
    GpuSlot(const GpuSlot&) = delete;
    GpuSlot& operator=(const GpuSlot&) = delete;

    bool empty() const { return name_ == 0; }
    unsigned name() const { return name_; }
    std::uint64_t context() const { return context_; }
    GpuKind kind() const { return kind_; }
    void assign(unsigned name, std::uint64_t context) {
        reset();
        name_ = name;
        context_ = context;
    }
    void reset() {
        if (name_ != 0) release_gpu(kind_, std::exchange(name_, 0u), context_);
    }

private:
    GpuKind kind_;
    unsigned name_ = 0;
    std::uint64_t context_ = 0;
};

}  // namespace quorvex::engine::detail
