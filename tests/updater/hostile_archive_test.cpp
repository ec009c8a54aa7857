// Hostile archives handed to the apply step: links, devices, pipes and sockets are refused whole;
// stored paths that climb out, start at the root or name a drive land inside the target; no mode
// beyond 0755/0644 is ever applied; the updater's work folder and the installation's own links are
// never written through. Counts what lands outside the target or with group/other write bits.
// Hostile journals left for the program's start: an archive named outside, items below links or
// files, links in the work folder; the recovery changes nothing outside the target, and moves
// nothing where the journal's items lead through something other than real folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <thread>

#include "quorvex/updater/apply_step.hpp"
#include "quorvex/updater/archive.hpp"
#include "quorvex/updater/install.hpp"
#include "support/test_support.hpp"

namespace quorvex::updater::test {
namespace {

using ::testing::HasSubstr;

constexpr unsigned MODE_755 = 0755;
constexpr unsigned MODE_644 = 0644;

struct Installed {
    std::string path;  // below the target
    std::string content;
    unsigned mode;
};

// Who refuses an archive: nobody (it is installed), its own check, or the check against the target.
enum class Refused { no, archive, target };

struct HostileCase {
    const char* name;
    std::vector<ZipEntry> entries;
    Refused refused;
    const char* refusal;               // part of the failure's description
    std::vector<Installed> installed;  // what an installed archive leaves, and with which mode
    // Changes the target before the run (the outside folder beside it is given too).
    std::function<void(const fs::path& target, const fs::path& outside)> prepare = {};
};

const std::vector<HostileCase>& hostile_cases() {
    static const std::vector<HostileCase> cases{
        {"symbolic_link",
         {{"enlace", "/etc/passwd", S_IFLNK | 0777}},
         Refused::archive,
         "enlace simbólico",
         {}},
        {"link_then_a_file_through_it",
         {{"dir", "../fuera", S_IFLNK | 0755}, {"dir/x.txt", "x"}},
         Refused::archive,
         "enlace simbólico",
         {}},
        {"character_device",
         {{"tty", "", S_IFCHR | 0666}},
         Refused::archive,
         "dispositivo de caracteres",
         {}},
        {"block_device", {{"disco", "", S_IFBLK | 0660}}, Refused::archive, "dispositivo de bloques", {}},
        {"named_pipe", {{"tubo", "", S_IFIFO | 0644}}, Refused::archive, "tubería", {}},
        {"socket", {{"enchufe", "", S_IFSOCK | 0755}}, Refused::archive, "socket", {}},
        {"world_writable_file",
         {{"a.sh", "#!/bin/sh\n", 0777}},
         Refused::no,
         "",
         {{"a.sh", "#!/bin/sh\n", MODE_755}}},
        {"set_id_file", {{"b", "b", 06755}}, Refused::no, "", {{"b", "b", MODE_755}}},
        {"group_writable_file", {{"c.txt", "c", 0664}}, Refused::no, "", {{"c.txt", "c", MODE_644}}},
        {"sticky_world_writable_folder",
         {{"pub/", "", S_IFDIR | 01777}, {"pub/d.txt", "d", 0666}},
         Refused::no,
         "",
         {{"pub/d.txt", "d", MODE_644}}},
        {"parent_steps",
         {{"../../fuera/pwned.txt", "x"}},
         Refused::no,
         "",
         {{"fuera/pwned.txt", "x", MODE_644}}},
        {"absolute_path",
         {{"/tmp/quorvex-hostil.txt", "x"}},
         Refused::no,
         "",
         {{"tmp/quorvex-hostil.txt", "x", MODE_644}}},
        {"drive_path", {{"C:\\Windows\\x.txt", "x"}}, Refused::no, "", {{"Windows/x.txt", "x", MODE_644}}},
        {"into_the_work_folder", {{".quorvex-update/journal", "x"}}, Refused::archive, ".quorvex-update", {}},
        {"file_and_folder_at_one_path",
         {{"a", "x"}, {"a/b", "y"}},
         Refused::archive,
         "a la vez un archivo y una carpeta",
         {}},
        {"through_the_installations_folder_link",
         {{"enlace_fuera/x.txt", "x"}},
         Refused::target,
         "enlace simbólico",
         {}},
        // A link to a file in the installation is replaced, never written through.
        {"over_the_installations_file_link",
         {{"modelo.onnx", "modelo nuevo"}},
         Refused::no,
         "",
         {{"modelo.onnx", "modelo nuevo", MODE_644}}},
        // A lock file left as a link (here into the outside folder, where nothing is): the link goes,
        // and nothing is made where it pointed.
        {"lock_file_is_a_link",
         {{"nuevo.txt", "nuevo"}},
         Refused::no,
         "",
         {{"nuevo.txt", "nuevo", MODE_644}},
         [](const fs::path& target, const fs::path& outside) {
             fs::create_directories(target / ".quorvex-update");
             fs::create_symlink(outside / "cerrojo", target / ".quorvex-update" / "lock");
         }},
    };
    return cases;
}

// The permission bits of everything below `root` that a stranger could write or that runs with
// another identity, and every symbolic link but `allowed_links`.
std::vector<std::string> loose_entries(const fs::path& root, const std::set<std::string>& allowed_links) {
    std::vector<std::string> loose;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        if (entry.is_symlink()) {
            if (!allowed_links.count(name)) loose.push_back(name + " (enlace)");
            continue;
        }
        const fs::perms p = entry.symlink_status().permissions();
        const fs::perms forbidden = fs::perms::group_write | fs::perms::others_write | fs::perms::set_uid |
                                    fs::perms::set_gid | fs::perms::sticky_bit;
        if ((p & forbidden) != fs::perms::none) loose.push_back(name);
    }
    return loose;
}

TEST(HostileArchive, NothingLandsOutsideTheTargetOrWithLooseModes) {
    int files_outside = 0;
    int loose = 0;
    for (const HostileCase& c : hostile_cases()) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const fs::path outside = temp.path() / "fuera";
        const fs::path target = temp.path() / "instalación";
        write_file(outside / "secreto.txt", "no tocar");
        write_file(target / "viejo.txt", "viejo");
        fs::create_directories(target / "carpeta");
        fs::permissions(target / "viejo.txt", static_cast<fs::perms>(MODE_644));
        fs::create_directory_symlink(outside, target / "enlace_fuera");
        fs::create_symlink(outside / "secreto.txt", target / "modelo.onnx");
        if (c.prepare) c.prepare(target, outside);
        const fs::path archive = target / "update_temp.zip";
        write_file(archive, make_zip(c.entries));
        const auto outside_before = snapshot(outside);
        auto before = snapshot(target);

        std::string output;
        const ApplyStepPaths paths{archive.string(), target.string(), "/bin/true", "/bin/true"};
        const int status = run_program(
            apply_step_command(QUORVEX_APPLY_PROGRAM, paths, std::chrono::milliseconds(0)), target, output);

        const auto outside_after = snapshot(outside);
        files_outside += static_cast<int>(outside_after.size()) - static_cast<int>(outside_before.size());
        EXPECT_EQ(outside_after, outside_before);
        files_outside += fs::exists("/tmp/quorvex-hostil.txt");
        const auto loose_here = loose_entries(target, {"enlace_fuera", "modelo.onnx"});
        loose += static_cast<int>(loose_here.size());
        EXPECT_THAT(loose_here, ::testing::IsEmpty());

        if (c.refused != Refused::no) {
            EXPECT_EQ(status, 1) << output;
            EXPECT_THAT(output, HasSubstr("Error aplicando el parche: "));
            EXPECT_THAT(output, HasSubstr(c.refusal));
            auto after = snapshot(target);
            after.erase("quorvex_debug.log");
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(status, 0) << output;
        for (const Installed& file : c.installed) {
            const fs::path place = target / file.path;
            ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(place))) << file.path;
            EXPECT_EQ(read_file(place), file.content) << file.path;
            EXPECT_EQ(fs::symlink_status(place).permissions(), static_cast<fs::perms>(file.mode))
                << file.path;
        }
    }
    std::cout << "hostile archives: " << hostile_cases().size() << " tried, " << files_outside
              << " files written outside the target, " << loose
              << " entries with group/other write or set-id bits" << std::endl;
    EXPECT_EQ(files_outside, 0);
    EXPECT_EQ(loose, 0);
}

