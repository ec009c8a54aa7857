// "Ajustes de Video".
#include "panel_video.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "quorvex/engine/application.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/interface_windows/ventana_principal.hpp"
#include "quorvex/interface_windows/ventanas.hpp"
#include "quorvex/ui_config/video_settings.hpp"

namespace quorvex::interface_windows {

namespace {

using namespace ui_config;  // the record's keys, defaults, lists and readings

constexpr const char* TITLE = "Ajustes de Video";
constexpr QSize MIN_SIZE{300, 250};
constexpr int TITLE_GAP = 10;
constexpr int ROW_GAP = 5;
constexpr int ROW_SIDE_MARGIN = 30;  // left and right of rows 2 to 7
constexpr int LIST_GAP = 10;
constexpr int SHADOW_LIST_GAP = 5;
constexpr int BUTTON_ROW_GAP = 20;
constexpr int BUTTON_SIDE_GAP = 10;
constexpr int BUTTON_CHARS = 15;
constexpr int RESOLUTION_CHARS = 15;
constexpr int SHADOW_CHARS = 16;
constexpr int ANTIALIASING_CHARS = 10;
constexpr int SLIDER_LENGTH = 150;
// The slider counts steps of NIEBLA_STEP.
const double NIEBLA_STEPS_PER_UNIT = std::round(1.0 / NIEBLA_STEP);
const int NIEBLA_STEPS = static_cast<int>(std::lround((NIEBLA_MAX - NIEBLA_MIN) * NIEBLA_STEPS_PER_UNIT));
// The frame loop centres the framed window this long after it runs again.
constexpr double CENTER_DELAY_SECONDS = 0.1;

std::vector<std::string> entries(const auto& list) { return {std::begin(list), std::end(list)}; }

// One of rows 2 to 7: its widgets from the left margin, each `gap` pixels right of the one before.
struct Cell {
    QWidget* widget;
    int gap = 0;
};
void add_row(QVBoxLayout& column, std::initializer_list<Cell> cells) {
    auto* r = new QHBoxLayout;
    r->setContentsMargins(ROW_SIDE_MARGIN, ROW_GAP, ROW_SIDE_MARGIN, ROW_GAP);
    r->setSpacing(0);
    for (const Cell& c : cells) {
        r->addSpacing(c.gap);
        r->addWidget(c.widget);
    }
    r->addStretch();
    column.addLayout(r);
}

}  // namespace

PanelVideo::PanelVideo(const SettingsContext& ctx, MenuColors colors) : ctx_(ctx) {
    const SettingsLook look = look_from_menu(colors);
    make_settings_window(*this, TITLE, MIN_SIZE, look);
    const VideoSettings stored = ctx_.config.video();

    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel("Opciones de Rendimiento y Visuales", this);
    title->setFont(arial(10, true));
    column->addSpacing(TITLE_GAP);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(TITLE_GAP);

    resolucion_ = read_only_list(this, entries(RESOLUCIONES), stored.resolucion_mostrada(),
                                 "combo_resolucion", RESOLUTION_CHARS);
    connect(resolucion_, &QComboBox::activated, this, [this] { on_res_change(); });
    add_row(*column, {{new QLabel("Resolución:", this)}, {resolucion_, LIST_GAP}});

    fullscreen_ =
        check_box(this, "Pantalla Completa (Sin Bordes)", "check_fullscreen", stored.fullscreen(), look.text);
    add_row(*column, {{fullscreen_}});

    sombras_ =
        check_box(this, "Sombras Dinámicas 3D (Baja FPS)", "check_sombras", stored.sombras(), look.text);
    res_sombras_ = read_only_list(this, entries(RES_SOMBRAS), stored.res_sombras_mostrada(),
                                  "combo_res_sombras", SHADOW_CHARS);
    add_row(*column, {{sombras_}, {new QLabel("  Resolución:", this)}, {res_sombras_, SHADOW_LIST_GAP}});

    antialiasing_ = read_only_list(this, entries(ANTIALIASING), stored.antialiasing_mostrado(),
                                   "combo_antialiasing", ANTIALIASING_CHARS);
    add_row(*column, {{new QLabel("Antialiasing (Requiere Reinicio):", this)}, {antialiasing_, LIST_GAP}});

    limite_fps_ = check_box(this, "Modo Ahorro de Energía (Limitar a 30 FPS)", "check_limite_fps",
                            stored.limite_fps_mostrado(), look.text);
    add_row(*column, {{limite_fps_}});

    niebla_ = new QSlider(Qt::Horizontal, this);
    niebla_->setObjectName("slider_niebla");
    niebla_->setRange(0, NIEBLA_STEPS);
    niebla_->setFixedWidth(SLIDER_LENGTH);
    niebla_->setFocusPolicy(Qt::NoFocus);
    // A hand-edited density beyond the slider's ends shows at the nearer end.
    const double start = stored.niebla_mostrada();
    niebla_->setValue(static_cast<int>(std::lround((start - NIEBLA_MIN) * NIEBLA_STEPS_PER_UNIT)));
    auto* value = new QLabel(this);
    value->setObjectName("valor_niebla");
    const auto show_value = [this, value] { value->setText(QString::number(niebla(), 'f', 3)); };
    show_value();
    connect(niebla_, &QSlider::valueChanged, this, show_value);
    add_row(*column, {{new QLabel("Densidad de Niebla:", this)}, {niebla_, LIST_GAP}, {value, ROW_GAP}});

    QPushButton* apply = command_button(this, "Aplicar", "btn_aplicar", look, BUTTON_CHARS);
    QPushButton* close = command_button(this, "Cerrar", "btn_cerrar", look, BUTTON_CHARS);
    connect(apply, &QPushButton::clicked, this, [this] { aplicar(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    add_centred_row(*column, {apply, close}, BUTTON_ROW_GAP, BUTTON_SIDE_GAP);
    // Never smaller than its rows need: the toolkit caps a new window's size to part of a small
    // screen, which would lay the shadow row's texts over each other.
    setMinimumSize(minimumSizeHint().expandedTo(MIN_SIZE));
}

double PanelVideo::niebla() const { return NIEBLA_MIN + niebla_->value() / NIEBLA_STEPS_PER_UNIT; }

void PanelVideo::on_res_change() { fullscreen_->setChecked(false); }

void PanelVideo::aplicar() {
    safely(ctx_, [&] {
        // 1. The record, stored whole.
        const VideoElegido elegido{.fullscreen = fullscreen_->isChecked(),
                                   .resolucion = shown_text(*resolucion_),
                                   .sombras = sombras_->isChecked(),
                                   .antialiasing = shown_text(*antialiasing_),
                                   .limite_fps = limite_fps_->isChecked(),
                                   .niebla = niebla(),
                                   .res_sombras = shown_text(*res_sombras_)};
        ctx_.config.set_video(elegido);
        const VideoSettings record = ctx_.config.video();
        // 2 to 5. Window, frame clock, shadows, fog.
        aplicar_ventana(elegido.resolucion, elegido.fullscreen);
        safely(ctx_, [&] { ctx_.app.set_frame_rate_limit(elegido.limite_fps ? LIMITE_FPS_VALUE : 0.0); });
        safely(ctx_, [&] { ctx_.aplicar_graficos(record); });
        safely(ctx_, [&] { ctx_.app.scene().set_fog_density(static_cast<float>(elegido.niebla)); });
        // 6. One frame now, so that the change shows while this window stays open.
        draw_one_frame(ctx_);
    });
}

void PanelVideo::aplicar_ventana(const std::string& resolucion, bool fullscreen) {
    engine::Application& app = ctx_.app;
    // A text that gives no two whole numbers (only a hand-edited file holds one) skips this step
    // silently.
    if (!da_dos_enteros(resolucion)) return;
    if (fullscreen) {
        safely(ctx_, [&] { app.set_borderless_fullscreen(); });
        return;
    }
    safely(ctx_, [&] { app.set_window_decorated(true); });
    safely(ctx_, [&] { app.restore_window(); });
    bool sized = false;
    safely(ctx_, [&] { sized = ajustar_ventana(app, resolucion, ctx_.console); });
    if (!sized) return;
    safely(ctx_,
           [&] { app.scene().timelines().invoke([&app] { app.center_window(); }, CENTER_DELAY_SECONDS); });
}

void abrir_panel_video(const SettingsContext& ctx, MenuColors colors) { open_modal<PanelVideo>(ctx, colors); }

}  // namespace quorvex::interface_windows
