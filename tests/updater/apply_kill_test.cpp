// Updates killed at random moments, on each road an update can take: the apply step on a switch that
// succeeds, the apply step on a switch that fails half way (one file cannot be moved) and is undone,
// and the program's start recovering a switch left half way (finishing it, or undoing it). Whatever
// moment the kill comes, once the program's next start has run the installation is wholly old or
// wholly new, the start says "finished" only of a wholly new one, and it says that an update was
// undone when it undid one. Half the kills fall anywhere in the run, half inside the stretch that
// moves files, so that the moments that matter are tried often.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <random>

#include "durable_calls.hpp"
#include "quorvex/updater/apply_step.hpp"
#include "quorvex/updater/install.hpp"
#include "quorvex/updater/texts.hpp"
#include "support/test_support.hpp"

namespace quorvex::updater::test {
namespace {

constexpr int KILLS = 120;  // on each road
constexpr int OLD_FILES = 200;
constexpr int NEW_FILES = 40;  // in a folder the old installation lacks
constexpr int STUCK_FILE = 3;  // the file that cannot be moved on a failing switch: half way through
constexpr unsigned SEED = 20240501;
constexpr int UNCUT_RUNS = 20;  // tries of the uncut run that measures the moves

// What the apply step and the recovery add beside the installation.
const char* const NOT_INSTALLED[] = {"update_temp.zip", "quorvex_debug.log"};
// The program started again: one that ends at once and writes nothing.
constexpr const char* RESTARTED = "/bin/true";
constexpr std::string_view UNDONE = "Se deshizo una actualización que había quedado a medias: ";

std::string old_content(int i) { return "versión vieja del archivo " + std::to_string(i); }
std::string new_content(int i) { return "versión nueva del archivo " + std::to_string(i) + " con más bytes"; }
std::string file_name(int i) {
    return "datos/parte" + std::to_string(i % 7) + "/archivo" + std::to_string(i) + ".txt";
}

bool running(int pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// What the kills of one road did, over all of them.
struct Tally {
    int killed = 0;          // ended by the kill, not by their own end
    int mixed_before = 0;    // left a mixed installation for the next start
    int mixed_after = 0;     // mixed after the next start (must be 0)
    int false_finished = 0;  // "finished" said of an installation that is not the new one (must be 0)
    int new_after = 0;
    int undone_lines = 0;
};

class ApplyKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        target = temp.path() / "instalación";
        std::vector<ZipEntry> entries;
        for (int i = 0; i < OLD_FILES; ++i) entries.push_back({file_name(i), new_content(i)});
        for (int i = 0; i < NEW_FILES; ++i)
            entries.push_back({"nuevo/n" + std::to_string(i) + ".txt", new_content(i)});
        zip = make_zip(entries);

        install_old();
        old_installation = installed();
        write_file(archive(), zip);
        ASSERT_EQ(run_apply(std::nullopt), 0);
        // A busy machine may not run this process while the files move: the journal is looked for
        // again in further runs, and where it is never seen the kills fall anywhere in the run.
        for (int again = 0; moving.count() == 0 && again < UNCUT_RUNS; ++again) {
            install_old();
            ASSERT_EQ(run_apply(std::nullopt), 0);
        }
        if (moving.count() == 0) moving = whole_run;
        new_installation = installed();
        ASSERT_NE(new_installation, old_installation);
    }
    void TearDown() override { set_immutable(target / file_name(STUCK_FILE), false); }

    fs::path archive() const { return target / "update_temp.zip"; }
    fs::path journal() const { return target / ".quorvex-update" / "journal"; }

    // The old installation with the update's archive beside it; `stuck`: one of its files cannot be
    // moved (false when this machine cannot make a file so).
    bool install_old(bool stuck = false) {
        set_immutable(target / file_name(STUCK_FILE), false);
        fs::remove_all(target);
        for (int i = 0; i < OLD_FILES; ++i) write_file(target / file_name(i), old_content(i));
        write_file(target / "config.txt", "ajustes del operador");  // not in the archive: stays
        write_file(archive(), zip);
        return !stuck || set_immutable(target / file_name(STUCK_FILE), true);
    }

    // The installation as the program sees it: the update's work folder and files left out.
    std::map<std::string, std::string> installed() const {
        auto files = snapshot(target);
        for (const char* name : NOT_INSTALLED) files.erase(name);
        std::erase_if(files, [](const auto& file) { return file.first.rfind(".quorvex-update", 0) == 0; });
        return files;
    }
    bool mixed(const std::map<std::string, std::string>& files) const {
        return files != old_installation && files != new_installation;
    }

