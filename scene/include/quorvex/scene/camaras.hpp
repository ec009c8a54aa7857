// The camera module: the stadium camera rig (an orbit camera with stadium bounds), the fixed
// views and the end-of-pitch close-up of the plate. The rig is one entity of the scene; the entry
// module's program state holds it and hands it to the ball. The follow view hangs the rig from
// the ball and belongs to the entry module (programa.hpp). Main thread only.
#pragma once

#include <array>
#include <string_view>

#include "quorvex/engine/camera.hpp"
#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/math.hpp"

namespace quorvex::scene::camaras {

using engine::Vec3;

struct CameraView {
    std::string_view name;
    Vec3 pivot;  // the point the rig orbits
    Vec3 rot;    // x tilt, y turn (degrees); z is not applied
    float zoom;  // camera distance, negative metres along the rig's z
};

// The fixed views, in the order of the view buttons.
inline constexpr std::array<CameraView, 3> camera_views{{
    {"Umpire", {0.0f, 1.07f, -0.84f}, {2.0f, 0.0f, 0.0f}, -1.84f},
    {"Bateador", {-0.65f, 0.84f, 0.68f}, {1.25f, 6.41f, 0.0f}, -4.16f},
    {"Cenital", {0.0f, 4.16f, 7.0f}, {90.0f, 0.0f, 0.0f}, -14.16f},
}};
// The follow view, which hangs the rig from the ball (the entry module's).
inline constexpr std::string_view VISTA_SEGUIMIENTO = "Seguimiento";
// Every view's name in the order of the view buttons: the fixed views, then the follow view.
inline constexpr std::array<std::string_view, 4> NOMBRES_VISTAS{camera_views[0].name, camera_views[1].name,
                                                                camera_views[2].name, VISTA_SEGUIMIENTO};
// nullptr for a name that is not a fixed view.
const CameraView* find_view(std::string_view view_name);

// The rig: the engine's orbit camera, kept inside the stadium while it hangs from the scene root.
class StadiumCamera : public engine::OrbitCamera {
public:
    using engine::OrbitCamera::OrbitCamera;
    void update() override;
};

// Makes the rig in the current scene with the orbit camera's defaults and returns it.
StadiumCamera& inicializar_camaras();
// Puts the rig on a fixed view at once.
void set_camera(std::string_view view_name, StadiumCamera& camara_libre);
// The close-up of the plate at the end of a pitch, given the ball's current position.
void animar_camara_fin_pitcheo(StadiumCamera& camara_libre, Vec3 pos_pelota_actual);

}  // namespace quorvex::scene::camaras