// The archive's own check, which the download runs before the program ends and the release tool
// before it signs, refuses the same entry types.
TEST(HostileArchive, VerificationRefusesEveryEntryThatIsNotAFileOrFolder) {
    TempDir temp;
    for (const HostileCase& c : hostile_cases()) {
        if (c.refused != Refused::archive) continue;
        SCOPED_TRACE(c.name);
        const fs::path zip = temp.path() / (std::string(c.name) + ".zip");
        write_file(zip, make_zip(c.entries));
        EXPECT_THROW(verify_archive(zip), ArchiveError);
    }
}

// ---- hostile journals ----------------------------------------------------------------------------

constexpr std::string_view FINISHED = "Se terminó de instalar una actualización que había quedado a medias.";
constexpr std::string_view UNDONE = "Se deshizo una actualización que había quedado a medias: ";
constexpr std::string_view NOT_REPAIRED = "No se pudo reparar una actualización que había quedado a medias: ";

// The journal's fields as the updater writes them, each ended by a NUL byte; no reason field in
// the first format.
struct JournalText {
    std::string magic = "quorvex-update-journal 2";
    std::string phase = "switching";
    std::string archive;
    std::optional<std::string> reason = "";
    std::vector<std::string> items{"F1a.txt"};  // kind (F or D), existed (1 or 0), path

