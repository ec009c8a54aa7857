// Entities: the scene tree of the engine, their transforms, looks, hooks and weak handles.
// Owns: one node of the tree (parent, children, local position/rotation/scale, model, colour,
// texture, flags, collider, per-frame and input hooks) and its lifetime rules (destroy ends the
// subtree and its tweens; weak handles read as empty after it). The Scene owns the memory of every
// entity made with spawn(); GL and the window are never touched here.
#pragma once

#include "quorvex/engine/math.hpp"
#include "quorvex/engine/timeline.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvex::engine {

class Scene;
class Mesh;
class Texture;

// How a lit 3D model is shaded: the default lit shading, or lit and receiving the directional
// light's shadows. Unlit entities ignore it.
enum class Shading { Lit, LitShadowed };

// An axis-aligned box in the entity's own units (before its rotation and scale).
struct BoxCollider {
    Vec3 center{0.0f};
    Vec3 size{1.0f};
};

// Weak handle: reads as empty once its entity has been destroyed.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(T* entity);  // NOLINT: implicit, a handle stands for a pointer
    Handle(T& entity) : Handle(&entity) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other)
        : ptr_(other.ptr_), alive_(other.alive_) {}

    explicit operator bool() const { return ptr_ != nullptr && !alive_.expired(); }
    T* get() const { return *this ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    void reset() { *this = Handle(); }
    friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }

private:
    template <class U>
    friend class Handle;
    T* ptr_ = nullptr;
    std::weak_ptr<const void> alive_;
};

class Entity {
public:
    // parent nullptr: the world root of the current scene.
    explicit Entity(Entity* parent = nullptr);
    virtual ~Entity();
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // Hooks, run only while the entity and all its ancestors are enabled.
    virtual void update() {}
    virtual void input(std::string_view key) { (void)key; }

    Scene& scene() const { return *scene_; }
    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    // Creation serial: a larger one was made later.
    std::uint64_t serial() const { return serial_; }

    // --- tree -------------------------------------------------------------------------------
    Entity* parent() const { return parent_; }
    // nullptr: the world root. The local position, rotation and scale are kept as numbers.
    void set_parent(Entity* parent);
    const std::vector<Entity*>& children() const { return children_; }
    bool is_ancestor_of(const Entity& other) const;
    // True when the entity hangs (directly or deeper) from the overlay root.
    bool in_overlay() const;
    // First descendant with exactly this name, depth first.
    Entity* find(std::string_view name) const;
    std::vector<Entity*> descendants() const;

    // --- local transform (parent's units; rotation in degrees) --------------------------------
    Vec3 position() const { return position_; }
    void set_position(Vec3 p) { position_ = p; }
    float x() const { return position_.x; }
    float y() const { return position_.y; }
    float z() const { return position_.z; }
    void set_x(float v) { position_.x = v; }
    void set_y(float v) { position_.y = v; }
    void set_z(float v) { position_.z = v; }
    Vec3 rotation() const { return rotation_; }
    void set_rotation(Vec3 r) { rotation_ = r; }
    void set_rotation_x(float v) { rotation_.x = v; }
    void set_rotation_y(float v) { rotation_.y = v; }
    void set_rotation_z(float v) { rotation_.z = v; }
    Vec3 scale() const { return scale_; }
    void set_scale(Vec3 s);
    void set_scale(float s) { set_scale(Vec3(s)); }
    Mat4 local_matrix() const;

    // --- world ----------------------------------------------------------------------------------
    Mat4 world_matrix() const;
    Vec3 world_position() const;
    // Unit axes of the entity in the world: +z, +x, +y of its own frame.
    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;
    // Turns the entity (rotation x and y, z set to 0) so that its +z axis points at a world point.
    void look_at(Vec3 world_point);

    // --- looks --------------------------------------------------------------------------------
    const std::shared_ptr<const Mesh>& model() const { return model_; }
    void set_model(std::shared_ptr<const Mesh> mesh) { model_ = std::move(mesh); }
    // A built-in mesh by name ("quad", "cube", "wireframe_cube", "sphere", "disc") or a .glb file
    // found by the asset lookup, whose parts become named child entities. A miss prints one
    // console line, leaves the entity as it was and returns false.
    bool set_model(std::string_view name);
    Color color() const { return color_; }
    void set_color(Color c) { color_ = c; }
    // The colour the renderer draws (widgets show hover and press states through it).
    virtual Color draw_color() const { return color_; }
    // Overrides the textures that the model's own parts carry.
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    void set_texture(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }
    // A texture file found by the asset lookup; a miss prints one console line, keeps the current
    // texture and returns false.
    bool set_texture(std::string_view name);
    bool unlit() const { return unlit_; }
    void set_unlit(bool v) { unlit_ = v; }
    bool double_sided() const { return double_sided_; }
    void set_double_sided(bool v) { double_sided_ = v; }
    Shading shading() const { return shading_; }
    void set_shading(Shading s) { shading_ = s; }

