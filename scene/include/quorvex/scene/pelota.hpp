// The ball: rests at the release point, follows a tracked pitch live (pixel track mapped along
// the pitcher-to-home corridor into stadium metres, with a pooled white trail), and at the end of
// the pitch takes the plate crossing and the simulated flight, replays it and hands the pitch on
// to the interface, the strike-zone grid and the camera rig. The maths of the mapping, the
// crossing and the flight are the plain functions of mapeo.hpp; the ball eases, lays the trail,
// replays and hands off. It is handed the tracker it follows, the stadium whose grid it lights and
// the camera rig it moves, all owned by the entry module's program state. Main thread only; reads the
// tracker's state without a lock, its calibration as one snapshot and its published position through
// get_latest_position.
#pragma once

#include <optional>
#include <vector>

#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/math.hpp"
#include "quorvex/scene/camaras.hpp"
#include "quorvex/scene/entorno.hpp"
#include "quorvex/scene/interfaz.hpp"
#include "quorvex/scene/mapeo.hpp"
#include "quorvex/scene/repeticion.hpp"
#include "quorvex/tracker/real_time_tracker.hpp"

namespace quorvex::scene {

using engine::Color;
using engine::Vec3;

class PelotaSoftball : public engine::Entity {
public:
    static constexpr int max_trail_segments = 60;  // size of the trail pool

    // `camara_libre` may be empty: the pitch end then skips the close-up. `consola` gets the ball's
    // and its replay's console lines.
    PelotaSoftball(tracker::RealTimeTracker& tracker, entorno::Estadio& estadio,
                   engine::Handle<camaras::StadiumCamera> camara_libre, ConsoleSink consola);

    // Follows the tracker from now on (set once at start-up), with the trail cleared.
    void activar_camara_real();
    // The receiver of each tracked pitch's proposal (nullptr: none).
    void set_ui_manager(InterfazManagerBase* manager) { ui_manager = manager; }

    void clear_trail();
    // Puts the ball at `punto`, the trail's last end with it.
    void colocar(Vec3 punto);
    // Moves the ball to `nueva`, laying a trail segment from the last end once the ball is more
    // than 0.05 m from it.
    void mover_con_rastro(Vec3 nueva, Color color);

    // Key R: the ball back at the release point, the replay stopped, the tracker back to IDLE.
    void reset_position();
    // Key P: a slow-motion replay of the last flight, or the speed toggle of the running one.
    void replay_last_pitch();
    const GestorRepeticion& repeticion() const { return repeticion_; }

    void update() override;

    // The 26 points of the simulated flight (mapeo::generar_curva_bezier), with its type line printed.
    std::vector<Vec3> generar_curva_bezier(Vec3 p_inicio, Vec3 p_fin) const;

private:
    friend struct PelotaSoftballTestAccess;

    void _add_trail_segment(Vec3 mid_pos, Vec3 look_at_pos, float dist, Color trail_color);
    // Frame hook stages.
    // Eases the ball towards the stadium point of `pos` (the samples are taken by the poll).
    void mapear_en_vivo(const tracker::BallPosition& pos, double dt);
    void fin_de_pitcheo();
    void entregar_pitcheo(float final_x, float final_y);

    tracker::RealTimeTracker& tracker_;
    entorno::Estadio& estadio_;
    engine::Handle<camaras::StadiumCamera> camara_libre_;
    ConsoleSink consola_;
    GestorRepeticion repeticion_;
    engine::Handle<engine::Entity> modelo_visual;
    bool modo_camara_real = false;
    Vec3 prev_pos = RELEASE_POINT;
    std::vector<engine::Handle<engine::Entity>> trail_pool;
    int trail_index = 0;
    std::vector<PitchSample> pitch_pixels;
    std::optional<tracker::TrackerState> _prev_tracker_state;  // absent reads as IDLE
    std::uint64_t seen_pitch_ = 0;    // the tracker's pitch number the last polling frame saw
    std::size_t seen_positions_ = 0;  // of that pitch's positions, those already in pitch_pixels
    tracker::PitchTrace trace_;       // the last poll (its buffer reused frame after frame)
    InterfazManagerBase* ui_manager = nullptr;
};

}  // namespace quorvex::scene
