// INTERNAL to the interface: the pitcher profile card. The plain-data half lays out what the card
// draws of the `pitcher_profile` record (which ui_config/pitcher_profile.hpp reads, whatever JSON it
// holds); the builder makes the card.
#pragma once

#include "menu_temas.hpp"
#include "quorvex/engine/math.hpp"
#include "quorvex/engine/texture.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quorvex::interface::panel_pitcher {

using engine::Color;

// The card, in its panel's own units.
inline constexpr float WIDTH = 0.28f;
inline constexpr float HEIGHT = 0.5f;
inline constexpr float PHOTO_HEIGHT = 0.32f;
// The stat bar's track: from x = -0.06 to 0.08.
inline constexpr float TRACK_LEFT = -0.06f;
inline constexpr float TRACK_LENGTH = 0.14f;

// The name and the team as the band shows them: each text as drawn (cut with "…" where it does not
// fit) and its scale.
struct TextoEnBanda {
    std::string texto;
    float escala;
};
struct TextosEnBanda {
    TextoEnBanda name;
    TextoEnBanda team;
};

// The name and the team share the band's room for text, from x = -0.12 to 0.12 with a gap between
// them: each at its usual size (0.9 and 0.7) where both fit, and one alone has the whole room.
// Otherwise each takes the room the other leaves: a text that needs no more than half the room has
// what it needs at its usual size and the other the rest. Only when both need more than half does
// the name keep the larger share: what it needs up to NOMBRE_PARTE of the room, the team the rest,
// and the name all that the team then leaves. A text too long for its share is drawn smaller, down
// to ESCALA_MINIMA, and what does not fit even then is cut at a whole character with "…". Each text
// is measured whole once and its cut found from its start, so a long text costs little more than
// the part of it that fits.
inline constexpr float NOMBRE_PARTE = 0.6f;
inline constexpr float ESCALA_MINIMA = 0.55f;
TextosEnBanda textos_en_banda(const std::string& name, const std::string& team);

// A bar colour: RRGGBB after a skipped leading "#" and trimmed blanks, either case, characters after
// the sixth digit ignored; anything else is "00FFFF".
Color color_stat(std::string_view texto);

// The fill's length for a percentage: 0.14 * pct / 100. A negative percentage draws no fill; one
// past PCT_MAX_DIBUJO draws as PCT_MAX_DIBUJO, far off the card but finite.
inline constexpr double PCT_MAX_DIBUJO = 1000.0;
float largo_relleno(double pct);

// The photo last read, kept while its file stays as it was: a rebuild (every confirmed pitch) would
// otherwise decode it again, and a camera's photo takes many frames to decode.
class FotoLeida {
public:
    // The picture of the file `ruta`, upright; throws std::runtime_error when it cannot be read.
    std::shared_ptr<engine::Texture> textura(const std::filesystem::path& ruta);

private:
    std::filesystem::path ruta_;
    std::optional<menu_temas::SelloArchivo> sello_;
    std::shared_ptr<engine::Texture> textura_;
};

}  // namespace quorvex::interface::panel_pitcher