    // Disabled: not drawn, no hooks, no input, no hover, children too.
    bool enabled() const { return enabled_; }
    void set_enabled(bool v) { enabled_ = v; }
    bool enabled_in_tree() const;
    // Hidden: not drawn (children too), not hovered, hooks still run.
    bool visible() const { return visible_; }
    void set_visible(bool v) { visible_ = v; }
    bool visible_in_tree() const;

    const std::optional<BoxCollider>& collider() const { return collider_; }
    void set_collider(std::optional<BoxCollider> c) { collider_ = c; }
    // The nearest collider under the pointer is this entity's.
    bool hovered() const;

    // --- timelines (stepped by the frame loop; a new tween on an attribute replaces the running
    // one where it stands) ------------------------------------------------------------------------
    TweenId animate(TweenAttribute attribute, Vec4 target, float duration, Easing curve = Easing::InExpo,
                    bool loop = false);
    TweenId animate_x(float target, float duration, Easing curve = Easing::InExpo, bool loop = false);
    TweenId animate_y(float target, float duration, Easing curve = Easing::InExpo, bool loop = false);
    TweenId animate_z(float target, float duration, Easing curve = Easing::InExpo, bool loop = false);
    // Three tweens, one per axis.
    void animate_position(Vec3 target, float duration, Easing curve = Easing::InExpo, bool loop = false);
    TweenId animate_rotation_x(float target, float duration, Easing curve = Easing::InExpo,
                               bool loop = false);
    TweenId animate_rotation_y(float target, float duration, Easing curve = Easing::InExpo,
                               bool loop = false);
    TweenId animate_rotation_z(float target, float duration, Easing curve = Easing::InExpo,
                               bool loop = false);
    TweenId animate_scale(Vec3 target, float duration, Easing curve = Easing::InExpo, bool loop = false);
    TweenId animate_color(Color target, float duration, Easing curve = Easing::InExpo, bool loop = false);

    // Destroys the entity and everything below it and ends their tweens. Memory is freed at the end
    // of the frame; handles read as empty at once.
    void destroy();
    bool destroyed() const { return destroyed_; }
    template <class T = Entity>
    Handle<T> handle() {
        return Handle<T>(static_cast<T*>(this));
    }
    std::weak_ptr<const void> alive_token() const { return alive_; }

protected:
    struct RootTag {};
    Entity(Scene& scene, RootTag);
    // Called after the entity's own scale changed.
    virtual void on_scale_changed() {}

private:
    friend class Scene;
    void detach_from_parent();
    // Hangs the entity below `parent` without set_parent's checks, and so without its throws: the
    // destructor's path uses it.
    void reparent(Entity& parent);

    Scene* scene_ = nullptr;
    std::uint64_t serial_ = 0;
    std::string name_;
    Entity* parent_ = nullptr;
    std::vector<Entity*> children_;
    Vec3 position_{0.0f};
    Vec3 rotation_{0.0f};
    Vec3 scale_{1.0f};
    std::shared_ptr<const Mesh> model_;
    Color color_ = color::white;
    std::shared_ptr<Texture> texture_;
    bool unlit_ = false;
    bool double_sided_ = false;
    Shading shading_ = Shading::Lit;
    bool enabled_ = true;
    bool visible_ = true;
    bool destroyed_ = false;
    bool owned_ = false;
    std::optional<BoxCollider> collider_;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

template <class T>
Handle<T>::Handle(T* entity) : ptr_(entity) {
    if (entity != nullptr && !entity->destroyed()) alive_ = entity->alive_token();
}

namespace detail {
void adopt(std::unique_ptr<Entity> entity);
}

// Makes an entity of type T (constructor arguments forwarded) owned by its scene.
template <class T = Entity, class... Args>
T& spawn(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    detail::adopt(std::unique_ptr<Entity>(std::move(owned)));
    return ref;
}

}  // namespace quorvex::engine