    // When a kill comes: a time after the start, or after the journal appears.
    struct Kill {
        std::chrono::microseconds after;
        bool after_journal;
    };

    // Waits for `pid` as `kill` says, killing it then; its exit status, or minus the signal that
    // ended it. Uncut, measures the whole run and the stretch while the journal exists: the files
    // moving, one way or both.
    int watch(int pid, std::optional<Kill> kill) {
        const auto started = std::chrono::steady_clock::now();
        // The journal's file, or 0 while there is none.
        auto journal_file = [this] {
            struct stat st {};
            return ::stat(journal().c_str(), &st) == 0 ? st.st_ino : 0;
        };
        if (!kill || kill->after_journal) {
            bool seen = false;
            while (!seen && running(pid)) seen = journal_file() != 0;
            const auto written = std::chrono::steady_clock::now();
            if (!kill && seen) {
                while (journal_file() != 0 && running(pid)) {
                }
                moving = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now() - written);
            }
        }
        if (kill) {
            std::this_thread::sleep_for(kill->after);
            ::kill(pid, SIGKILL);
        }
        const int status = wait_program(pid);
        if (!kill) {
            whole_run = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - started);
        }
        return status;
    }

    // Runs the apply step on update_temp.zip, as `watch` says.
    int run_apply(std::optional<Kill> kill) {
        const ApplyStepPaths paths{archive().string(), target.string(), RESTARTED, RESTARTED};
        return watch(
            start_program(apply_step_command(QUORVEX_APPLY_PROGRAM, paths, std::chrono::milliseconds(0)),
                          target, temp.path() / "salida.txt"),
            kill);
    }

    // Runs the program's start (its recovery of an unfinished update) in a process of its own, as
    // `watch` says.
    int run_start(std::optional<Kill> kill) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            finish_interrupted_update(target, [](std::string_view) {});
            ::_exit(0);
        }
        return watch(pid, kill);
    }

    // A kill for the `k`-th try: anywhere in the whole run, or inside the moving of files.
    Kill kill_for(int k) {
        const bool in_moves = k % 2 == 1;
        std::uniform_int_distribution<long long> when(0, (in_moves ? moving : whole_run).count());
        return {std::chrono::microseconds(when(random)), in_moves};
    }

    // The program's next start after the `k`-th kill, checked; `old_only`: the road can only end
    // with the old installation.
    void next_start(int k, Tally& tally, bool old_only) {
        const bool unfinished = fs::exists(journal());
        tally.mixed_before += mixed(installed());

        ConsoleCapture console;
        finish_interrupted_update(target, console.sink());
        const auto after = installed();
        const bool is_new = after == new_installation;
        bool finished = false, undone = false;
        for (const std::string& line : console.lines()) {
            if (line == texts::INTERRUPTED_UPDATE_FINISHED) {
                finished = true;
            } else {
                EXPECT_THAT(line, ::testing::StartsWith(std::string(UNDONE))) << "kill " << k;
                undone = true;
            }
        }
        tally.new_after += is_new;
        tally.mixed_after += mixed(after);
        tally.false_finished += finished && !is_new;
        tally.undone_lines += undone;
        EXPECT_FALSE(mixed(after)) << "kill " << k << " left a mixed installation";
        EXPECT_FALSE(finished && !is_new) << "kill " << k << ": \"finished\" said of an old installation";
        if (unfinished) {
            EXPECT_TRUE(finished || undone) << "kill " << k << ": an unfinished update passed over";
        }
        if (old_only) {
            EXPECT_FALSE(is_new) << "kill " << k;
        }
        EXPECT_FALSE(fs::exists(target / ".quorvex-update")) << "kill " << k;
        // The archive goes with the switch it brought, and stays while the old version does.
        EXPECT_EQ(fs::exists(archive()), !is_new) << "kill " << k;
    }

    void report(const char* road, const Tally& tally) {
        std::cout << road << ": one whole run " << whole_run.count() / 1000.0 << " ms, moving files "
                  << moving.count() / 1000.0 << " ms of it; " << KILLS << " kills, " << tally.killed
                  << " before the end, " << tally.mixed_before << " left a mixed installation, "
                  << tally.mixed_after << " mixed after the next start, " << tally.false_finished
                  << " false \"finished\" lines (" << tally.new_after << " new, "
                  << KILLS - tally.new_after - tally.mixed_after << " old, " << tally.undone_lines
                  << " \"undone\" lines)" << std::endl;
        RecordProperty("kills", KILLS);
        RecordProperty("mixed_before_next_start", tally.mixed_before);
        RecordProperty("mixed_after_next_start", tally.mixed_after);
        RecordProperty("false_finished", tally.false_finished);
        EXPECT_EQ(tally.mixed_after, 0);
        EXPECT_EQ(tally.false_finished, 0);
        // On a busy machine the kills may all come before or after the moves: then nothing was
        // tried that matters, which is said rather than passed over.
        if (tally.mixed_before == 0) GTEST_SKIP() << "no kill landed while files moved on this run";
    }

    TempDir temp;
    fs::path target;
    std::string zip;
    std::map<std::string, std::string> old_installation;
    std::map<std::string, std::string> new_installation;
    std::chrono::microseconds whole_run{0};
    std::chrono::microseconds moving{0};
    std::mt19937 random{SEED};
};

