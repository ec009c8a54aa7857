// The quorvex program: start-up, then the frame loop until the window closes, with the program's
// interface manager (crear_interfaz_del_programa) made through the entry module's seam.
// QUORVEX_LOG_LEVEL=debug in the environment writes debug records to the log file too (the time
// of each start-up stage among them).
#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "interfaz_del_programa.hpp"
#include "programa.hpp"
#include "quorvex/common/console.hpp"

namespace {

// The kernel's sched_attr (linux/sched/types.h), which glibc does not declare.
struct SchedAttr {
    std::uint32_t size = sizeof(SchedAttr);
    std::uint32_t policy = 0;
    std::uint64_t flags = 0;
    std::int32_t nice = 0;
    std::uint32_t priority = 0;
    std::uint64_t runtime_ns = 0;  // for SCHED_OTHER and SCHED_BATCH: the time slice
    std::uint64_t deadline_ns = 0;
    std::uint64_t period_ns = 0;
};
constexpr std::uint64_t SHORTEST_SLICE_NS = 100'000;

// The process ends only when each of its threads has been run once more to end it. A library's
// thread of the lowest priority (Mesa's shader cache writer: SCHED_BATCH at nice 19) can wait
// seconds for that beside busy processes, as a scheduler that picks by deadlines gives it one far
// away. Each such thread is put back at the normal priority where the process may (root, or a
// raised RLIMIT_NICE); elsewhere it keeps its priority and is given the shortest time slice, which
// brings its deadline near (kernels from 6.12; older ones pass the slice over).
void end_low_priority_threads_soon() {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const int tid = std::atoi(entry->d_name);
        const int policy = sched_getscheduler(tid);
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        if (policy == SCHED_OTHER && nice <= 0) continue;
        const sched_param normal{};
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 0) == 0 &&
            sched_setscheduler(tid, SCHED_OTHER, &normal) == 0)
            continue;
        SchedAttr attr;
        attr.policy = static_cast<std::uint32_t>(policy);
        attr.nice = nice;
        attr.runtime_ns = SHORTEST_SLICE_NS;
        syscall(SYS_sched_setattr, tid, &attr, 0u);
    }
    closedir(tasks);
}

}  // namespace

int main(int /*argc*/, char** argv) {
    using namespace quorvex;
    programa::Opciones opciones;
    opciones.crear_interfaz = programa::crear_interfaz_del_programa;
    opciones.argv0 = argv[0];
    if (const char* nivel = std::getenv("QUORVEX_LOG_LEVEL");
        nivel != nullptr && std::string_view(nivel) == "debug")
        opciones.nivel_registro = LogLevel::debug;
    const int estado = programa::Programa(std::move(opciones)).iniciar();
    // Everything of the program's own has ended by now: the threads stopped, the files written and
    // closed. The libraries' exit handlers are not waited for: Mesa's joins its shader cache
    // writer, a thread of the lowest priority that a busy machine may not run for seconds.
    std::fflush(nullptr);
    end_low_priority_threads_soon();
    std::_Exit(estado);
}
