// The ball's maths on plain data (see mapeo.hpp for the thresholds): live mapping, pitch end and
// plate crossing, simulated flight. Never touches an entity, the tracker object or the console.
//
// Sections: sign rules - live mapping - pitch end - flight.
#include "quorvex/scene/mapeo.hpp"

#include <algorithm>

namespace quorvex::scene::mapeo {

using engine::Vec3;
using tracker::Calibration;

namespace {

// --- sign rules and scales ------------------------------------------------------------------------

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

// --- live mapping ---------------------------------------------------------------------------------

PitchSample muestra(const tracker::Corridor& corridor, const tracker::BallPosition& pos) noexcept {
    return {pos.x, pos.y, corridor.z_progress(pos.x, pos.y)};
}

ObjetivoEnVivo objetivo_en_vivo(const Calibration& c, bool flip_v, int px_int, int py_int) noexcept {
    const tracker::Corridor corridor = tracker::corridor_of(c);
    const double px = px_int;
    const double py = py_int;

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
    return {z_progress, Vec3(static_cast<float>(lateral), static_cast<float>(ZONE_CENTRE_Y + offset),
                             static_cast<float>(mapped_z))};
}

// --- pitch end ------------------------------------------------------------------------------------

std::vector<PitchSample> clean_pixels(std::span<const PitchSample> pitch_pixels) {
    std::vector<PitchSample> kept;
    double maximo = FILTER_START;
    for (const PitchSample& s : pitch_pixels) {
        if (s.z_progress > maximo) {
            maximo = s.z_progress;
            kept.push_back(s);
        }
    }
    return kept;
}

CrucePlaca cruce_de_placa(std::span<const PitchSample> pitch_pixels, const Calibration& c, bool flip_v) {
    CrucePlaca out;
    if (pitch_pixels.size() <= MIN_SAMPLES) return out;  // pocos_datos
    const std::vector<PitchSample> kept = clean_pixels(pitch_pixels);
    if (kept.size() < 2) {
        out.desenlace = Desenlace::sin_avance;
        return out;
    }

    // The line through the last two kept samples, taken at progress 1 (the plate).
    const PitchSample& p1 = kept[kept.size() - 2];
    const PitchSample& p2 = kept.back();
    const double t = (1.0 - p1.z_progress) / (p2.z_progress - p1.z_progress);
    out.desenlace = Desenlace::cruce;
    out.cruce_x = p1.x + t * (p2.x - p1.x);
    out.cruce_y = p1.y + t * (p2.y - p1.y);

    const double final_x = std::clamp((out.cruce_x - c.home_x) * across_at_home(c) * lateral_sign(c),
                                      -CROSSING_X_LIMIT, CROSSING_X_LIMIT);
    const double final_y =
        std::clamp(ZONE_CENTRE_Y + upward_pixels(flip_v, c.home_y, out.cruce_y) * upwards_at_home(c),
                   CROSSING_Y_MIN, CROSSING_Y_MAX);
    out.final_x = static_cast<float>(final_x);
    out.final_y = static_cast<float>(final_y);
    return out;
}

// --- flight ---------------------------------------------------------------------------------------

CurvaBezier generar_curva_bezier(Vec3 p_inicio, Vec3 p_fin) {
    const Vec3 p0(p_inicio.x, p_inicio.y, static_cast<float>(PLATE_TO_RUBBER));
    const Vec3 p2(p_fin.x, p_fin.y, 0.0f);
    Vec3 p1 = (p0 + p2) * 0.5f;

    CurvaBezier curva{{}, "RECTA"};
    if (p2.y < DROP_BELOW_Y) {
        p1.y -= DROP_BEND;
        curva.tipo = "DROP";
    } else if (p2.y > RISER_ABOVE_Y) {
        p1.y += RISER_BEND;
        curva.tipo = "RISER";
    }

    curva.puntos.reserve(FLIGHT_STRETCHES + 1);
    for (int i = 0; i <= FLIGHT_STRETCHES; ++i) {
        const float t = static_cast<float>(i) / FLIGHT_STRETCHES;
        const float u = 1.0f - t;
        curva.puntos.push_back(u * u * p0 + 2.0f * u * t * p1 + t * t * p2);
    }
    return curva;
}

}  // namespace quorvex::scene::mapeo