TEST_F(ApplyKillTest, AKilledApplyStepLeavesTheInstallationWhollyOldOrWhollyNewAfterTheNextStart) {
    Tally tally;
    for (int k = 0; k < KILLS; ++k) {
        install_old();
        tally.killed += run_apply(kill_for(k)) == -SIGKILL;
        next_start(k, tally, false);
    }
    report("apply step, switch that succeeds", tally);
}

TEST_F(ApplyKillTest, AnApplyStepKilledWhileItUndoesAFailedSwitchLeavesTheOldInstallation) {
    if (!install_old(true)) GTEST_SKIP() << "this machine cannot make a file immutable";
    ASSERT_EQ(run_apply(std::nullopt), 1);  // uncut: fails, undoes, restarts the old program
    ASSERT_EQ(installed(), old_installation);
    Tally tally;
    for (int k = 0; k < KILLS; ++k) {
        install_old(true);
        tally.killed += run_apply(kill_for(k)) == -SIGKILL;
        next_start(k, tally, true);
    }
    report("apply step, switch that fails and is undone", tally);
}

// The start that recovers is killed too: the switch left half way (stopped at a file that cannot be
// moved) is finished when that file can move again, else undone; the start after it ends the work.
TEST_F(ApplyKillTest, AKilledRecoveryIsFinishedByTheNextStart) {
    // The state an apply step killed half way leaves: the journal, part of the files in place.
    auto half_way = [this](bool stuck_for_good) {
        if (!install_old(true)) return false;
        Installation installation(target, std::chrono::milliseconds(0));
        const auto entries = list_entries(archive());
        check_install(entries, target);
        EXPECT_THROW(installation.switch_to(archive(), entries), InstallError);
        if (!stuck_for_good) set_immutable(target / file_name(STUCK_FILE), false);
        return true;
    };
    if (!half_way(false)) GTEST_SKIP() << "this machine cannot make a file immutable";
    ASSERT_TRUE(mixed(installed()));
    // The uncut recovery of each kind, finishing and undoing, measured.
    std::chrono::microseconds runs[2], moves[2];
    for (int undoing = 0; undoing < 2; ++undoing) {
        half_way(undoing == 1);
        ASSERT_EQ(run_start(std::nullopt), 0);
        ASSERT_EQ(installed(), undoing == 1 ? old_installation : new_installation);
        runs[undoing] = whole_run;
        moves[undoing] = moving;
    }
    Tally tally;
    for (int k = 0; k < KILLS; ++k) {
        const int undoing = k % 4 >= 2;  // alternate pairs: each kind of kill on each kind of recovery
        whole_run = runs[undoing];
        moving = moves[undoing];
        half_way(undoing == 1);
        tally.killed += run_start(kill_for(k)) == -SIGKILL;
        next_start(k, tally, undoing == 1);
    }
    report("start-up recovery, finishing and undoing", tally);
}

