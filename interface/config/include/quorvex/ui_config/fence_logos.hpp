// The fence logos as ui_config.json keeps them: `logos_barda`, five image paths, entry i for slot i
// (0 to 4, far left to far right); while it is absent, `logo_barda`, one image for all five slots.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvex::ui_config {

inline constexpr const char* LOGOS_BARDA_KEY = "logos_barda";
inline constexpr const char* LOGO_BARDA_KEY = "logo_barda";
// The image of every slot while neither key is stored: a file name that the stadium looks up.
inline constexpr const char* LOGO_BARDA_DEFAULT = "logo ulvo.png";

inline constexpr int FENCE_SLOT_COUNT = 5;
// The slots' names (`nombres_pos`), in slot order.
inline constexpr std::string_view NOMBRES_POS[FENCE_SLOT_COUNT] = {
    "Izquierdo Lejano (-30°)", "Izquierdo (-15°)", "Centro (0°)", "Derecho (15°)", "Derecho Lejano (30°)"};

// One image for the fence: a slot 0..4, or all five when `slot` is empty.
struct LogoBarda {
    std::string ruta;
    std::optional<int> slot;
};

}  // namespace quorvex::ui_config
