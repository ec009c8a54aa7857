// The log file and the standard error stream turned into its records (see registro.hpp). The
// records' form is the program's log format (quorvex/common/log_format.hpp).
#include "registro.hpp"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <spdlog/formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <opencv2/core/utils/logger.hpp>

#include "quorvex/engine/application.hpp"

namespace quorvex::programa::registro {

namespace {

// The component names the records carry: "glfw" for the window system's error callback, "opencv"
// for a line opened by an OpenCV level tag, "stderr" for any other text written on std::cerr.
constexpr std::string_view COMPONENTE_GLFW = "glfw";
constexpr std::string_view COMPONENTE_OPENCV = "opencv";
constexpr std::string_view COMPONENTE_STDERR = "stderr";

// OpenCV's level tags, as its logger opens a message with them ("[ WARN:0@0.026] ...").
constexpr std::pair<std::string_view, LogLevel> ETIQUETAS_OPENCV[] = {
    {"[FATAL:", LogLevel::critical}, {"[ERROR:", LogLevel::error}, {"[ WARN:", LogLevel::warning},
    {"[ INFO:", LogLevel::info},     {"[DEBUG:", LogLevel::debug}, {"[VERB", LogLevel::debug},
};

std::optional<LogLevel> nivel_de_etiqueta(std::string_view linea) {
    for (const auto& [etiqueta, nivel] : ETIQUETAS_OPENCV)
        if (linea.substr(0, etiqueta.size()) == etiqueta) return nivel;
    return std::nullopt;
}

// Maps the program's level to spdlog's for the file sink's messages and its level filter. The
// return after the switch covers values outside the enum.
spdlog::level::level_enum spdlog_de(LogLevel n) {
    switch (n) {
        case LogLevel::debug:
            return spdlog::level::debug;
        case LogLevel::info:
            return spdlog::level::info;
        case LogLevel::warning:
            return spdlog::level::warn;
        case LogLevel::error:
            return spdlog::level::err;
        case LogLevel::critical:
            return spdlog::level::critical;
    }
    return spdlog::level::warn;
}

// Maps the other way, for the formatter, so a level survives the round trip: warning → warn →
// warning. trace folds into debug, and every other value (warn, off) becomes warning.
LogLevel nivel_de(spdlog::level::level_enum l) {
    switch (l) {
        case spdlog::level::trace:
        case spdlog::level::debug:
            return LogLevel::debug;
        case spdlog::level::info:
            return LogLevel::info;
        case spdlog::level::err:
            return LogLevel::error;
        case spdlog::level::critical:
            return LogLevel::critical;
        default:
            return LogLevel::warning;
    }
}

// A record as the program's log format writes it, one line.
class FormatoDelRegistro final : public spdlog::formatter {
public:
    // The logger name carries the component. to_time_t drops the fraction of a second, so the line
    // has the record's time to the second.
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
        const std::string linea =
            log_record_line(spdlog::log_clock::to_time_t(msg.time), nivel_de(msg.level),
                            std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                            std::string_view(msg.payload.data(), msg.payload.size()));
        dest.append(linea.data(), linea.data() + linea.size());
        dest.push_back('\n');
    }
    // The formatter has no state, so a fresh instance serves as a copy.
    std::unique_ptr<spdlog::formatter> clone() const override {
        return std::make_unique<FormatoDelRegistro>();
    }
};

// One record, as held until the file opens.
struct Retenido {
    // Taken when the record was made, so a held record is written later with its own time.
    spdlog::log_clock::time_point cuando;
    LogLevel nivel;
    std::string componente;
    std::string mensaje;
};

// Without the file: "component: message" on standard error (the C stream, which the standard
// error redirection of BibliotecasAlRegistro does not reach).
void a_error_estandar(std::string_view componente, std::string_view mensaje) {
    std::string linea(componente);
    linea.append(": ").append(mensaje).push_back('\n');
    std::fwrite(linea.data(), 1, linea.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

// Shared by the Registro and every copy of sink(), so a copy that outlives the Registro still
// finds a valid lock and state. The lock guards archivo, cerrado and retenidos.
struct Registro::Estado {
    std::mutex cerrojo;
    LogLevel nivel_minimo;
    bool cerrado = false;  // after cerrar: standard error
    std::shared_ptr<spdlog::sinks::basic_file_sink_mt> archivo;
    std::vector<Retenido> retenidos;

    // Called with the lock held and archivo set. It flushes after each record, so the file is
    // current after every write.
    void escribir(const Retenido& r) {
        const spdlog::details::log_msg msg(
            r.cuando, spdlog::source_loc{}, spdlog::string_view_t(r.componente.data(), r.componente.size()),
            spdlog_de(r.nivel), spdlog::string_view_t(r.mensaje.data(), r.mensaje.size()));
        try {
            archivo->log(msg);
            archivo->flush();
        } catch (const std::exception&) {
            // A failed write loses this record; the program goes on.
        }
    }

    // The level filter runs before the lock, since nivel_minimo is only set in the constructor.
    // After that there are three cases: file open → written; closed → standard error; neither →
    // held, where the 257th and later records are silently dropped.
    void registrar(LogLevel nivel, std::string_view componente, std::string_view mensaje) {
        if (nivel < nivel_minimo) return;
        std::lock_guard guard(cerrojo);
        if (archivo) {
            escribir({spdlog::log_clock::now(), nivel, std::string(componente), std::string(mensaje)});
        } else if (cerrado) {
            a_error_estandar(componente, mensaje);
        } else if (retenidos.size() < RETENIDOS_MAXIMOS) {
            retenidos.push_back(
                {spdlog::log_clock::now(), nivel, std::string(componente), std::string(mensaje)});
        }
    }
};

Registro::Registro(LogLevel nivel_minimo) : estado_(std::make_shared<Estado>()) {
    estado_->nivel_minimo = nivel_minimo;
}

// Records still held here came while no file was open. A successful abrir has already emptied the
// list. They go to standard error in arrival order.
Registro::~Registro() {
    cerrar();
    std::lock_guard guard(estado_->cerrojo);
    for (const Retenido& r : estado_->retenidos) a_error_estandar(r.componente, r.mensaje);
    estado_->retenidos.clear();
}

// The sink is made before the lock. If opening fails it throws, leaving the state as it was and
// the held records still held. Clearing cerrado lets the file be reopened after cerrar. Held
// records are written in arrival order.
void Registro::abrir(const std::filesystem::path& archivo) {
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(archivo.string(), /*truncate=*/false);
    sink->set_formatter(std::make_unique<FormatoDelRegistro>());
    sink->set_level(spdlog_de(estado_->nivel_minimo));
    std::lock_guard guard(estado_->cerrojo);
    estado_->archivo = std::move(sink);
    estado_->cerrado = false;
    for (const Retenido& r : estado_->retenidos) estado_->escribir(r);
    estado_->retenidos.clear();
}

void Registro::registrar(LogLevel nivel, std::string_view componente, std::string_view mensaje) {
    estado_->registrar(nivel, componente, mensaje);
}

// The lambda copies the shared state pointer, which is what keeps the state alive for as long as
// any copy lives.
LogSink Registro::sink() const {
    return [estado = estado_](LogLevel nivel, std::string_view componente, std::string_view mensaje) {
        estado->registrar(nivel, componente, mensaje);
    };
}

// Does nothing when no file is open, so the destructor's call after an explicit cerrar is
// harmless. In that case cerrado also stays false, and later records keep being held. A failed
// flush is ignored so that the close still happens.
void Registro::cerrar() {
    std::lock_guard guard(estado_->cerrojo);
    if (!estado_->archivo) return;
    try {
        estado_->archivo->flush();
    } catch (const std::exception&) {
    }
    estado_->archivo.reset();
    estado_->cerrado = true;
}

// ---------------------------------------------------------------------------------------------
// The libraries' reports as records
// ---------------------------------------------------------------------------------------------

// Gathers what is written into lines and lines into records. The stream is unit-buffered, so
// sync() comes after every output operation; a record goes out at a sync that finds no line half
// written.
class BibliotecasAlRegistro::Lineas final : public std::streambuf {
public:
    explicit Lineas(LogSink sink) : sink_(std::move(sink)) {}

protected:
    // The single-character path. An eof argument writes nothing and reports success.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        std::lock_guard guard(cerrojo_);
        poner(traits_type::to_char_type(c));
        return c;
    }
    // Every character goes through poner, and all n are always reported written.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard guard(cerrojo_);
        for (std::streamsize i = 0; i < n; ++i) poner(s[i]);
        return n;
    }
    // Emits only when no line is half written, so a record is never cut mid-line. Complete lines
    // written in one operation join into one record. For example, std::cerr << "a\nb\n" gives the
    // single record "a b".
    int sync() override {
        std::lock_guard guard(cerrojo_);
        if (linea_.empty()) emitir();
        return 0;
    }

public:
    // What is still gathered goes out (a last line without its line break included).
    void vaciar() {
        std::lock_guard guard(cerrojo_);
        cerrar_linea();
        emitir();
    }

private:
    // Only '\n' ends a line; every other character, '\r' included, is kept.
    void poner(char c) {
        if (c == '\n')
            cerrar_linea();
        else
            linea_.push_back(c);
    }

    // A tagged line first sends out the pending record, then starts a new one. An untagged line
    // starts a "stderr" warning when nothing is pending, and otherwise continues the pending
    // record after a space.
    void cerrar_linea() {
        if (linea_.empty()) return;
        if (const auto nivel = nivel_de_etiqueta(linea_)) {
            emitir();
            // The level and the time are the record's own: the message starts after the tag.
            const std::size_t fin = linea_.find("] ");
            // Without "] ", the whole line, tag included, becomes the message.
            mensaje_ = fin == std::string::npos ? linea_ : linea_.substr(fin + 2);
            nivel_ = *nivel;
            componente_ = COMPONENTE_OPENCV;
        } else if (mensaje_.empty()) {
            mensaje_ = linea_;
            nivel_ = LogLevel::warning;
            componente_ = COMPONENTE_STDERR;
        } else {
            mensaje_.append(" ").append(linea_);
        }
        linea_.clear();
    }

    // Only mensaje_ is cleared. nivel_ and componente_ are set again whenever a new record starts.
    void emitir() {
        if (mensaje_.empty()) return;
        sink_(nivel_, componente_, mensaje_);
        mensaje_.clear();
    }

    LogSink sink_;
    std::mutex cerrojo_;
    std::string linea_;
    std::string mensaje_;
    LogLevel nivel_ = LogLevel::warning;
    // A view of the constexpr names, which last for the whole program.
    std::string_view componente_ = COMPONENTE_STDERR;
};

// The callback keeps its own copy of the sink. std::cerr's previous buffer is kept so the
// destructor can put it back.
BibliotecasAlRegistro::BibliotecasAlRegistro(LogSink sink) {
    engine::set_platform_error_callback([sink](int codigo, std::string_view descripcion) {
        sink(LogLevel::error, COMPONENTE_GLFW,
             "error " + std::to_string(codigo) + ": " + std::string(descripcion));
    });
    // This level is not restored by the destructor.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_WARNING);
    lineas_ = std::make_unique<Lineas>(std::move(sink));
    anterior_ = std::cerr.rdbuf(lineas_.get());
}

// std::cerr is restored before the last gathered text goes out, so nothing more reaches this
// buffer once it is emptied.
BibliotecasAlRegistro::~BibliotecasAlRegistro() {
    std::cerr.rdbuf(anterior_);
    lineas_->vaciar();
    engine::set_platform_error_callback(nullptr);
}

}  // namespace quorvex::programa::registro
