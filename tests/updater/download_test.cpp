// The download: progress texts with and without a content-length, and every failure shown on the
// prompt before it goes (for its whole time, however long a frame takes), on the console and in
// the log as one line, with the apply step never started and no archive left behind. What can be checked of
// the archive against the installation is checked here, before the program ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <thread>

#include "quorvex/updater/texts.hpp"
#include "support/updater_fixture.hpp"

namespace quorvex::updater::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string progress(int done) { return texts::download_progress(done); }
const std::string INSTALLING(texts::INSTALLING);

struct DownloadCase {
    const char* name;
    std::function<void(UpdaterFixture&)> publish;
    std::vector<std::string> texts;  // after the offer, before the error text
    const char* error;               // part of "Error al actualizar: {e}"
};

// Publishes a signed release of `archive`, its archive served as `route`.
void publish_served(UpdaterFixture& f, const std::string& archive, TestHttpServer::Route route) {
    f.publish(f.release("0.0.8", archive));
    f.server.route(ARCHIVE_ROUTE, std::move(route));
}

// Publishes a signed release of `archive`, served with its length.
void publish_archive(UpdaterFixture& f, const std::string& archive) {
    publish_served(f, archive, answer(archive));
}

// The case's name is all that a test report needs of it.
void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.name; }

class DownloadTest : public UpdaterFixture, public ::testing::WithParamInterface<DownloadCase> {};

