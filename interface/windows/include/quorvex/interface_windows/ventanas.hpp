// The settings windows. Each opener makes a new topmost desktop window on the main thread, runs
// its event loop until the window is closed and then returns; meanwhile the 3D frame loop waits
// (its frames, tweens, delayed calls and keys) while the tracker's threads go on. What a window
// changes applies at once and shows when it closes. After every window the engine is told, so the
// button that opened it is not left pressed and the time it was open does not run the timelines on.
// Once the 3D window has been asked to close (a click that came with the close request), no window
// opens: the opener returns at once.
#pragma once

#include <nlohmann/json.hpp>

#include "quorvex/interface_windows/colors.hpp"
#include "quorvex/interface_windows/context.hpp"

namespace quorvex::interface_windows {

// "Editor de Interfaz": the eight colours of the interface theme "Personalizado" and the layout
// of its camera buttons (`custom_ui_theme`, `custom_ui_layout`); while that theme is shown, every
// change rebuilds the overlay through set_tema.
void editar_personalizado_ui(const SettingsContext& ctx, MenuColors colors);

// "Editor de Tema": the six colours of the field theme "Personalizado" (`custom_field_theme`),
// applied to the stadium at once; no rebuild of the overlay.
void editar_personalizado(const SettingsContext& ctx, MenuColors colors);

// "Configurar Logos de la Barda": an image for each of the five fence slots (`logos_barda`).
void abrir_panel_logos(const SettingsContext& ctx, MenuColors colors);

// "Ajustes de Video": the seven `video_settings`, stored and applied by "Aplicar".
void abrir_panel_video(const SettingsContext& ctx, MenuColors colors);

// "Ajustes de Cámara": the capture device, frame size and rate, and the flips; "Aplicar" hands
// them to the tracker's camera change.
void abrir_panel_camara(const SettingsContext& ctx, MenuColors colors);

// "Editor de Perfil - Pitcher": edits `profile` (the record the pitcher card showed) and, on
// "GUARDAR CAMBIOS", stores it as `pitcher_profile`, closes and rebuilds the overlay with the
// current interface theme. The colours are those of the theme with which the card was drawn.
// `profile` is not touched after the rebuild (which may destroy the card that owns it).
void _abrir_editor_pitcher(const SettingsContext& ctx, nlohmann::ordered_json& profile, Color C_PANEL,
                           Color C_TEXT, Color C_ACCENT);

}  // namespace quorvex::interface_windows
