// Settings files: bounded, non-blocking reads and whole, atomic writes (POSIX). See the header.
#include "quorvex/common/settings_file.hpp"

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quorvex/common/durable_file.hpp"

namespace quorvex {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr const char* TEMP_SUFFIX = ".tmp";
constexpr mode_t NEW_FILE_MODE = 0666;  // narrowed by the process's umask
constexpr mode_t ANY_WRITE_BIT = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr int MAX_LINK_HOPS = 40;  // as the system's own path lookup allows

constexpr const char* UNUSABLE_TEXT = "⚠️ No se pudo usar ";
constexpr const char* UNUSABLE_TAIL = "): se usan los valores por defecto y se conservará como ";
constexpr const char* REFUSED_TEXT = "⚠️ No se puede escribir ";
constexpr const char* REFUSED_TAIL = "): se deja como está";
constexpr const char* FAILED_TEXT = "⚠️ No se pudo guardar ";
constexpr const char* FAILED_TAIL = "): el cambio no quedó guardado";
constexpr std::string_view LOG_COMPONENT = "settings";

constexpr const char* NOT_JSON = "no es JSON válido";
constexpr const char* NOT_AN_OBJECT = "no contiene un objeto JSON";
constexpr const char* TOO_LARGE = "ocupa más de 1 MiB";
constexpr const char* TOO_DEEP = "anida más de 64 niveles";
constexpr const char* UNREADABLE = "no se puede leer";
constexpr const char* NO_WRITE_PERMISSION = "sin permiso de escritura";
constexpr const char* NOT_A_REGULAR_FILE = "no es un archivo normal";
constexpr const char* LINK_LOOP = "demasiados enlaces simbólicos";

bool permission_error(int error) noexcept { return error == EACCES || error == EPERM || error == EROFS; }

// The deepest nesting of arrays and objects in `text` (brackets inside strings do not count).
int nesting_depth(std::string_view text) noexcept {
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (const char ch : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (ch == '\\') {
                escaped = true;
            } else if (ch == '"') {
                in_string = false;
            }
            continue;
        }
        if (ch == '"') {
            in_string = true;
        } else if (ch == '[' || ch == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return deepest;
}

// The file that `path` names, symbolic links followed (a relative link from its own folder);
// nothing when the links go round.
std::optional<fs::path> link_target(fs::path path) {
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
        fs::path next = fs::read_symlink(path, ec);
        if (ec) return std::nullopt;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return std::nullopt;
}

// Why a write failed, as the console says it.
std::string write_error_text(int error) {
    switch (error) {
        case ENOSPC:
            return "no queda espacio en el disco";
        case EDQUOT:
            return "se agotó la cuota de disco";
        case EFBIG:
            return "el archivo supera el tamaño permitido";
        case ENOENT:
            return "no existe la carpeta donde va";
        case ENOTDIR:
            return "una parte de la ruta no es una carpeta";
        case EEXIST:
        case EISDIR:
            return "hay una carpeta en su lugar";
        case EIO:
            return "error de entrada/salida del disco";
        default:
            return std::generic_category().message(error);
    }
}

// Up to `limit` + 1 bytes of the open file (one more than allowed tells that it is too large).
std::optional<std::string> read_at_most(int fd, std::uintmax_t limit) {
    std::string bytes;
    char buffer[64 * 1024];
    while (bytes.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

}  // namespace

SettingsFile::SettingsFile(fs::path path, ConsoleSink console, LogSink log)
    : path_(std::move(path)), console_(std::move(console)), log_(std::move(log)) {}

std::optional<Json> SettingsFile::read() {
    keep_as_bad_ = false;
    const auto unusable = [&](const char* reason) -> std::optional<Json> {
        keep_as_bad_ = true;
        if (console_) {
            console_(std::string(UNUSABLE_TEXT) + path_.string() + " (" + reason + UNUSABLE_TAIL +
                     path_.string() + SETTINGS_BAD_SUFFIX);
        }
        return std::nullopt;
    };

    // Only a regular file is opened at all: a FIFO or a device is never touched.
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (static_cast<std::uintmax_t>(st.st_size) > SETTINGS_FILE_MAX_BYTES) return unusable(TOO_LARGE);
    Fd fd(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return unusable(UNREADABLE);
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;  // swapped meanwhile
    const std::optional<std::string> text = read_at_most(fd.get(), SETTINGS_FILE_MAX_BYTES);
    if (!text) return unusable(UNREADABLE);
    if (text->size() > SETTINGS_FILE_MAX_BYTES) return unusable(TOO_LARGE);
    if (nesting_depth(*text) > SETTINGS_JSON_MAX_DEPTH) return unusable(TOO_DEEP);

    Json data = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (data.is_discarded()) return unusable(NOT_JSON);
    if (!data.is_object()) return unusable(NOT_AN_OBJECT);
    return data;
}

bool SettingsFile::write(std::string_view bytes) {
    const std::optional<std::string> failure = replace(bytes);
    if (!failure) {
        failure_reported_ = false;
        return true;
    }
    if (!failure_reported_) {
        if (console_) console_(*failure);
        if (log_) log_(LogLevel::error, LOG_COMPONENT, *failure);
    }
    failure_reported_ = true;
    return false;
}

std::optional<std::string> SettingsFile::replace(std::string_view bytes) {
    const auto refused = [&](const std::string& reason) {
        return std::string(REFUSED_TEXT) + path_.string() + " (" + reason + REFUSED_TAIL;
    };
    const auto failed = [&](int error) {
        return std::string(FAILED_TEXT) + path_.string() + " (" + write_error_text(error) + FAILED_TAIL;
    };
    try {
        const std::optional<fs::path> target = link_target(path_);
        if (!target) return refused(LINK_LOOP);

        // The file that is there decides: not a regular file, or one without write permission
        // (none of its write bits, or none for us), is left alone. Its mode carries over.
        struct stat st {};
        const bool exists = ::lstat(target->c_str(), &st) == 0;
        if (exists) {
            if (!S_ISREG(st.st_mode)) return refused(NOT_A_REGULAR_FILE);
            if ((st.st_mode & ANY_WRITE_BIT) == 0 || ::access(target->c_str(), W_OK) != 0) {
                return refused(NO_WRITE_PERMISSION);
            }
        }

        fs::path temp = *target;
        temp += TEMP_SUFFIX;
        // A file that could not be used stays beside itself; should that fail, nothing replaces it.
        fs::path bad;
        if (keep_as_bad_ && exists) {
            bad = *target;
            bad += SETTINGS_BAD_SUFFIX;
        }
        const auto failure = write_durably({.file = *target,
                                            .temporary = temp,
                                            .mode = exists ? st.st_mode & 07777 : NEW_FILE_MODE,
                                            .exact_mode = exists,
                                            .keep_old_as = bad},
                                           bytes);
        if (failure) {
            const bool not_made = failure->step == DurableWriteFailure::Step::create;
            return not_made && permission_error(failure->error) ? refused(NO_WRITE_PERMISSION)
                                                                : failed(failure->error);
        }
        keep_as_bad_ = false;
        return std::nullopt;
    } catch (const std::exception& e) {  // a path that cannot be handled at all
        return std::string(FAILED_TEXT) + path_.string() + " (" + e.what() + FAILED_TAIL;
    }
}

}  // namespace quorvex
