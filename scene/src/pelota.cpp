// The ball entity: its model and trail pool, the frame hook that follows the tracker, the live
// mapping of pixel positions into stadium metres, and the pitch end (plate crossing, simulated
// flight, replay start and hand-off to the interface, the strike-zone grid and the camera rig).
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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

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

// Live mapping.
constexpr double PLATE_TO_RUBBER = campo::DISTANCIA_PITCHER;
constexpr double PROGRESS_MIN = -0.2;  // clamp of z_progress for the depth and scales
constexpr double PROGRESS_MAX = 1.3;
constexpr double ZONE_WIDTH_M = 0.6;     // what the strike-zone box stands for across
constexpr double ZONE_HEIGHT_M = 0.7;    // ... and upwards
constexpr double RUBBER_WIDTH_M = 0.61;  // what the pitcher's line stands for
constexpr double ZONE_CENTRE_Y = campo::ALTURA_CENTRO_ZONA;
constexpr double LIVE_HEIGHT_GAIN = 0.4;   // the live height offset is damped ...
constexpr double LIVE_HEIGHT_LIMIT = 0.5;  // ... and kept within this many metres
constexpr double EASE_RATE = 25.0;         // per second; factor = rate x frame time
// A frame longer than 1/25 s carries the ball past its target. Beyond this factor (frames longer
// than 0.06 s) each step would overshoot by more than half the distance, and at a factor of 2 or
// more (frame rates below 12.5 fps) the ball would swing out further every frame instead of
// settling; the factor stops here so that a run of long frames still brings the ball in.
constexpr double MAX_EASE_FACTOR = 1.5;

// Pitch end.
constexpr size_t MIN_SAMPLES = 3;         // this many samples or fewer: the pitch is discarded
constexpr double FILTER_START = -999.0;   // running maximum of the progress filter
constexpr double CROSSING_X_LIMIT = 0.8;  // |final_x| at most, metres
constexpr double CROSSING_Y_MIN = 0.05;
constexpr double CROSSING_Y_MAX = 1.6;

// Simulated flight.
constexpr int FLIGHT_STRETCHES = 25;  // 26 points
constexpr float DROP_BELOW_Y = 0.4f;
constexpr float DROP_BEND = 0.1f;
constexpr float RISER_ABOVE_Y = 0.8f;
constexpr float RISER_BEND = 0.05f;

constexpr const char* LIVE_MODE_TEXT = "🎯 Mapeo Híbrido: Intersección Vectorial Exacta Activada.";
constexpr const char* DISCARDED_TEXT = "⚠️ Pitcheo descartado: muy pocos datos de YOLO.";
constexpr const char* HANDOFF_FAILED_TEXT = "No se pudo notificar a la UI del pitcheo:";
constexpr const char* UNKNOWN_ERROR_TEXT = "error desconocido";

using tracker::Calibration;

// Metres per pixel at the plate, across and upwards.
double across_at_home(const Calibration& c) { return ZONE_WIDTH_M / std::max(1, c.sz_width); }
double upwards_at_home(const Calibration& c) { return ZONE_HEIGHT_M / std::max(1, c.sz_height); }

// The lateral sign rule: negated by invert_x, and again when the picture shows home above the
// pitcher (the two are independent).
double lateral_sign(const Calibration& c) {
    double sign = c.invert_x ? -1.0 : 1.0;
    if (c.pitcher_y > c.home_y) sign = -sign;
    return sign;
}

