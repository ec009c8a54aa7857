// Scene: registry, frame stages that need no window, hover picking. No GL, no GLFW.
#include "quorvex/engine/scene.hpp"

#include "quorvex/engine/camera.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace quorvex::engine {

namespace {
// The current scene: part of the engine's documented framework context (engine/README.md).
Scene* g_current = nullptr;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
// Where the overlay's pick ray starts, in front of any overlay depth in use.
constexpr float OVERLAY_RAY_START = -1.0e4f;
// Matrices with a smaller determinant (a zero scale) cannot be hit.
constexpr float SINGULAR_DETERMINANT = 1e-12f;
constexpr std::string_view LEFT_RELEASE = "left mouse up";
constexpr std::size_t POINTER_HOLDER_CAPACITY = 16;

class RootEntity : public Entity {
public:
    explicit RootEntity(Scene& s) : Entity(s, RootTag{}) {}
};

// Entry distance of a ray into a box given in the entity's own units, or a negative value.
float ray_box(const Mat4& world, const BoxCollider& box, Vec3 origin, Vec3 dir) {
    if (std::abs(glm::determinant(world)) < SINGULAR_DETERMINANT) return -1.0f;
    const Mat4 inv = glm::inverse(world);
    const Vec3 o = Vec3(inv * Vec4(origin, 1.0f));
    const Vec3 d = Vec3(inv * Vec4(dir, 0.0f));
    const Vec3 lo = box.center - box.size * 0.5f;
    const Vec3 hi = box.center + box.size * 0.5f;
    float t0 = -std::numeric_limits<float>::infinity();
    float t1 = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return -1.0f;
            continue;
        }
        float a = (lo[i] - o[i]) / d[i];
        float b = (hi[i] - o[i]) / d[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return -1.0f;
    }
    if (t1 < 0.0f) return -1.0f;
    return std::max(t0, 0.0f);  // parameter along the world-space ray (the inverse keeps it)
}
}  // namespace

Scene::Scene() {
    if (g_current == nullptr) g_current = this;
    root_ = new RootEntity(*this);
    root_->set_name("scene");
    root_->owned_ = true;
    ui_ = new RootEntity(*this);
    ui_->set_name("ui");
    ui_->owned_ = true;
    camera_ = new Camera(root_);
    camera_->set_name("camera");
    camera_->owned_ = true;
    pointer_holders_.reserve(POINTER_HOLDER_CAPACITY);
}

Scene::~Scene() {
    tearing_down_ = true;
    // Calls and tweens may hold resources of their own; they go before the entities.
    timelines_ = Timelines();
    std::erase_if(registry_, [](Entity* e) { return e == nullptr || e->destroyed_; });
    for (Entity* e : graveyard_) delete e;
    graveyard_.clear();
    for (auto it = registry_.rbegin(); it != registry_.rend(); ++it)
        if ((*it)->owned_) delete *it;
    registry_.clear();
    if (g_current == this) g_current = nullptr;
}

Scene& Scene::current() {
    if (g_current == nullptr) throw std::logic_error("no scene: make an Application (or a Scene) first");
    return *g_current;
}
Scene* Scene::current_or_null() { return g_current; }

std::uint64_t Scene::register_entity(Entity* e) {
    registry_.push_back(e);
    ++alive_count_;
    return next_serial_++;
}

void Scene::unregister_entity(Entity* e) {
    auto it = std::find(registry_.begin(), registry_.end(), e);
    if (it != registry_.end()) *it = nullptr;
    registry_dirty_ = true;
}

void Scene::adopt(std::unique_ptr<Entity> e) {
    Entity* raw = e.release();
    raw->owned_ = true;
    if (raw->destroyed_) graveyard_.push_back(raw);
}

void Scene::destroyed(Entity* e) {
    --alive_count_;
    registry_dirty_ = true;
    if (e->owned_) graveyard_.push_back(e);
}

std::vector<Entity*> Scene::entities() const {
    std::vector<Entity*> out;
    out.reserve(alive_count_);
    for (Entity* e : registry_)
        if (e != nullptr && !e->destroyed_) out.push_back(e);
    return out;
}

void Scene::collect_garbage() {
    if (registry_dirty_) {
        std::erase_if(registry_, [](Entity* e) { return e == nullptr || e->destroyed_; });
        registry_dirty_ = false;
    }
    if (graveyard_.empty()) return;
    // Deleting may destroy more (an entity's members), so take the list first.
    while (!graveyard_.empty()) {
        std::vector<Entity*> dead;
        dead.swap(graveyard_);
        for (Entity* e : dead) delete e;
        std::erase_if(registry_, [](Entity* e) { return e == nullptr || e->destroyed_; });
    }
}

void Scene::dispatch_input(std::string_view key, const std::function<void(std::string_view)>& program_hook) {
    if (program_hook) program_hook(key);
    const std::size_t n = registry_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Entity* e = registry_[i];
        if (e == nullptr || e->destroyed_ || !e->enabled_in_tree()) continue;
        e->input(key);
    }
    if (key != LEFT_RELEASE) return;
    // The release reaches every entity that took the press, also one disabled since.
    for (std::size_t i = 0; i < pointer_holders_.size(); ++i) {
        Entity* e = pointer_holders_[i].get();
        if (e != nullptr && !e->enabled_in_tree()) e->input(key);
    }
    pointer_holders_.clear();
}

void Scene::hold_pointer(Entity& e) {
    for (const auto& h : pointer_holders_)
        if (h.get() == &e) return;
    pointer_holders_.emplace_back(e);
}

void Scene::update_entities() {
    const std::size_t n = registry_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Entity* e = registry_[i];
        if (e == nullptr || e->destroyed_ || !e->enabled_in_tree()) continue;
        e->update();
    }
}

bool Scene::pointer_over_overlay() const {
    const Entity* h = hovered_.get();
    return h != nullptr && h->in_overlay();
}

void Scene::update_hover() {
    const Vec2 p = input_.pointer();
    Entity* best = nullptr;
    float best_t = std::numeric_limits<float>::infinity();
    auto consider = [&](bool overlay, Vec3 origin, Vec3 dir) {
        for (Entity* e : registry_) {
            if (e == nullptr || e->destroyed_ || !e->collider_ || e->in_overlay() != overlay) continue;
            if (!e->enabled_in_tree() || !e->visible_in_tree()) continue;
            const float t = ray_box(e->world_matrix(), *e->collider_, origin, dir);
            // Equal distance: the later entity, drawn over the earlier one, wins.
            if (t >= 0.0f && (t < best_t || (t == best_t && best != nullptr && e->serial_ > best->serial_))) {
                best_t = t;
                best = e;
            }
        }
    };
    consider(true, Vec3(p, OVERLAY_RAY_START), Vec3(0.0f, 0.0f, 1.0f));
    if (best == nullptr) {
        const Camera& cam = *camera_;
        const float tan_h = std::tan(glm::radians(cam.fov()) * 0.5f);
        const float tan_v = tan_h / aspect_;
        const Vec2 ndc(p.x / (aspect_ * 0.5f), p.y / 0.5f);
        const Vec3 local_dir(ndc.x * tan_h, ndc.y * tan_v, 1.0f);
        const Vec3 dir = glm::normalize(cam.right() * local_dir.x + cam.up() * local_dir.y + cam.forward());
        consider(false, cam.world_position(), dir);
    }
    hovered_ = Handle<Entity>(best);
}

}  // namespace quorvex::engine
