// Timelines: tweens of one entity attribute and delayed calls, stepped by the frame loop.
// Owns: the stepping rules (a tween of duration d takes n = max(1, int(60 d)) steps, step k at time
// (k + 1) d / n setting curve(k / n) of the way, so the last step comes one step after d; a new tween
// on the same attribute of the same entity replaces the running one where it stands; a looping
// tween restarts from its first start value; a delayed call runs once the frame time summed since
// it was made reaches its delay). Runs on the main thread only; never touches GL.
#pragma once

#include "quorvex/engine/math.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quorvex::engine {

class Entity;

enum class Easing {
    Linear,
    InOutSine,  // -(cos(pi t) - 1) / 2
    OutExpo,    // 1 - 2^(-10 t): ends at 1 - 2^-10 of the way
    InExpo,     // 2^(10 (t - 1)): the default curve
};
float ease(Easing curve, float t);

enum class TweenAttribute { X, Y, Z, RotationX, RotationY, RotationZ, Scale, Color };

using TweenId = std::uint64_t;
using CallId = std::uint64_t;

class Timelines {
public:
    // Starts a tween from the attribute's current value; only the components the attribute uses
    // are read from `target` (x for an axis, xyz for scale, rgba for colour).
    TweenId tween(Entity& entity, TweenAttribute attribute, Vec4 target, float duration,
                  Easing curve = Easing::InExpo, bool loop = false);
    // Runs `call` once the frame time summed from now reaches `delay` seconds.
    CallId invoke(std::function<void()> call, double delay);

    void cancel_tween(TweenId id);
    void cancel_call(CallId id);
    // Ends every tween of the entity (its attributes stay where they are).
    void cancel_tweens_of(const Entity& entity);
    bool tween_running(TweenId id) const;
    bool call_pending(CallId id) const;
    std::size_t tween_count() const;
    std::size_t call_count() const;

    // One frame: tweens first, then the calls that are due, in the order of their due times.
    // Tweens and calls made during a step are first stepped in the next one.
    void step(double dt);
    // Frame time summed over every step so far.
    double now() const { return now_; }

private:
    struct Tween {
        TweenId id;
        Entity* entity;
        std::weak_ptr<const void> alive;
        TweenAttribute attribute;
        Vec4 start;
        Vec4 target;
        Easing curve;
        bool loop;
        int steps;        // n
        double interval;  // d / n
        double t = 0.0;
        int fired = 0;  // steps applied in this loop, 0..n+1
        bool dead = false;
    };
    struct Call {
        CallId id;
        double due;
        std::function<void()> fn;
    };
    static Vec4 read(const Entity& e, TweenAttribute a);
    static void write(Entity& e, TweenAttribute a, Vec4 v);

    std::vector<Tween> tweens_;
    std::vector<Call> calls_;  // kept sorted by due time, then by creation
    std::vector<Call> due_;    // scratch, capacity reused
    double now_ = 0.0;
    std::uint64_t next_id_ = 1;
};

}  // namespace quorvex::engine
