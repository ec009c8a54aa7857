// The ball entity: its model and trail pool, the frame hook that follows the tracker, the ease
// towards each live target, and the pitch end (replay start and hand-off to the interface, the
// strike-zone grid and the camera rig). The maths (live target, plate crossing, flight) are the
// plain functions of mapeo.cpp.
// Reads the tracker's record of its latest pitch through read_pitch (state, number, the positions
// published since the last frame) and one snapshot of its calibration per use; writes nothing of the
// tracker but reset_state. Main thread only; creates entities only in its constructor.
//
// Sections: constants - construction - trail - frame hook - live mapping - pitch end - flight -
// reset and replay.
#include "quorvex/scene/pelota.hpp"

#include "quorvex/engine/mesh.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/scene/camaras.hpp"
#include "quorvex/scene/campo.hpp"
#include "quorvex/scene/entorno.hpp"
#include "quorvex/scene/mapeo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include <glm/geometric.hpp>

namespace quorvex::scene {

using tracker::TrackerState;

namespace {

// --- constants ----------------------------------------------------------------------------------
constexpr float MODEL_SCALE = 5.0f;  // the model inside it: 1.1 times its stored size
constexpr const char* BALL_MODEL = "bola.glb";
constexpr float SPIN_BELOW_Z = 14.0f;           // the model spins only once the ball left the rubber
constexpr float SPIN_DEG_PER_SECOND = -500.0f;  // about its x axis; top turns towards home

constexpr float TRAIL_THICKNESS = 0.04f;      // metres, width and height of a segment
constexpr float TRAIL_MIN_STEP_SQ = 0.0025f;  // squared metres: a segment once past 0.05 m
constexpr Color LIVE_TRAIL_COLOR = engine::color::rgba255(255, 255, 255, 120);

// Easing towards the live target.
constexpr double EASE_RATE = 25.0;  // per second; factor = rate x frame time
// A frame longer than 1/25 s carries the ball past its target. Beyond this factor (frames longer
// than 0.06 s) each step would overshoot by more than half the distance, and at a factor of 2 or
// more (frame rates below 12.5 fps) the ball would swing out further every frame instead of
// settling; the factor stops here so that a run of long frames still brings the ball in.
constexpr double MAX_EASE_FACTOR = 1.5;

constexpr const char* LIVE_MODE_TEXT = "🎯 Mapeo Híbrido: Intersección Vectorial Exacta Activada.";
constexpr const char* DISCARDED_TEXT = "⚠️ Pitcheo descartado: muy pocos datos de YOLO.";
constexpr const char* HANDOFF_FAILED_TEXT = "No se pudo notificar a la UI del pitcheo:";
constexpr const char* UNKNOWN_ERROR_TEXT = "error desconocido";

}  // namespace

// --- construction -----------------------------------------------------------------------------

PelotaSoftball::PelotaSoftball(tracker::RealTimeTracker& tracker, entorno::Estadio& estadio,
                               engine::Handle<camaras::StadiumCamera> camara_libre, ConsoleSink consola)
    : tracker_(tracker),
      estadio_(estadio),
      camara_libre_(std::move(camara_libre)),
      consola_(std::move(consola)),
      repeticion_(estadio, consola_) {
    set_scale(campo::ESCALA_PELOTA);  // also scales what hangs from it
    set_position(RELEASE_POINT);

    auto& modelo = engine::spawn<engine::Entity>(this);
    modelo.set_name("modelo_visual");
    modelo.set_model(BALL_MODEL);  // a miss is reported by the lookup; the ball works without it
    modelo.set_scale(MODEL_SCALE);
    modelo_visual = modelo;

    trail_pool.reserve(max_trail_segments);
    for (int i = 0; i < max_trail_segments; ++i) {
        auto& seg = engine::spawn<engine::Entity>();
        seg.set_model(engine::meshes::cube());
        seg.set_enabled(false);
        trail_pool.emplace_back(seg);
    }
}

void PelotaSoftball::activar_camara_real() {
    modo_camara_real = true;
    clear_trail();
    consola_(LIVE_MODE_TEXT);
}

// --- trail --------------------------------------------------------------------------------------

void PelotaSoftball::clear_trail() {
    for (auto& seg : trail_pool)
        if (seg) seg->set_enabled(false);
    trail_index = 0;
}

void PelotaSoftball::_add_trail_segment(Vec3 mid_pos, Vec3 look_at_pos, float dist, Color trail_color) {
    if (trail_pool.empty()) return;
    engine::Entity* seg = trail_pool[static_cast<size_t>(trail_index)].get();
    trail_index = (trail_index + 1) % static_cast<int>(trail_pool.size());
    if (seg == nullptr) return;

    seg->set_enabled(true);
    seg->set_color(trail_color);
    seg->set_scale(Vec3(TRAIL_THICKNESS, TRAIL_THICKNESS, dist));
    seg->set_position(mid_pos);
    // Local z along the stretch: heading about the vertical axis, then a downward-positive pitch.
    const Vec3 d = look_at_pos - mid_pos;
    const float heading = glm::degrees(std::atan2(d.x, d.z));
    const float pitch = glm::degrees(std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)));
    seg->set_rotation(Vec3(pitch, heading, 0.0f));
}

void PelotaSoftball::colocar(Vec3 punto) {
    set_position(punto);
    prev_pos = punto;
}

void PelotaSoftball::mover_con_rastro(Vec3 nueva, Color color) {
    set_position(nueva);
    const Vec3 paso = nueva - prev_pos;
    if (glm::dot(paso, paso) <= TRAIL_MIN_STEP_SQ) return;
    _add_trail_segment((prev_pos + nueva) * 0.5f, nueva, glm::length(paso), color);
    prev_pos = nueva;
}

