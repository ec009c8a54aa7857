// Settings files under odd and hostile files: what a read gives and says, what a write does to the
// file that is there (and to what it links to), and what the console and the log hear of a write
// that does not happen, once until one succeeds.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "durable_calls.hpp"
#include "quorvex/common/settings_file.hpp"
#include "temp_dir.hpp"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test_support::TempDir;

constexpr const char* NEW_BYTES = R"({"home_x": 1})";

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_bytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode;
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct Lines {
    std::vector<std::string> seen;
    std::vector<std::string> logged;  // "ERROR settings: ..."
    ConsoleSink sink() {
        return [this](std::string_view line) { seen.emplace_back(line); };
    }
    LogSink log() {
        return [this](LogLevel level, std::string_view component, std::string_view message) {
            logged.push_back(std::string(log_level_name(level)) + " " + std::string(component) + ": " +
                             std::string(message));
        };
    }
};

// What the file there should look like after the writes: the bytes of the name (through links),
// and of name.bad when one is kept.
struct Case {
    const char* name;
    std::function<void(const fs::path& file, const TempDir& dir)> make;  // leaves something at `file`
    bool read_gives_object;
    int lines_after_read;                                                 // 0 or 1
    const char* read_line_has;                                            // part of that line
    bool written;                                                         // the write replaced the file
    int lines_after_two_writes;                                           // counting the read's line
    std::function<void(const fs::path& file, const TempDir& dir)> check;  // after the writes
};

const Case CASES[] = {
    {"missing file: defaults, quietly; the write makes it", [](const fs::path&, const TempDir&) {}, false, 0,
     "", true, 0,
     [](const fs::path& file, const TempDir& dir) {
         EXPECT_EQ(read_bytes(file), NEW_BYTES);
         EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"});
     }},
    {"broken JSON is kept beside itself before the first write replaces it",
     [](const fs::path& file, const TempDir&) { write_bytes(file, R"({"home_x": 7,)"); }, false, 1,
     "settings.json.bad", true, 1,
     [](const fs::path& file, const TempDir&) {
         EXPECT_EQ(read_bytes(file), NEW_BYTES);
         EXPECT_EQ(read_bytes(file.string() + ".bad"), R"({"home_x": 7,)");
     }},
    {"a JSON list is not a settings object",
     [](const fs::path& file, const TempDir&) { write_bytes(file, "[1, 2]"); }, false, 1,
     "no contiene un objeto", true, 1,
     [](const fs::path& file, const TempDir&) { EXPECT_EQ(read_bytes(file.string() + ".bad"), "[1, 2]"); }},
    {"deep nesting is refused before it is parsed",
     [](const fs::path& file, const TempDir&) { write_bytes(file, std::string(500000, '[')); }, false, 1,
     "anida", true, 1,
     [](const fs::path& file, const TempDir&) { EXPECT_EQ(fs::file_size(file.string() + ".bad"), 500000u); }},
    {"a file over 1 MiB is not read, and kept whole",
     [](const fs::path& file, const TempDir&) {
         write_bytes(file, "{}");
         fs::resize_file(file, 1ull << 30);  // sparse: a gigabyte of zero bytes
     },
     false, 1, "1 MiB", true, 1,
     [](const fs::path& file, const TempDir&) {
         EXPECT_EQ(fs::file_size(file.string() + ".bad"), 1ull << 30);
     }},
    {"a FIFO neither blocks the read nor is replaced",
     [](const fs::path& file, const TempDir&) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }, false, 0, "",
     false, 1, [](const fs::path& file, const TempDir&) { EXPECT_TRUE(S_ISFIFO(mode_of(file))); }},
    {"a link to a FIFO is refused like the FIFO",
     [](const fs::path& file, const TempDir& dir) {
         ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
         fs::create_symlink("fifo", file);
     },
     false, 0, "", false, 1,
     [](const fs::path& file, const TempDir& dir) {
         EXPECT_EQ(fs::read_symlink(file), "fifo");
         EXPECT_TRUE(S_ISFIFO(mode_of(dir / "fifo")));
     }},
    {"a read-only file is read, and left alone by writes",
     [](const fs::path& file, const TempDir&) {
         write_bytes(file, R"({"home_x": 3})");
         fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     true, 0, "", false, 1,
     [](const fs::path& file, const TempDir& dir) {
         EXPECT_EQ(read_bytes(file), R"({"home_x": 3})");
         EXPECT_EQ(mode_of(file) & 07777, 0444u);
         EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"});
     }},
    {"the file's mode is kept",
     [](const fs::path& file, const TempDir&) {
         write_bytes(file, "{}");
         fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
     },
     true, 0, "", true, 0,
     [](const fs::path& file, const TempDir&) { EXPECT_EQ(mode_of(file) & 07777, 0600u); }},
    {"a symbolic link is written through to its target, which keeps its mode",
     [](const fs::path& file, const TempDir& dir) {
         fs::create_directory(dir / "real");
         write_bytes(dir / "real" / "target.json", "{}");
         fs::permissions(dir / "real" / "target.json",
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         fs::create_symlink("real/target.json", file);
     },
     true, 0, "", true, 0,
     [](const fs::path& file, const TempDir& dir) {
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
         EXPECT_EQ(read_bytes(dir / "real" / "target.json"), NEW_BYTES);
         EXPECT_EQ(mode_of(dir / "real" / "target.json") & 07777, 0640u);
         EXPECT_EQ(names_in(dir / "real"), std::vector<std::string>{"target.json"});
     }},
    {"a folder in its place is left alone",
     [](const fs::path& file, const TempDir&) { fs::create_directory(file); }, false, 0, "", false, 1,
     [](const fs::path& file, const TempDir&) { EXPECT_TRUE(fs::is_directory(file)); }},
    {"a folder in the way of the new file: the write fails, and says so",
     [](const fs::path& file, const TempDir&) {
         write_bytes(file, R"({"home_x": 3})");
         fs::create_directories(file.string() + ".tmp/inside");
     },
     true, 0, "", false, 1,
     [](const fs::path& file, const TempDir&) { EXPECT_EQ(read_bytes(file), R"({"home_x": 3})"); }},
    {"a dangling link into a missing folder: the write fails, and says so",
     [](const fs::path& file, const TempDir&) { fs::create_symlink("nowhere/made.json", file); }, false, 0,
     "", false, 1,
     [](const fs::path& file, const TempDir&) { EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file))); }},
    {"a dangling link makes its target",
     [](const fs::path& file, const TempDir&) { fs::create_symlink("made.json", file); }, false, 0, "", true,
     0,
     [](const fs::path& file, const TempDir& dir) {
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
         EXPECT_EQ(read_bytes(dir / "made.json"), NEW_BYTES);
     }},
};

