// Damage tracking of the pictures the renderer keeps from frame to frame. No GL.
#include "damage.hpp"

#include <cmath>
#include <limits>

namespace quorvex::engine::detail {

namespace {
// Records and rectangles of a frame: kept so that a steady frame allocates nothing.
constexpr std::size_t RECORD_CAPACITY = 1024;

// Corner `i` (0..7) of the box `lo`..`hi`: bit 0 takes x from `hi`, bit 1 y, bit 2 z.
Vec3 box_corner(Vec3 lo, Vec3 hi, int i) {
    return {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
}
}  // namespace

PixelRect covered_pixels(const Mat4& to_clip, Vec3 box_min, Vec3 box_max, int width, int height, int margin) {
    const PixelRect picture{0, 0, width, height};
    float lo_x = std::numeric_limits<float>::infinity(), lo_y = lo_x;
    float hi_x = -lo_x, hi_y = -lo_x;
    for (int i = 0; i < 8; ++i) {
        const Vec4 clip = to_clip * Vec4(box_corner(box_min, box_max, i), 1.0f);
        if (!(clip.w > 0.0f)) return picture;  // behind the eye: take the whole picture
        const float x = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(width);
        const float y = (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(height);
        lo_x = std::min(lo_x, x);
        lo_y = std::min(lo_y, y);
        hi_x = std::max(hi_x, x);
        hi_y = std::max(hi_y, y);
    }
    if (!std::isfinite(lo_x) || !std::isfinite(lo_y) || !std::isfinite(hi_x) || !std::isfinite(hi_y))
        return picture;
    // Far outside the picture: nothing of it (and no overflow in the conversion).
    const float limit = 4.0f * static_cast<float>(std::max(width, height)) + static_cast<float>(margin);
    if (hi_x < -limit || hi_y < -limit || lo_x > limit || lo_y > limit) return {};
    auto to_int = [limit](float v) { return static_cast<int>(std::clamp(v, -limit, limit)); };
    const PixelRect r{to_int(std::floor(lo_x)) - margin, to_int(std::floor(lo_y)) - margin,
                      to_int(std::ceil(hi_x)) + margin, to_int(std::ceil(hi_y)) + margin};
    return r.clipped(picture);
}

PixelRect shadowed_pixels(const Mat4& light_view_proj, int map_size, const PixelRect& texels, Vec3 world_min,
                          Vec3 world_max, const Mat4& view_proj, int width, int height, int margin) {
    if (texels.empty() || map_size <= 0) return {};
    // The map's clip space back into the world: orthographic, so p = c + u U + v V + z Z.
    const Mat4 to_world = glm::inverse(light_view_proj);
    const auto ndc = [map_size](int texel) {
        return static_cast<float>(texel) / static_cast<float>(map_size) * 2.0f - 1.0f;
    };
    const float u0 = ndc(texels.x0), u1 = ndc(texels.x1), v0 = ndc(texels.y0), v1 = ndc(texels.y1);
    // Depths of the map that reach into the box: for each world axis the box's slab, given the
    // texels' span across it (interval arithmetic: a superset of the points that are in both).
    float z_lo = -1.0f, z_hi = 1.0f;
    for (int k = 0; k < 3; ++k) {
        const float c = to_world[3][k], du = to_world[0][k], dv = to_world[1][k], dz = to_world[2][k];
        const float a = c + std::min(u0 * du, u1 * du) + std::min(v0 * dv, v1 * dv);
        const float b = c + std::max(u0 * du, u1 * du) + std::max(v0 * dv, v1 * dv);
        const float lo = world_min[k] - b, hi = world_max[k] - a;  // the span z * dz may take
        if (std::abs(dz) < 1e-12f) {
            if (lo > 0.0f || hi < 0.0f) return {};
            continue;
        }
        const float z0 = lo / dz, z1 = hi / dz;
        z_lo = std::max(z_lo, std::min(z0, z1));
        z_hi = std::min(z_hi, std::max(z0, z1));
        if (z_lo > z_hi) return {};
    }
    return covered_pixels(view_proj * to_world, {u0, v0, z_lo}, {u1, v1, z_hi}, width, height, margin);
}

PixelRect shadow_change_on_view(const Mat4& light_view_proj, int map_size, const PixelRect& changed,
                                int lookup_reach, const ShadowReceiver& receiver, const Mat4& view_proj,
                                int width, int height, int margin) {
    const PixelRect texels = PixelRect{changed.x0 - lookup_reach, changed.y0 - lookup_reach,
                                       changed.x1 + lookup_reach, changed.y1 + lookup_reach}
                                 .clipped({0, 0, map_size, map_size});
    if (!receiver.texels.intersects(texels)) return {};
    Vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
    for (int i = 0; i < 8; ++i) {
        const Vec3 w(receiver.world * Vec4(box_corner(receiver.box_min, receiver.box_max, i), 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return shadowed_pixels(light_view_proj, map_size, texels, lo, hi, view_proj, width, height, margin);
}

DamageTracker::DamageTracker(DrawOrder order) : order_(order) {
    previous_.reserve(RECORD_CAPACITY);
    current_.reserve(RECORD_CAPACITY);
    if (order_ == DrawOrder::kept) {
        kept_.reserve(RECORD_CAPACITY);
        run_tails_.reserve(RECORD_CAPACITY);
        run_links_.reserve(RECORD_CAPACITY);
    }
    extra_.reserve(MAX_RECTS);
    damage_.reserve(MAX_RECTS + 1);
}

void DamageTracker::begin() {
    current_.clear();
    extra_.clear();
}

void DamageTracker::add_damage(const PixelRect& rect) {
    if (rect.empty()) return;
    // A few kept apart; beyond that they grow the last one (no allocation).
    if (extra_.size() < MAX_RECTS)
        extra_.push_back(rect);
    else
        extra_.back() = extra_.back().united(rect);
}

double DamageTracker::damaged_fraction() const {
    if (whole_) return 1.0;
    if (bounds_.empty()) return 0.0;
    long long area = 0;
    for (const PixelRect& r : damage_) area += r.area();
    return static_cast<double>(area) / static_cast<double>(bounds_.area());
}

void DamageTracker::add(std::uint64_t key, std::uint64_t signature, PixelRect rect) {
    current_.push_back(Record{key, signature, rect, static_cast<std::uint32_t>(current_.size())});
}

void DamageTracker::damage(const PixelRect& rect) {
    PixelRect r = rect.clipped(bounds_);
    if (r.empty()) return;
    for (;;) {
        // Overlapping rectangles become one, so that no pixel is drawn twice.
        auto hit =
            std::find_if(damage_.begin(), damage_.end(), [&](const PixelRect& d) { return d.intersects(r); });
        if (hit == damage_.end() && damage_.size() < MAX_RECTS) break;
        if (hit == damage_.end()) {
            hit =
                std::min_element(damage_.begin(), damage_.end(), [&](const PixelRect& a, const PixelRect& b) {
                    return a.united(r).area() - a.area() < b.united(r).area() - b.area();
                });
        }
        r = r.united(*hit);
        damage_.erase(hit);
    }
    damage_.push_back(r);
}

// The unchanged drawables in this frame's order, with their places in the last frame's: those on
// the longest run of rising places kept their order against each other; every pair whose order
// turned over has one drawable off that run, and redrawing where that one lies draws their overlap
// again in the new order. (Drawables that changed are damaged already.)
void DamageTracker::damage_reordered() {
    std::sort(kept_.begin(), kept_.end(),
              [](const Kept& a, const Kept& b) { return a.order_now < b.order_now; });
    const bool in_order = std::is_sorted(kept_.begin(), kept_.end(), [](const Kept& a, const Kept& b) {
        return a.order_before < b.order_before;
    });
    if (!in_order) {
        // Longest rising run of order_before: run_tails_[k] is the drawable that ends the best run
        // of length k + 1 found so far, run_links_[i] the one before drawable i on its run.
        constexpr std::uint32_t NONE = ~std::uint32_t{0};
        run_tails_.clear();
        run_links_.assign(kept_.size(), NONE);
        for (std::uint32_t i = 0; i < kept_.size(); ++i) {
            const auto at = std::lower_bound(
                run_tails_.begin(), run_tails_.end(), kept_[i].order_before,
                [&](std::uint32_t tail, std::uint32_t before) { return kept_[tail].order_before < before; });
            if (at != run_tails_.begin()) run_links_[i] = *(at - 1);
            if (at == run_tails_.end())
                run_tails_.push_back(i);
            else
                *at = i;
        }
        // Mark the run (its drawables' links become their own index), then damage the others.
        for (std::uint32_t i = run_tails_.empty() ? NONE : run_tails_.back(); i != NONE;) {
            const std::uint32_t before = run_links_[i];
            run_links_[i] = i;
            i = before;
        }
        for (std::uint32_t i = 0; i < kept_.size(); ++i)
            if (run_links_[i] != i) damage(kept_[i].rect);
    }
    kept_.clear();
}

void DamageTracker::finish(int width, int height) {
    damage_.clear();
    const PixelRect bounds{0, 0, width, height};
    whole_ = invalid_ || !(bounds == bounds_);
    invalid_ = false;
    bounds_ = bounds;
    auto by_key = [](const Record& a, const Record& b) { return a.key < b.key; };
    std::sort(current_.begin(), current_.end(), by_key);
    if (!whole_) {
        auto old = previous_.cbegin();
        auto now = current_.cbegin();
        while (old != previous_.cend() || now != current_.cend()) {
            if (now == current_.cend() || (old != previous_.cend() && old->key < now->key)) {
                damage(old->rect);  // gone
                ++old;
            } else if (old == previous_.cend() || now->key < old->key) {
                damage(now->rect);  // new
                ++now;
            } else {
                if (old->signature != now->signature || !(old->rect == now->rect)) {
                    damage(old->rect);
                    damage(now->rect);
                } else if (order_ == DrawOrder::kept) {
                    kept_.push_back(Kept{now->order, old->order, now->rect});
                }
                ++old;
                ++now;
            }
        }
        if (order_ == DrawOrder::kept) damage_reordered();
        for (const PixelRect& r : extra_) damage(r);
        long long area = 0;
        for (const PixelRect& r : damage_) area += r.area();
        whole_ = static_cast<double>(area) > WHOLE_FRACTION * static_cast<double>(bounds.area());
    }
    if (whole_) damage_.clear();
    previous_.swap(current_);
}

}  // namespace quorvex::engine::detail