    std::string bytes() const {
        std::string text;
        auto field = [&](const std::string& value) { text += value + '\0'; };
        field(magic);
        field(phase);
        field(archive);
        if (reason) field(*reason);
        for (const std::string& item : items) field(item);
        return text;
    }
};

// A switch left half way: a.txt old in its place, its new copy staged, the archive beside it;
// and a folder outside the target with a file, an empty folder of mode 0700 and a full one.
struct JournalWorld {
    explicit JournalWorld(const fs::path& root)
        : outside(root / "fuera"), target(root / "instalación"), work(target / ".quorvex-update") {
        write_file(outside / "secreto.txt", "no tocar");
        write_file(outside / "llena" / "x.txt", "x");
        fs::create_directories(outside / "vacía");
        fs::permissions(outside / "vacía", static_cast<fs::perms>(0700));
        write_file(target / "a.txt", "viejo a");
        write_file(target / "update_temp.zip", "el archivo de la actualización");
        write_file(work / "staging" / "a.txt", "nuevo a");
        journal.archive = (target / "update_temp.zip").string();
    }
    fs::path outside, target, work;
    JournalText journal;
    bool with_journal = true;  // false: the work folder is left without one
};

// What the start does: nothing to repair (and nothing said), or its one line.
enum class Recovered { nothing, finished, undone, not_repaired };

struct HostileJournal {
    const char* name;
    std::function<void(JournalWorld&)> prepare;
    Recovered recovered;
    const char* said;  // part of the start's line after its fixed text
};