TEST(SettingsFile, OddAndHostileFiles) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "settings.json";
        c.make(file, dir);
        Lines lines;
        SettingsFile settings(file, lines.sink(), lines.log());

        const auto t0 = Clock::now();
        EXPECT_EQ(settings.read().has_value(), c.read_gives_object);
        EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5)) << "the read must not wait or crawl";
        ASSERT_EQ(static_cast<int>(lines.seen.size()), c.lines_after_read);
        if (c.lines_after_read > 0) {
            EXPECT_NE(lines.seen[0].find(c.read_line_has), std::string::npos) << lines.seen[0];
        }

        EXPECT_EQ(settings.write(NEW_BYTES), c.written);
        EXPECT_EQ(settings.write(NEW_BYTES), c.written) << "a second write does the same";
        EXPECT_EQ(static_cast<int>(lines.seen.size()), c.lines_after_two_writes);
        for (const std::string& l : lines.seen) EXPECT_EQ(l.find('\n'), std::string::npos) << "one line";
        // What a write said went to the log too.
        std::vector<std::string> written_lines;
        for (std::size_t i = c.lines_after_read; i < lines.seen.size(); ++i)
            written_lines.push_back("ERROR settings: " + lines.seen[i]);
        EXPECT_EQ(lines.logged, written_lines);
        c.check(file, dir);
    }
}

