// The program's log file, quorvex_debug.log: what the libraries report at WARNING and above, one
// record a line ("2024-05-01 20:15:03 [WARNING] onnxruntime: ..."). The program's own messages go
// to the console, never here.
//
// The entry module's program state owns the one Registro and hands its sink to what reports: the
// tracker (ONNX Runtime's records, component "onnxruntime"), the libraries' hooks while the program
// runs (BibliotecasAlRegistro: the window system's error reports, OpenCV's logger, which writes on
// the standard error stream) and the settings windows' Qt message handler (component "qt":
// QtWarningMsg as warning, QtCriticalMsg as error, QtFatalMsg as critical). Records that come
// before the file opens are held and written when it opens. Any thread may record.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <streambuf>
#include <string_view>

#include "quorvex/common/console.hpp"
#include "quorvex/common/log_format.hpp"

namespace quorvex::programa::registro {

inline constexpr std::string_view LOG_FILE = LOG_FILE_NAME;  // in the working directory
// Records below this level are not written.
inline constexpr LogLevel NIVEL_MINIMO = LogLevel::warning;
// Records held at most while the file is not open yet (the later ones are dropped).
inline constexpr std::size_t RETENIDOS_MAXIMOS = 256;

class Registro {
public:
    explicit Registro(LogLevel nivel_minimo = NIVEL_MINIMO);
    // Closes the file; records held for a file that never opened go to standard error.
    ~Registro();
    Registro(const Registro&) = delete;
    Registro& operator=(const Registro&) = delete;

    // Opens `archivo` for appending (made when missing) and writes the records held so far.
    // Throws std::exception when the file cannot be opened.
    void abrir(const std::filesystem::path& archivo = std::filesystem::path(LOG_FILE));
    // One record of the component `componente` (a library). Before abrir: held; after cerrar:
    // standard error.
    void registrar(LogLevel nivel, std::string_view componente, std::string_view mensaje);
    // The libraries' hooks record through this; its copies keep recording (into the file, or on
    // standard error once it is closed) for as long as they live, on any thread.
    LogSink sink() const;
    // Writes what is pending and closes the file.
    void cerrar();

private:
    struct Estado;
    std::shared_ptr<Estado> estado_;
};

// While it lives, what the libraries report goes to `sink`: the window system's errors ("glfw", as
// errors) and what is written on the standard error stream, std::cerr, where OpenCV's logger writes
// with the GStreamer warnings of its video reader: a line opened by OpenCV's level tag
// ("[ WARN:0@0.026] ...") starts a record of the component "opencv" at that level and the lines
// after it continue it; any other text is a warning of the component "stderr". OpenCV's messages
// below warnings are not made at all.
class BibliotecasAlRegistro {
public:
    explicit BibliotecasAlRegistro(LogSink sink);
    // std::cerr writes where it wrote before; the window system's errors are no longer routed.
    ~BibliotecasAlRegistro();
    BibliotecasAlRegistro(const BibliotecasAlRegistro&) = delete;
    BibliotecasAlRegistro& operator=(const BibliotecasAlRegistro&) = delete;

private:
    class Lineas;
    std::unique_ptr<Lineas> lineas_;
    std::streambuf* anterior_ = nullptr;
};

}  // namespace quorvex::programa::registro
