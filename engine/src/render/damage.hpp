// INTERNAL. What changed on a picture since it was last drawn: the renderer keeps pictures that
// outlive a frame (the shadow map, the 3D view, the overlay's layer) and redraws only their damaged
// rectangles. Each frame every drawable hands in its key (the entity's serial), a signature of
// everything that decides how it is drawn, and the rectangle it covers; what appeared, went, moved
// or changed damages its old and its new rectangle, and a change of the shadow map damages the
// view where its receivers show it. No GL: tested without a context.
#pragma once

#include "quorvex/engine/math.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace quorvex::engine::detail {

// Pixels [x0, x1) x [y0, y1), y from the bottom as GL counts them.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    bool intersects(const PixelRect& o) const {
        return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    PixelRect united(const PixelRect& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    PixelRect clipped(const PixelRect& o) const {
        PixelRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
        return r.empty() ? PixelRect{} : r;
    }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The pixels that a box in an entity's own units covers on a picture: its corners through
// `to_clip` (clip space), viewport `size`, widened by `margin` pixels and cut to the picture. A
// corner behind the eye gives the whole picture.
PixelRect covered_pixels(const Mat4& to_clip, Vec3 box_min, Vec3 box_max, int width, int height, int margin);

// Where on a view a receiver can show a change of an orthographic shadow map: the points of the
// receiver's world box `world_min`..`world_max` that the map's `texels` (of a map `map_size` texels
// a side, drawn through `light_view_proj`) cover, through `view_proj` onto a `width` x `height`
// view, widened by `margin` pixels. Empty when the box does not reach those texels.
PixelRect shadowed_pixels(const Mat4& light_view_proj, int map_size, const PixelRect& texels, Vec3 world_min,
                          Vec3 world_max, const Mat4& view_proj, int width, int height, int margin);

// A model that takes the sun's shadows: where it is (`world`, its box `box_min`..`box_max` in its
// own units) and the texels of the shadow map that it covers.
struct ShadowReceiver {
    Mat4 world;
    Vec3 box_min, box_max;
    PixelRect texels;
};

// Where on a view a changed rectangle `changed` of an orthographic shadow map shows on one
// receiver. A shadow lookup reads the map up to `lookup_reach` texels from its point, so a change
// reaches the texels of `changed` widened by that, cut to the map; a receiver whose texels miss
// them shows nothing of it, else the part of its world box over them shows it (shadowed_pixels).
PixelRect shadow_change_on_view(const Mat4& light_view_proj, int map_size, const PixelRect& changed,
                                int lookup_reach, const ShadowReceiver& receiver, const Mat4& view_proj,
                                int width, int height, int margin);

// Signatures: FNV-1a over the bytes of what is mixed in.
class Signature {
public:
    template <class T>
    Signature& add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes) hash_ = (hash_ ^ b) * PRIME;
        return *this;
    }
    std::uint64_t value() const { return hash_; }

private:
    static constexpr std::uint64_t PRIME = 1099511628211ull;
    std::uint64_t hash_ = 14695981039346656037ull;
};

// Whether the order in which the drawables are added is the order they are drawn in, one over the
// other (the overlay's layer), or decides nothing (a depth test does).
enum class DrawOrder { free, kept };

class DamageTracker {
public:
    // Above this many rectangles the nearest ones are merged.
    static constexpr std::size_t MAX_RECTS = 8;
    // Damage over this fraction of the picture redraws it whole.
    static constexpr double WHOLE_FRACTION = 0.5;

    // With DrawOrder::kept, drawables that changed their order against the others (the fewest that
    // explain the change: those outside the longest run of drawables that kept their order) are
    // damaged where they lie, so that wherever two of them overlap the picture is drawn
    // again in the new order.
    explicit DamageTracker(DrawOrder order = DrawOrder::free);

    // One frame: begin, add every drawable (in drawing order), finish with the picture's size.
    void begin();
    void add(std::uint64_t key, std::uint64_t signature, PixelRect rect);
    // Damage that comes from elsewhere than the drawables' own changes (a shadow that moved).
    void add_damage(const PixelRect& rect);
    void finish(int width, int height);

    // After finish: the whole picture is to be drawn (the first frame, after invalidate(), a new
    // size, or damage over WHOLE_FRACTION of it); else the damaged rectangles, none when nothing
    // changed.
    bool whole() const { return whole_; }
    const std::vector<PixelRect>& damage() const { return damage_; }
    // The part of the picture to be drawn again, 0..1.
    double damaged_fraction() const;
    // The next finish damages the whole picture (what it shows changed beyond the drawables:
    // the light's view, the picture's storage).
    void invalidate() { invalid_ = true; }

private:
    struct Record {
        std::uint64_t key;
        std::uint64_t signature;
        PixelRect rect;
        std::uint32_t order;  // place in the frame's drawing order
    };
    // An unchanged drawable of both frames: its place in each order and its rectangle.
    struct Kept {
        std::uint32_t order_now, order_before;
        PixelRect rect;
    };
    void damage(const PixelRect& r);
    void damage_reordered();

    DrawOrder order_;
    std::vector<Record> previous_, current_;
    // DrawOrder::kept: the drawables of both frames, and the scratch of the longest run kept in order.
    std::vector<Kept> kept_;
    std::vector<std::uint32_t> run_tails_, run_links_;
    std::vector<PixelRect> extra_, damage_;
    PixelRect bounds_{};
    bool invalid_ = true;
    bool whole_ = true;
};

}  // namespace quorvex::engine::detail
