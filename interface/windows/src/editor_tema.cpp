// "Editor de Tema".
#include "editor_tema.hpp"

#include <QVBoxLayout>

#include "quorvex/interface_windows/custom_themes.hpp"
#include "quorvex/interface_windows/ventanas.hpp"
#include "text_rules.hpp"

namespace quorvex::interface_windows {

namespace {

constexpr const char* TITLE = "Editor de Tema";
constexpr QSize MIN_SIZE{280, 420};
constexpr int ROW_GAP = 5;
constexpr int BUTTON_ROW_GAP = 15;

nlohmann::ordered_json colores_iniciales(const nlohmann::ordered_json& config) {
    const scene::entorno::CustomThemeColors start;
    nlohmann::ordered_json table = nlohmann::ordered_json::object();
    for (const FieldThemeColor& c : CUSTOM_FIELD_COLORS) table[std::string(c.key)] = start.*c.start;
    const auto stored = config.find(CUSTOM_FIELD_THEME_KEY);
    if (stored != config.end() && stored->is_object())
        for (const auto& [key, value] : stored->items()) table[key] = value;
    return table;
}

// The table's colour texts, as the stadium takes them.
std::map<std::string, std::string> como_colores(const nlohmann::ordered_json& table) {
    std::map<std::string, std::string> colores;
    for (const auto& [key, value] : table.items())
        if (value.is_string()) colores[key] = value.get<std::string>();
    return colores;
}

}  // namespace

EditorTema::EditorTema(const SettingsContext& ctx, MenuColors colors)
    : ctx_(ctx), colores_(colores_iniciales(ctx.config)) {
    const SettingsLook look = look_from_menu(colors);
    make_settings_window(*this, TITLE, MIN_SIZE, look);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    for (const FieldThemeColor& c : CUSTOM_FIELD_COLORS) {
        const std::string key(c.key);
        QPushButton* button = add_color_row(*column, this, c.key, c.label, json_text(colores_[key]), ROW_GAP);
        botones_[key] = button;
        connect(button, &QPushButton::clicked, this, [this, key, button] { pick_color(key, button); });
    }
    QPushButton* reset = add_reset_close_row(*column, *this, look, BUTTON_ROW_GAP);
    connect(reset, &QPushButton::clicked, this, [this] { restablecer(); });
}

void EditorTema::pick_color(const std::string& key, QPushButton* btn_col) {
    safely(ctx_, [&] {
        if (pick_into(ctx_, this, colores_, key, *btn_col)) guardar_y_aplicar();
    });
}

void EditorTema::restablecer() {
    safely(ctx_, [&] {
        for (const FieldThemeColor& c : CUSTOM_FIELD_COLORS) {
            colores_[std::string(c.key)] = std::string(c.reset);
            paint_color_button(*botones_.at(std::string(c.key)), std::string(c.reset));
        }
        guardar_y_aplicar();
    });
}

void EditorTema::guardar_y_aplicar() {
    ctx_.config[CUSTOM_FIELD_THEME_KEY] = colores_;
    ctx_.guardar_ui_config();
    ctx_.set_tema_personalizado(como_colores(colores_));
    if (ctx_.tema_campo_actual() == TEMA_PERSONALIZADO) ctx_.set_tema_campo(TEMA_PERSONALIZADO);
}

void editar_personalizado(const SettingsContext& ctx, MenuColors colors) {
    open_modal<EditorTema>(ctx, colors);
}

}  // namespace quorvex::interface_windows
