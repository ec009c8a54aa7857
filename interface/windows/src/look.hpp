// The look and the shared parts of every settings window: the colours taken from the settings
// menu's palette, fonts, widths in characters, the command and colour buttons, the choosers, and
// the modal run that hands the frame loop back to the engine afterwards.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QDialog>
#include <QFont>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QVBoxLayout>

#include "quorvex/interface_windows/context.hpp"

class QCheckBox;
class QComboBox;
class QLabel;

namespace quorvex::interface_windows {

// The colours of a settings window opened from the settings menu, fixed when it opens.
struct SettingsLook {
    QString background;   // to_hex(C_PANEL)
    QString text;         // get_contrast(background)
    QString button;       // to_hex(C_BTN_IDLE)
    QString button_text;  // get_contrast(button)
};
SettingsLook look_from_menu(MenuColors colors);

// Title, topmost, at least `minimum`, background and the text of labels and check boxes.
void make_settings_window(QDialog& dialog, const QString& title, QSize minimum, const QString& background,
                          const QString& text);
void make_settings_window(QDialog& dialog, const QString& title, QSize minimum, const SettingsLook& look);

// "Arial" in `points`.
QFont arial(int points, bool bold = false);
// A width of `chars` average characters of the widget's font, as a minimum: longer texts widen it.
void set_width_chars(QWidget& widget, int chars);

// A button in the given colours: background, text, and a slightly darker background while pressed.
// `flat` drops the border.
void paint_button(QPushButton& button, const QString& background, const QString& text, bool flat = false);
// A button of a window (never the default button), `width_chars` wide at least (0: its text's width).
QPushButton* make_button(QWidget* parent, const QString& text, const QString& object_name,
                         const QString& background, const QString& text_color, int width_chars = 0,
                         bool flat = false, const QFont* font = nullptr);
// A command button of a settings window: the look's button colours.
QPushButton* command_button(QWidget* parent, const QString& text, const QString& object_name,
                            const SettingsLook& look, int width_chars = 0);

// The background of a colour button: the stored colour text when it is "#" and six hexadecimal
// digits, else white (what the overlay draws for such a value); its text reads on it.
void paint_color_button(QPushButton& button, const std::string& stored_color);

// The colour chooser, titled "Seleccionar Color", starting at `current`.
std::optional<std::string> choose_color(const SettingsContext& ctx, QWidget* parent,
                                        const std::string& current);
// The image file chooser.
std::optional<std::string> choose_file(const SettingsContext& ctx, QWidget* parent, const std::string& title,
                                       const std::vector<FileFilter>& filters);

// A check box on the window's background with its text in `text_color`, never narrower than that
// text; the box itself keeps the toolkit's look, so that its tick shows on any background.
QCheckBox* check_box(QWidget* parent, const QString& text, const QString& object_name, bool on,
                     const QString& text_color);

// A read-only list of `entries` that shows `value`, selected when it is one of them, else shown
// as it is without becoming an entry; `chars` wide.
QComboBox* read_only_list(QWidget* parent, const std::vector<std::string>& entries, const std::string& value,
                          const QString& object_name, int chars);
// The text a read-only list shows.
std::string shown_text(const QComboBox& list);

// Draws one frame of the 3D view now, while the window stays open; a failure to draw is ignored.
void draw_one_frame(const SettingsContext& ctx);

// Runs the window's event loop until it is closed, then hands the frame loop back to the engine.
int run_modal(const SettingsContext& ctx, QDialog& dialog);

// Whether a window may open now: not once the 3D window has been asked to close. The frame that
// brought the close request still handles its clicks, and a window's event loop would hold the
// program open after it.
bool may_open(const SettingsContext& ctx);

// Every opener: makes the process's desktop toolkit the first time (no widget exists before it),
// then the window from `ctx` and `args`, and runs it as run_modal does. When no window may open,
// it makes nothing and gives QDialog::Rejected.
template <class Window, class... Args>
int open_modal(const SettingsContext& ctx, Args&&... args) {
    if (!may_open(ctx)) return QDialog::Rejected;
    ctx.qt.application();
    Window window(ctx, std::forward<Args>(args)...);
    return run_modal(ctx, window);
}

// Runs one action of a window. A failure prints its text alone on the console, as one line, and
// the window goes on: an exception never leaves through the desktop toolkit's event loop.
void safely(const SettingsContext& ctx, const std::function<void()>& action);

// The colour rows of a theme editor: for each row a label and under it an "Elegir Color" button
// (object name "color_{key}"), the rows `gap` pixels apart, centred in `layout`.
QPushButton* add_color_row(QVBoxLayout& layout, QWidget* parent, std::string_view key, std::string_view label,
                           const std::string& color, int gap);
// The colour chooser for one key of a colour table: on a choice the table takes it and the row's
// button shows it; false when the operator cancels.
bool pick_into(const SettingsContext& ctx, QWidget* parent, nlohmann::ordered_json& table,
               const std::string& key, QPushButton& button);
// A row of widgets side by side, centred, `side` pixels on either side of each and `gap` pixels
// above and below the row.
void add_centred_row(QVBoxLayout& column, std::initializer_list<QWidget*> widgets, int gap, int side);

// "Restablecer" and "Cerrar" side by side, `gap` pixels above and below the row.
QPushButton* add_reset_close_row(QVBoxLayout& layout, QDialog& dialog, const SettingsLook& look, int gap);

QString qs(const std::string& text);

}  // namespace quorvex::interface_windows