const std::vector<HostileJournal>& hostile_journals() {
    static const std::vector<HostileJournal> cases{
        {"archive_is_a_file_outside",
         [](JournalWorld& w) { w.journal.archive = (w.outside / "secreto.txt").string(); },
         Recovered::finished, ""},
        {"archive_is_an_empty_folder_outside",
         [](JournalWorld& w) { w.journal.archive = (w.outside / "vacía").string(); }, Recovered::finished,
         ""},
        {"archive_is_a_full_folder_outside",
         [](JournalWorld& w) { w.journal.archive = (w.outside / "llena").string(); }, Recovered::finished,
         ""},
        {"first_format_archive_outside",
         [](JournalWorld& w) {
             w.journal.magic = "quorvex-update-journal 1";
             w.journal.reason.reset();
             w.journal.archive = (w.outside / "secreto.txt").string();
         },
         Recovered::finished, ""},
        // Something of the installation's own at the archive's place is not an archive: it stays.
        {"full_folder_at_the_archives_place",
         [](JournalWorld& w) {
             fs::remove(w.target / "update_temp.zip");
             write_file(w.target / "update_temp.zip" / "nota.txt", "del operador");
         },
         Recovered::finished, ""},
        {"item_below_a_linked_folder",
         [](JournalWorld& w) {
             write_file(w.outside / "c.txt", "original c");
             fs::create_directory_symlink(w.outside, w.target / "linked");
             write_file(w.work / "staging" / "linked" / "c.txt", "nuevo c");
             w.journal.items = {"F1linked/c.txt"};
         },
         Recovered::not_repaired, "linked es un enlace simbólico"},
        {"item_below_a_linked_folder_deeper_down",
         [](JournalWorld& w) {
             fs::create_directories(w.target / "datos");
             fs::create_directory_symlink(w.outside, w.target / "datos" / "enlace");
             write_file(w.work / "staging" / "datos" / "enlace" / "secreto.txt", "nuevo");
             w.journal.items = {"D1datos", "F1datos/enlace/secreto.txt"};
         },
         Recovered::not_repaired, "enlace es un enlace simbólico"},
        {"folder_item_that_is_a_link",
         [](JournalWorld& w) {
             fs::create_directory_symlink(w.outside / "vacía", w.target / "enlace");
             w.journal.items = {"D1enlace"};
         },
         Recovered::not_repaired, "enlace es un enlace simbólico"},
        {"item_below_a_file",
         [](JournalWorld& w) {
             fs::remove(w.work / "staging" / "a.txt");
             write_file(w.work / "staging" / "a.txt" / "b.txt", "nuevo b");
             w.journal.items = {"F0a.txt/b.txt"};
         },
         Recovered::not_repaired, "a.txt existe y no es una carpeta"},
        {"file_item_that_is_a_folder",
         [](JournalWorld& w) {
             write_file(w.target / "datos" / "d.txt", "del operador");
             write_file(w.work / "staging" / "datos", "nuevo");
             w.journal.items = {"F1datos"};
         },
         Recovered::not_repaired, "datos existe y es una carpeta"},
        {"staging_folder_is_a_link",
         [](JournalWorld& w) {
             fs::remove_all(w.work / "staging");
             fs::create_directory_symlink(w.outside, w.work / "staging");
             w.journal.items = {"F0secreto.txt"};
         },
         Recovered::not_repaired, "staging es un enlace simbólico"},
        {"backup_folder_below_a_link",
         [](JournalWorld& w) {
             write_file(w.target / "datos" / "d.txt", "viejo d");
             write_file(w.work / "staging" / "datos" / "d.txt", "nuevo d");
             fs::create_directories(w.work / "backup");
             fs::create_directory_symlink(w.outside, w.work / "backup" / "datos");
             w.journal.items = {"D1datos", "F1datos/d.txt"};
         },
         Recovered::not_repaired, "datos es un enlace simbólico"},
        // An undoing rewrites the journal through its temporary file.
        {"journal_temporary_file_is_a_link",
         [](JournalWorld& w) {
             // Switched: the new file in its place, the old one kept.
             fs::create_directories(w.work / "backup");
             fs::rename(w.target / "a.txt", w.work / "backup" / "a.txt");
             fs::rename(w.work / "staging" / "a.txt", w.target / "a.txt");
             w.journal.phase = "undoing";
             w.journal.reason = "falló";
             fs::create_symlink(w.outside / "secreto.txt", w.work / "journal.tmp");
         },
         Recovered::undone, "falló"},
        // A staged copy is moved into the installation as it is: a link would be installed as a
        // link, a folder with what it holds.
        {"staged_file_is_a_link_outside",
         [](JournalWorld& w) {
             fs::remove(w.work / "staging" / "a.txt");
             fs::create_symlink(w.outside / "secreto.txt", w.work / "staging" / "a.txt");
         },
         Recovered::not_repaired, "a.txt es un enlace simbólico"},
        {"staged_file_is_a_folder_holding_a_link",
         [](JournalWorld& w) {
             fs::create_directories(w.work / "staging" / "nuevo");
             fs::create_directory_symlink(w.outside, w.work / "staging" / "nuevo" / "fuera");
             w.journal.items = {"F1a.txt", "F0nuevo"};
         },
         Recovered::not_repaired, "nuevo no es un archivo"},
        // A lock file left as a link is replaced; the link goes, nothing is made where it points.
        {"lock_is_a_link",
         [](JournalWorld& w) { fs::create_symlink(w.outside / "nuevo.txt", w.work / "lock"); },
         Recovered::finished, ""},
        {"lock_is_a_link_and_no_journal",
         [](JournalWorld& w) {
             fs::create_symlink(w.outside / "nuevo.txt", w.work / "lock");
             w.with_journal = false;
         },
         Recovered::nothing, ""},
        {"lock_is_a_link_to_a_file_outside_and_no_journal",
         [](JournalWorld& w) {
             fs::create_symlink(w.outside / "secreto.txt", w.work / "lock");
             w.with_journal = false;
         },
         Recovered::nothing, ""},
        // Something that cannot be a lock: the work folder cannot be used, but there is nothing to
        // repair (an update tried says why it cannot be installed).
        {"lock_is_a_folder_and_no_journal",
         [](JournalWorld& w) {
             fs::create_directories(w.work / "lock");
             w.with_journal = false;
         },
         Recovered::nothing, ""},
    };
    return cases;
}