// The next start cannot finish a switch (a file that cannot be replaced): it undoes it, says so on
// the console and in the log, and the installation is the old one whole.
TEST(InterruptedSwitch, ANextStartThatCannotFinishItUndoesIt) {
    TempDir temp;
    const fs::path target = temp.path() / "instalación";
    write_file(target / "a.txt", "viejo a");
    write_file(target / "b.txt", "viejo b");
    const auto old_installation = snapshot(target);
    write_file(target / "update_temp.zip",
               make_zip({{"a.txt", "nuevo a"}, {"b.txt", "nuevo b"}, {"c/nuevo.txt", "nuevo c"}}));
    if (!set_immutable(target / "b.txt", true)) GTEST_SKIP() << "this machine cannot make a file immutable";
    {
        // An apply step that dies half way: a.txt is in place, b.txt could not be moved.
        Installation installation(target, std::chrono::milliseconds(0));
        const auto entries = list_entries(target / "update_temp.zip");
        check_install(entries, target);
        EXPECT_THROW(installation.switch_to(target / "update_temp.zip", entries), InstallError);
        EXPECT_EQ(read_file(target / "a.txt"), "nuevo a");
    }

    ConsoleCapture console;
    finish_interrupted_update(target, console.sink());
    set_immutable(target / "b.txt", false);

    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_THAT(console.lines()[0], ::testing::StartsWith(std::string(UNDONE)));
    EXPECT_THAT(console.lines()[0], ::testing::HasSubstr("b.txt"));
    EXPECT_THAT(log_file_records(target / "quorvex_debug.log"),
                ::testing::ElementsAre("ERROR updater: " + console.lines()[0]));
    auto after = snapshot(target);
    after.erase("quorvex_debug.log");
    after.erase("update_temp.zip");  // kept, so that the update can be tried again
    EXPECT_EQ(after, old_installation);
    EXPECT_TRUE(fs::exists(target / "update_temp.zip"));
}

// A journal that cannot be made durable (its flush or its close fails, as on a failing disk) stops
// the switch before any file moves; the roll-back leaves the installation as it was.
TEST(InterruptedSwitch, AJournalThatCannotBeMadeDurableStopsTheSwitchBeforeAnythingMoves) {
    using test_support::DurableCallProbe;
    for (const DurableCallProbe::Call call : {DurableCallProbe::Call::fsync, DurableCallProbe::Call::close}) {
        SCOPED_TRACE(call == DurableCallProbe::Call::fsync ? "fsync" : "close");
        TempDir temp;
        const fs::path target = temp.path() / "instalación";
        write_file(target / "a.txt", "viejo a");
        write_file(target / "update_temp.zip", make_zip({{"a.txt", "nuevo a"}, {"b/c.txt", "nuevo c"}}));
        const auto before = snapshot(target);
        {
            DurableCallProbe probe;
            probe.fail_next(call, "journal.tmp", EIO);
            Installation installation(target, std::chrono::milliseconds(0));
            const auto entries = list_entries(target / "update_temp.zip");
            check_install(entries, target);
            try {
                installation.switch_to(target / "update_temp.zip", entries);
                ADD_FAILURE() << "the switch went on without a durable journal";
            } catch (const InstallError& e) {
                EXPECT_THAT(e.what(), ::testing::HasSubstr("journal.tmp"));
                EXPECT_EQ(read_file(target / "a.txt"), "viejo a");
            }
            installation.roll_back("sin diario");
        }
        EXPECT_EQ(snapshot(target), before);
    }
}

// A journal that cannot be read: the apply step's recovery fails and its roll-back, with no switch
// of its own, leaves the work folder (perhaps the only copies of the old files) as it is.
TEST(InterruptedSwitch, AJournalThatCannotBeReadKeepsTheWorkFolder) {
    TempDir temp;
    const fs::path target = temp.path() / "instalación";
    const fs::path work = target / ".quorvex-update";
    write_file(target / "a.txt", "nuevo a");
    write_file(work / "journal", "x");
    write_file(work / "backup" / "a.txt", "viejo a");
    Installation installation(target, std::chrono::milliseconds(0));
    EXPECT_THROW(installation.recover(), InstallError);
    installation.roll_back("no se pudo leer");
    EXPECT_EQ(read_file(work / "journal"), "x");
    EXPECT_EQ(read_file(work / "backup" / "a.txt"), "viejo a");
    EXPECT_EQ(read_file(target / "a.txt"), "nuevo a");
}

// Nothing to do: nothing printed, nothing written.
TEST(InterruptedSwitch, AStartWithoutOneDoesNothing) {
    TempDir temp;
    write_file(temp.path() / "config.txt", "x");
    ConsoleCapture console;
    finish_interrupted_update(temp.path(), console.sink());
    EXPECT_TRUE(console.lines().empty());
    EXPECT_EQ(snapshot(temp.path()), (std::map<std::string, std::string>{{"config.txt", "x"}}));
}

}  // namespace
}  // namespace quorvex::updater::test