// The apply step is taken from a file that does not exist, so that every case ends with an error
// that leaves the prompt's texts to compare (the apply step itself runs in the signature tests).
TEST_P(DownloadTest, ShowsProgressAndEndsWithTheErrorText) {
    const DownloadCase& c = GetParam();
    settings.apply_program = temp.path() / "no_such_program";
    c.publish(*this);
    check();
    ASSERT_TRUE(view.prompt);
    accept();

    std::vector<std::string> expected{"Actualización 0.0.8 disponible"};
    expected.insert(expected.end(), c.texts.begin(), c.texts.end());
    ASSERT_EQ(view.texts.size(), expected.size() + 1) << ::testing::PrintToString(view.texts);
    EXPECT_EQ(std::vector<std::string>(view.texts.begin(), view.texts.end() - 1), expected);
    EXPECT_THAT(view.texts.back(), StartsWith("Error al actualizar: "));
    EXPECT_THAT(view.texts.back(), HasSubstr(c.error));
    EXPECT_FALSE(view.prompt);
    EXPECT_FALSE(view.ended);
    EXPECT_FALSE(fs::exists(work / "apply_update"));
    EXPECT_FALSE(fs::exists(work / "update_temp.zip")) << "the partial or refused archive goes";
    // The same failure on the console and in the log, one line each.
    const std::string line =
        texts::update_failed_line(view.texts.back().substr(std::string("Error al actualizar: ").size()));
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_THAT(console.lines(), ::testing::Contains(line));
    EXPECT_THAT(console.log_records(), ::testing::ElementsAre("ERROR updater: " + line));
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, DownloadTest,
    ::testing::Values(
        DownloadCase{"ten_thousand_bytes_with_length",
                     [](UpdaterFixture& f) { publish_archive(f, zip_of_size(10000)); },
                     {progress(0), progress(40), progress(81), progress(100), INSTALLING},
                     "no_such_program: No such file or directory"},
        DownloadCase{"without_length_no_progress",
                     [](UpdaterFixture& f) {
                         const std::string zip = zip_of_size(10000);
                         publish_served(f, zip, answer_without_length(zip));
                     },
                     {progress(0), INSTALLING},
                     "no_such_program: No such file or directory"},
        DownloadCase{"status_404",
                     [](UpdaterFixture& f) {
                         publish_archive(f, zip_of_size(600));
                         f.server.remove(ARCHIVE_ROUTE);
                     },
                     {progress(0)},
                     "estado 404"},
        DownloadCase{"body_not_a_zip",
                     [](UpdaterFixture& f) { publish_archive(f, std::string(5000, 'x')); },
                     {progress(0), progress(81), progress(100)},
                     "no es un ZIP"},
        DownloadCase{"entry_with_bad_crc",
                     [](UpdaterFixture& f) {
                         const std::string zip = make_zip({{"a.txt", "contenido de prueba"}});
                         publish_archive(f, damage_entry(zip, "contenido de prueba"));
                     },
                     {progress(0), progress(100)},
                     "dañada"},
        DownloadCase{"length_not_a_whole_number",
                     [](UpdaterFixture& f) {
                         const std::string zip = zip_of_size(600);
                         publish_served(f, zip, answer_with_length_header(zip, "12abc"));
                     },
                     {progress(0)},
                     ""},
        DownloadCase{"connection_closed_half_way",
                     [](UpdaterFixture& f) {
                         const std::string zip = zip_of_size(10000);
                         publish_served(f, zip, answer_with_length_header(zip.substr(0, 5000), "10000"));
                     },
                     {progress(0), progress(40)},
                     ""},
        DownloadCase{"server_never_answers",
                     [](UpdaterFixture& f) {
                         f.settings.download_timeout = std::chrono::milliseconds(300);
                         publish_served(f, zip_of_size(600), never_answer());
                     },
                     {progress(0)},
                     "no envió datos en 0.3 s"},
        // A server that trickles the archive a byte at a time, each wait well
        // within the time-out, falls below the lowest transfer rate.
        DownloadCase{"trickling_server",
                     [](UpdaterFixture& f) {
                         f.settings.download_lowest_rate = 1000;
                         f.settings.download_rate_window = std::chrono::seconds(1);
                         const std::string zip = zip_of_size(600);
                         publish_served(f, zip, trickled(zip, std::chrono::milliseconds(50)));
                     },
                     {progress(0)},
                     "bajó de 1000 bytes/s durante 1 s"},
        DownloadCase{"archive_with_a_symbolic_link",
                     [](UpdaterFixture& f) {
                         publish_archive(f, make_zip({{"a.txt", "a"}, {"enlace", "/etc", S_IFLNK | 0777}}));
                     },
                     {progress(0), progress(100)},
                     "enlace simbólico"},
        DownloadCase{"file_over_a_folder_of_the_installation",
                     [](UpdaterFixture& f) {
                         fs::create_directories(f.work / "assets" / "modelos");
                         publish_archive(f, make_zip({{"assets/modelos", "un archivo"}}));
                     },
                     {progress(0), progress(100)},
                     "existe y es una carpeta"},
        DownloadCase{"no_room_to_prepare_the_update",
                     [](UpdaterFixture& f) {
                         write_file(f.work / ".quorvex-update", "un archivo, no una carpeta");
                         publish_archive(f, make_zip({{"a.txt", "a"}}));
                     },
                     {progress(0), progress(100)},
                     "no hay dónde preparar la actualización"},
        DownloadCase{"manifest_without_url",
                     [](UpdaterFixture& f) {
                         const std::string manifest = R"({"version": "0.0.8"})";
                         f.server.route(MANIFEST_ROUTE, answer(manifest));
                         f.server.route(SIGNATURE_ROUTE, answer(sign_detached(manifest, f.key.secret_key)));
                     },
                     {progress(0)},
                     "\"url\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A frame loop that stalls longer than the error's time (a settings window open, a slow frame)
// still shows the error for its whole time once it runs again: the prompt goes only after that.
TEST_F(UpdaterFixture, TheErrorShowsForItsWholeTimeEvenAfterAStalledFrame) {
    settings.error_shown_for = std::chrono::milliseconds(300);
    publish(release("0.0.8", zip_of_size(600)));
    server.remove(ARCHIVE_ROUTE);  // 404
    check();
    view.click_update_now();
    // No frame runs until the download has failed and waited longer than the error's time.
    while (console.lines().size() < 2) std::this_thread::sleep_for(FRAME);
    std::this_thread::sleep_for(2 * settings.error_shown_for);

    view.frame();
    ASSERT_THAT(view.texts.back(), StartsWith("Error al actualizar: "));
    const auto shown = std::chrono::steady_clock::now();
    while (view.prompt) {
        view.frame();
        std::this_thread::sleep_for(FRAME);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - shown, settings.error_shown_for);
}

TEST_F(UpdaterFixture, FailedVerificationRemovesTheArchiveThatFailed) {
    const std::string good = zip_of_size(700);
    publish(release("0.0.8", good));
    server.route(ARCHIVE_ROUTE, answer(std::string(700, 'x')));  // same size, wrong bytes
    write_file(work / "update_temp.zip", "lo que dejó un intento anterior");
    check();
    accept();
    EXPECT_THAT(view.texts.back(), HasSubstr("SHA-256"));
    EXPECT_FALSE(fs::exists(work / "update_temp.zip"));
}

// A disk that takes no more bytes (here: a file size limit, as a full disk would) fails the
// download, and what was written of the archive goes.
TEST_F(UpdaterFixture, ADiskThatTakesNoMoreLeavesNoArchive) {
    settings.apply_program = temp.path() / "no_such_program";
    publish(release("0.0.8", zip_of_size(10000)));
    check();
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit unlimited{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    rlimit full = unlimited;
    full.rlim_cur = 5000;  // bytes
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    accept();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &unlimited), 0);
    EXPECT_THAT(view.texts.back(), StartsWith("Error al actualizar: no se pudo escribir"));
    EXPECT_FALSE(fs::exists(work / "update_temp.zip"));
}

}  // namespace
}  // namespace quorvex::updater::test
