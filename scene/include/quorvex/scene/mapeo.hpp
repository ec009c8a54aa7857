// The ball's maths on plain data: the live mapping of one published pixel position into the
// stadium (its progress along the pitcher-to-home corridor and the point the ball eases towards),
// the pitch end's decision and plate crossing, and the simulated flight. Calibration marks and
// samples in, metres out; every threshold of it named in one block below.
//
// Owns no entity, tracker object, stadium or console: PelotaSoftball calls these functions and
// keeps the entity's side (easing, trail, replay, hand-off, console lines).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "quorvex/engine/math.hpp"
#include "quorvex/scene/campo.hpp"
#include "quorvex/tracker/calibration.hpp"
#include "quorvex/tracker/pitch.hpp"

namespace quorvex::scene {

// Where the ball rests before each pitch and where every simulated flight begins.
inline constexpr engine::Vec3 RELEASE_POINT{0.0f, 0.6f, static_cast<float>(campo::DISTANCIA_PITCHER)};

// One published ball position of the current pitch and its progress along the corridor.
struct PitchSample {
    int x = 0;
    int y = 0;
    double z_progress = 0.0;
};

namespace mapeo {

// ---------------------------------------------------------------------------------------------
// Thresholds (metres in the stadium, pixels in the picture)
// ---------------------------------------------------------------------------------------------
// Live mapping.
inline constexpr double PLATE_TO_RUBBER = campo::DISTANCIA_PITCHER;
inline constexpr double PROGRESS_MIN = -0.2;  // clamp of z_progress for the depth and the scales
inline constexpr double PROGRESS_MAX = 1.3;
inline constexpr double ZONE_WIDTH_M = 0.6;     // what the strike-zone box stands for across
inline constexpr double ZONE_HEIGHT_M = 0.7;    // ... and upwards
inline constexpr double RUBBER_WIDTH_M = 0.61;  // what the pitcher's line stands for
inline constexpr double ZONE_CENTRE_Y = campo::ALTURA_CENTRO_ZONA;
inline constexpr double LIVE_HEIGHT_GAIN = 0.4;   // the live height offset is damped ...
inline constexpr double LIVE_HEIGHT_LIMIT = 0.5;  // ... and kept within this many metres
// Pitch end.
inline constexpr std::size_t MIN_SAMPLES = 3;    // this many samples or fewer: the pitch is discarded
inline constexpr double FILTER_START = -999.0;   // running maximum of the progress filter
inline constexpr double CROSSING_X_LIMIT = 0.8;  // |final_x| at most, metres
inline constexpr double CROSSING_Y_MIN = 0.05;
inline constexpr double CROSSING_Y_MAX = 1.6;
// Simulated flight.
inline constexpr int FLIGHT_STRETCHES = 25;  // 26 points
inline constexpr float DROP_BELOW_Y = 0.4f;
inline constexpr float DROP_BEND = 0.1f;
inline constexpr float RISER_ABOVE_Y = 0.8f;
inline constexpr float RISER_BEND = 0.05f;

// ---------------------------------------------------------------------------------------------
// Live mapping
// ---------------------------------------------------------------------------------------------
// The pitch sample of one published position: the position and its z_progress on `corridor`.
PitchSample muestra(const tracker::Corridor& corridor, const tracker::BallPosition& pos) noexcept;

// One published position (px, py) in the stadium: its z_progress (0 at the pitcher's line, 1 at
// home, not clamped) and the target the ball eases towards (lateral and height from the corridor
// point at the clamped progress, depth from home towards the rubber).
struct ObjetivoEnVivo {
    double z_progress = 0.0;
    engine::Vec3 target{0.0f};
};
ObjetivoEnVivo objetivo_en_vivo(const tracker::Calibration& marks, bool flip_v, int px, int py) noexcept;

// ---------------------------------------------------------------------------------------------
// Pitch end
// ---------------------------------------------------------------------------------------------
// The samples that each reached further along the corridor than all before them, in arrival
// order (the first one always): their z_progress strictly increases.
std::vector<PitchSample> clean_pixels(std::span<const PitchSample> pitch_pixels);

enum class Desenlace : unsigned char {
    pocos_datos,  // MIN_SAMPLES samples or fewer: discarded, with the ball's warning line
    sin_avance,   // fewer than 2 samples kept by the filter: discarded without a word
    cruce,        // the pitch counts: a plate crossing
};

// The pitch end's decision and, for a pitch that counts, where the line through the last two
// kept samples meets progress 1: in the picture (pixels) and at the plate (metres, clamped).
struct CrucePlaca {
    Desenlace desenlace = Desenlace::pocos_datos;
    double cruce_x = 0.0, cruce_y = 0.0;   // pixels
    float final_x = 0.0f, final_y = 0.0f;  // metres in the plane of home plate
};
CrucePlaca cruce_de_placa(std::span<const PitchSample> pitch_pixels, const tracker::Calibration& marks,
                          bool flip_v);

// ---------------------------------------------------------------------------------------------
// Simulated flight
// ---------------------------------------------------------------------------------------------
// The 26 points of the quadratic Bezier flight from `p_inicio` (its depth set to the rubber's) to
// `p_fin` (its depth set to the plate's), and its type "DROP", "RISER" or "RECTA", which bends
// the control point.
struct CurvaBezier {
    std::vector<engine::Vec3> puntos;
    std::string_view tipo;
};
CurvaBezier generar_curva_bezier(engine::Vec3 p_inicio, engine::Vec3 p_fin);

}  // namespace mapeo
}  // namespace quorvex::scene