// --- frame hook ---------------------------------------------------------------------------------

void PelotaSoftball::update() {
    const double dt = scene().frame_time();

    // 1. Spin, once the ball has left the rubber.
    if (z() < SPIN_BELOW_Z && modelo_visual)
        modelo_visual->set_rotation_x(modelo_visual->rotation().x +
                                      SPIN_DEG_PER_SECOND * static_cast<float>(dt));

    // 2. A running replay owns the frame; the tracker is not polled.
    if (repeticion_.en_repeticion()) {
        repeticion_.actualizar(*this, dt);
        return;
    }
    if (!modo_camara_real) return;

    // 3. Poll and edges, from the tracker's record of its latest pitch: a start, a landing or a
    //    position that came between two drawn frames counts as well, however slowly they are drawn
    //    (on a busy machine a whole pitch can fall between two frames).
    tracker_.read_pitch(seen_pitch_, seen_positions_, trace_);
    const TrackerState current = trace_.state;
    const TrackerState previous = _prev_tracker_state.value_or(TrackerState::IDLE);
    const bool new_pitch = trace_.pitch != seen_pitch_;

    if (new_pitch) {
        if (previous == TrackerState::TRACKING) {  // the open one ended before this one began
            fin_de_pitcheo();
            pitch_pixels.clear();
        }
        seen_pitch_ = trace_.pitch;
        seen_positions_ = 0;
        pitch_pixels.clear();
        repeticion_.detener();
        clear_trail();
        estadio_.reset_zona();
        colocar(RELEASE_POINT);
    }
    if (!trace_.positions.empty()) {
        const tracker::Corridor corridor = tracker::corridor_of(tracker_.calibration());
        for (const tracker::BallPosition& pos : trace_.positions)
            pitch_pixels.push_back(mapeo::muestra(corridor, pos));
        seen_positions_ += trace_.positions.size();
    }
    if (current == TrackerState::TRACKING && trace_.latest_pos)
        mapear_en_vivo(*trace_.latest_pos, dt);
    else if (new_pitch && !trace_.positions.empty())  // the whole pitch since the last frame
        mapear_en_vivo(trace_.positions.back(), dt);
    if ((previous == TrackerState::TRACKING || new_pitch) && current != TrackerState::TRACKING) {
        fin_de_pitcheo();
        pitch_pixels.clear();
    }
    _prev_tracker_state = current;
}

// --- live mapping -------------------------------------------------------------------------------

void PelotaSoftball::mapear_en_vivo(const tracker::BallPosition& pos, double dt) {
    const Vec3 target = mapeo::objetivo_en_vivo(tracker_.calibration(), tracker_.flip_v, pos.x, pos.y).target;
    const Vec3 old = position();
    mover_con_rastro(old + (target - old) * static_cast<float>(std::min(EASE_RATE * dt, MAX_EASE_FACTOR)),
                     LIVE_TRAIL_COLOR);
}

// --- pitch end ----------------------------------------------------------------------------------

// The hand-off of a kept pitch: proposal, judgement, close-up, in this order; the first failure
// skips the rest and is reported on the console.
void PelotaSoftball::entregar_pitcheo(float final_x, float final_y) {
    try {
        if (ui_manager != nullptr)
            ui_manager->proponer_pitcheo(final_x, final_y, entorno::es_strike(final_x, final_y));
        estadio_.evaluar_pitcheo(final_x, final_y);
        if (camara_libre_) camaras::animar_camara_fin_pitcheo(*camara_libre_, position());
    } catch (const std::exception& e) {
        consola_(std::string(HANDOFF_FAILED_TEXT) + ' ' + e.what());
    } catch (...) {
        consola_(std::string(HANDOFF_FAILED_TEXT) + ' ' + UNKNOWN_ERROR_TEXT);
    }
}

void PelotaSoftball::fin_de_pitcheo() {
    const mapeo::CrucePlaca cruce =
        mapeo::cruce_de_placa(pitch_pixels, tracker_.calibration(), tracker_.flip_v);
    if (cruce.desenlace == mapeo::Desenlace::pocos_datos) consola_(DISCARDED_TEXT);
    if (cruce.desenlace != mapeo::Desenlace::cruce) return;

    repeticion_.set_ultima_grabacion(
        generar_curva_bezier(RELEASE_POINT, Vec3(cruce.final_x, cruce.final_y, 0.0f)));
    repeticion_.set_camara_lenta(false);
    repeticion_.iniciar(*this);

    entregar_pitcheo(cruce.final_x, cruce.final_y);
}

// --- flight -------------------------------------------------------------------------------------

std::vector<Vec3> PelotaSoftball::generar_curva_bezier(Vec3 p_inicio, Vec3 p_fin) const {
    mapeo::CurvaBezier curva = mapeo::generar_curva_bezier(p_inicio, p_fin);
    char linea[160];
    std::snprintf(linea, sizeof linea, "✨ Trayectoria Simulada: %.*s (Coordenada Final X:%.2f, Y:%.2f)",
                  static_cast<int>(curva.tipo.size()), curva.tipo.data(), static_cast<double>(p_fin.x),
                  static_cast<double>(p_fin.y));
    consola_(linea);
    return std::move(curva.puntos);
}

// --- reset and replay ---------------------------------------------------------------------------

void PelotaSoftball::reset_position() {
    colocar(RELEASE_POINT);
    repeticion_.detener();
    clear_trail();
    if (modelo_visual) modelo_visual->set_rotation(Vec3(0.0f));
    tracker_.reset_state();
}

void PelotaSoftball::replay_last_pitch() {
    if (!repeticion_.en_repeticion()) repeticion_.set_camara_lenta(true);
    repeticion_.iniciar(*this);
}

}  // namespace quorvex::scene