// Height offsets are positive above the reference in the picture (smaller y), unless the camera's
// picture is flipped upside down.
double upward_pixels(bool flip_v, double reference_y, double y) {
    return flip_v ? y - reference_y : reference_y - y;
}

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
            pitch_pixels.push_back({pos.x, pos.y, corridor.z_progress(pos.x, pos.y)});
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
    const Calibration c = tracker_.calibration();
    const bool flip_v = tracker_.flip_v;
    const tracker::Corridor corridor = tracker::corridor_of(c);
    const double px = pos.x;
    const double py = pos.y;

    const double z_progress = corridor.z_progress(px, py);

    const double p = std::clamp(z_progress, PROGRESS_MIN, PROGRESS_MAX);
    const double mapped_z = PLATE_TO_RUBBER - p * PLATE_TO_RUBBER;
    const double center_px = corridor.x_at(p);
    const double ground_py = corridor.y_at(p);

    const double rubber = RUBBER_WIDTH_M / std::max(1, c.pitcher_width);
    const double scale_x = rubber + (across_at_home(c) - rubber) * p;
    const double scale_y = rubber + (upwards_at_home(c) - rubber) * p;

    const double lateral = (px - center_px) * scale_x * lateral_sign(c);
    const double offset = std::clamp(upward_pixels(flip_v, ground_py, py) * scale_y * LIVE_HEIGHT_GAIN,
                                     -LIVE_HEIGHT_LIMIT, LIVE_HEIGHT_LIMIT);
    const Vec3 target(static_cast<float>(lateral), static_cast<float>(ZONE_CENTRE_Y + offset),
                      static_cast<float>(mapped_z));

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
    if (pitch_pixels.size() <= MIN_SAMPLES) {
        consola_(DISCARDED_TEXT);
        return;
    }

    // Keep the samples that each reached further along the corridor than all before them.
    const PitchSample* p1 = nullptr;
    const PitchSample* p2 = nullptr;
    double maximo = FILTER_START;
    for (const PitchSample& s : pitch_pixels) {
        if (s.z_progress > maximo) {
            maximo = s.z_progress;
            p1 = p2;
            p2 = &s;
        }
    }
    if (p1 == nullptr) return;

    // The line through the last two kept samples, taken at progress 1 (the plate).
    const double t = (1.0 - p1->z_progress) / (p2->z_progress - p1->z_progress);
    const double cross_x = p1->x + t * (p2->x - p1->x);
    const double cross_y = p1->y + t * (p2->y - p1->y);

    const Calibration c = tracker_.calibration();
    const bool flip_v = tracker_.flip_v;
    const double final_x = std::clamp((cross_x - c.home_x) * across_at_home(c) * lateral_sign(c),
                                      -CROSSING_X_LIMIT, CROSSING_X_LIMIT);
    const double final_y =
        std::clamp(ZONE_CENTRE_Y + upward_pixels(flip_v, c.home_y, cross_y) * upwards_at_home(c),
                   CROSSING_Y_MIN, CROSSING_Y_MAX);
    const auto fx = static_cast<float>(final_x);
    const auto fy = static_cast<float>(final_y);

    repeticion_.set_ultima_grabacion(generar_curva_bezier(RELEASE_POINT, Vec3(fx, fy, 0.0f)));
    repeticion_.set_camara_lenta(false);
    repeticion_.iniciar(*this);

    entregar_pitcheo(fx, fy);
}

// --- flight -------------------------------------------------------------------------------------

std::vector<Vec3> PelotaSoftball::generar_curva_bezier(Vec3 p_inicio, Vec3 p_fin) const {
    const Vec3 p0(p_inicio.x, p_inicio.y, static_cast<float>(PLATE_TO_RUBBER));
    const Vec3 p2(p_fin.x, p_fin.y, 0.0f);
    Vec3 p1 = (p0 + p2) * 0.5f;

    const char* tipo = "RECTA";
    if (p2.y < DROP_BELOW_Y) {
        p1.y -= DROP_BEND;
        tipo = "DROP";
    } else if (p2.y > RISER_ABOVE_Y) {
        p1.y += RISER_BEND;
        tipo = "RISER";
    }
    char linea[160];
    std::snprintf(linea, sizeof linea, "✨ Trayectoria Simulada: %s (Coordenada Final X:%.2f, Y:%.2f)", tipo,
                  static_cast<double>(p2.x), static_cast<double>(p2.y));
    consola_(linea);

    std::vector<Vec3> puntos;
    puntos.reserve(FLIGHT_STRETCHES + 1);
    for (int i = 0; i <= FLIGHT_STRETCHES; ++i) {
        const float t = static_cast<float>(i) / FLIGHT_STRETCHES;
        const float u = 1.0f - t;
        puntos.push_back(u * u * p0 + 2.0f * u * t * p1 + t * t * p2);
    }
    return puntos;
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
