// Detached process start with posix_spawn (see process.hpp).
#include "process.hpp"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <system_error>

// The C library's environment (POSIX declares it), handed on to the new process as it is.
extern char** environ;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

namespace quorvex::updater::detail {

namespace {
constexpr int FIRST_INHERITED_FD_TO_CLOSE = 3;  // keep stdin, stdout and stderr only
}

void start_detached(const std::vector<std::string>& argv, const std::filesystem::path& working_dir) {
    if (argv.empty()) {
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "sin programa");
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, FIRST_INHERITED_FD_TO_CLOSE);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const int result = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        throw std::system_error(result, std::generic_category(), "no se pudo iniciar " + argv[0]);
    }
}

}  // namespace quorvex::updater::detail