// A disk that refuses the bytes (here: a file size limit, as a full disk would) loses the change
// and says so, on the console and in the log; once, until a write of the file succeeds again.
TEST(SettingsFile, AFailedWriteIsSaidOnceUntilAWriteSucceedsAgain) {
    TempDir dir;
    const fs::path file = dir / "settings.json";
    write_bytes(file, "{}");
    Lines lines;
    SettingsFile settings(file, lines.sink(), lines.log());
    ASSERT_TRUE(settings.read());

    ::signal(SIGXFSZ, SIG_IGN);
    rlimit unlimited{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    auto disk_full = [&](bool full) {
        rlimit limit = unlimited;
        if (full) limit.rlim_cur = 4;  // bytes
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    };
    const std::string failed = "⚠️ No se pudo guardar " + file.string() +
                               " (el archivo supera el tamaño permitido): el cambio no quedó guardado";

    disk_full(true);
    EXPECT_FALSE(settings.write(NEW_BYTES));
    EXPECT_FALSE(settings.write(NEW_BYTES));
    EXPECT_EQ(lines.seen, std::vector<std::string>{failed});
    EXPECT_EQ(lines.logged, std::vector<std::string>{"ERROR settings: " + failed});
    EXPECT_EQ(read_bytes(file), "{}") << "the file stays as it was";
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"}) << "no temporary file left";

    disk_full(false);
    EXPECT_TRUE(settings.write(NEW_BYTES));
    EXPECT_EQ(read_bytes(file), NEW_BYTES);
    disk_full(true);
    EXPECT_FALSE(settings.write(R"({"home_x": 2})"));
    disk_full(false);
    EXPECT_EQ(lines.seen, (std::vector<std::string>{failed, failed})) << "said again after a success";
    EXPECT_EQ(lines.logged.size(), 2u);
}

// A write is on the disk before it counts: the new file flushed and closed, renamed over the old
// one (which an unusable file first leaves for its .bad copy), then the folder flushed, so that the
// renames outlive a power cut too. A close that fails, as a disk that reports a lost write only
// there does, is a failed write like any other: said, and the file left as it was.
struct DurableCase {
    const char* name;
    const char* old_bytes;
    bool close_fails;
    std::vector<std::string> synced;  // below the folder, as DurableCallProbe::synced() says them
    std::vector<std::string> names_after;
    const char* line_has;  // of the one line said, or nullptr when none
};

TEST(SettingsFile, AWriteIsFlushedThenRenamedThenItsFolderFlushed) {
    using test_support::DurableCallProbe;
    const DurableCase cases[] = {
        {"a usable file", "{}", false, {"settings.json.tmp", "/ settings.json"}, {"settings.json"}, nullptr},
        {"an unusable file, kept beside itself",
         "[1]",
         false,
         {"settings.json.tmp", "/ settings.json settings.json.bad"},
         {"settings.json", "settings.json.bad"},
         nullptr},
        {"a close that fails",
         "{}",
         true,
         {"settings.json.tmp"},
         {"settings.json"},
         "(error de entrada/salida del disco)"},
    };
    for (const DurableCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path folder = fs::canonical(dir.path());
        const fs::path file = dir / "settings.json";
        write_bytes(file, c.old_bytes);
        Lines lines;
        SettingsFile settings(file, lines.sink(), lines.log());
        settings.read();
        lines.seen.clear();
        DurableCallProbe probe;
        if (c.close_fails) probe.fail_next(DurableCallProbe::Call::close, "settings.json.tmp", EIO);

        EXPECT_EQ(settings.write(NEW_BYTES), !c.close_fails);
        std::vector<std::string> synced;
        for (const std::string& s : c.synced)
            synced.push_back(s.front() == '/' ? folder.string() + s : (folder / s).string());
        EXPECT_EQ(probe.synced(), synced);
        EXPECT_EQ(names_in(dir.path()), c.names_after);
        EXPECT_EQ(read_bytes(file), c.close_fails ? c.old_bytes : NEW_BYTES);
        ASSERT_EQ(lines.seen.size(), c.line_has ? 1u : 0u);
        if (c.line_has) {
            EXPECT_NE(lines.seen[0].find(c.line_has), std::string::npos) << lines.seen[0];
        }
    }
}

// Read only: a write through this link is refused by the same rule as the FIFO's, and is not tried
// here on the machine's own /dev/zero.
TEST(SettingsFile, LinkToDevZeroGivesNothingAtOnce) {
    TempDir dir;
    const fs::path file = dir / "settings.json";
    fs::create_symlink("/dev/zero", file);
    Lines lines;
    SettingsFile settings(file, lines.sink(), lines.log());
    const auto t0 = Clock::now();
    EXPECT_FALSE(settings.read());
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
    EXPECT_TRUE(lines.seen.empty());
}

}  // namespace
}  // namespace quorvex