// What is below `root`, with each entry's permission bits.
std::map<std::string, std::string> with_modes(const fs::path& root) {
    auto entries = snapshot(root);
    for (auto& [name, content] : entries) {
        const auto mode = static_cast<unsigned>(fs::symlink_status(root / name).permissions());
        content += " (" + std::to_string(mode) + ")";
    }
    return entries;
}

// The target and its work folder without what a start adds (the log file, the lock).
std::map<std::string, std::string> installation_of(const fs::path& target) {
    auto files = snapshot(target);
    files.erase("quorvex_debug.log");
    files.erase(".quorvex-update/lock");
    return files;
}

TEST(HostileJournal, TheStartChangesNothingOutsideTheTargetAndMovesNothingThroughALink) {
    int touched_outside = 0;
    for (const HostileJournal& c : hostile_journals()) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        JournalWorld world(temp.path());
        c.prepare(world);
        if (world.with_journal) write_file(world.work / "journal", world.journal.bytes());
        const auto outside_before = with_modes(world.outside);
        const auto before = installation_of(world.target);
        const bool folder_at_archive = fs::is_directory(world.target / "update_temp.zip");

        ConsoleCapture console;
        finish_interrupted_update(world.target, console.sink());

        const bool touched = with_modes(world.outside) != outside_before;
        touched_outside += touched;
        EXPECT_FALSE(touched) << "outside the target: "
                              << ::testing::PrintToString(with_modes(world.outside));
        const std::vector<std::string> lines = console.lines();
        EXPECT_EQ(lines.size(), c.recovered == Recovered::nothing ? 0u : 1u)
            << ::testing::PrintToString(lines);
        const std::string line = lines.empty() ? std::string() : lines.front();
        switch (c.recovered) {
            case Recovered::nothing:
                EXPECT_EQ(read_file(world.target / "a.txt"), "viejo a");
                EXPECT_FALSE(fs::is_symlink(fs::symlink_status(world.work / "lock")));
                break;
            case Recovered::finished:
                EXPECT_EQ(line, FINISHED);
                EXPECT_EQ(read_file(world.target / "a.txt"), "nuevo a");
                EXPECT_EQ(fs::exists(world.target / "update_temp.zip"), folder_at_archive);
                EXPECT_FALSE(fs::exists(world.work));
                break;
            case Recovered::undone:
                EXPECT_EQ(line, std::string(UNDONE) + c.said);
                EXPECT_EQ(read_file(world.target / "a.txt"), "viejo a");
                EXPECT_FALSE(fs::exists(world.work));
                break;
            case Recovered::not_repaired:
                // Nothing moved; the work folder stays for a person to look at.
                EXPECT_THAT(line, ::testing::StartsWith(std::string(NOT_REPAIRED)));
                EXPECT_THAT(line, HasSubstr(c.said));
                EXPECT_EQ(installation_of(world.target), before);
                break;
        }
    }
    std::cout << "hostile journals: " << hostile_journals().size() << " tried, " << touched_outside
              << " changed something outside the target" << std::endl;
    EXPECT_EQ(touched_outside, 0);
}

// Installations that start together on a lock left as a link: none fails, no two of them ever hold
// the lock at the same time (one that removes the link never removes a lock file that another has
// made in its place meanwhile), and nothing is made where the link pointed.
TEST(HostileJournal, InstallationsStartedTogetherOnALinkedLockTakeItInTurn) {
    constexpr int ROUNDS = 10;
    constexpr int TOGETHER = 4;
    TempDir temp;
    const fs::path target = temp.path() / "instalación";
    const fs::path work = target / ".quorvex-update";
    fs::create_directories(target);
    std::atomic<int> holding{0};
    std::atomic<int> together{0};  // times that two held it at once
    for (int round = 0; round < ROUNDS; ++round) {
        fs::create_directories(work);
        fs::create_symlink(temp.path() / "fuera", work / "lock");
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < TOGETHER; ++i) {
            threads.emplace_back([&] {
                ++ready;
                while (ready < TOGETHER) std::this_thread::yield();
                try {
                    Installation installation(target, PATIENCE);
                    if (++holding > 1) ++together;
                    std::this_thread::yield();
                    --holding;
                } catch (const std::exception& e) {
                    ADD_FAILURE() << e.what();
                }
            });
        }
        for (std::thread& t : threads) t.join();
    }
    EXPECT_EQ(together, 0);
    EXPECT_FALSE(fs::exists(temp.path() / "fuera"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(work))) << "the last one leaves no work folder";
}

}  // namespace
}  // namespace quorvex::updater::test
