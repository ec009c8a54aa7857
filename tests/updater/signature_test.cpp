// Proof of origin end to end: a table of tampered releases, of which exactly the untouched one is
// installed (the apply step runs for real and starts the stand-in program again); every other
// leaves the installed files as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/updater_fixture.hpp"

namespace quorvex::updater::test {
namespace {

using ::testing::HasSubstr;

struct TamperCase {
    const char* name;
    std::function<void(Release&, UpdaterFixture&)> tamper;
    bool offered;         // the prompt appears
    const char* failure;  // part of the failure line (check) or of the error text (download); "" none
};

// The case's name is all that a test report needs of it.
void PrintTo(const TamperCase& c, std::ostream* os) { *os << c.name; }

class TamperTest : public UpdaterFixture, public ::testing::WithParamInterface<TamperCase> {
protected:
    Release make_release(const std::string& version) {
        return release(version, make_zip({{"config.txt", "nuevo"},
                                          {"assets/modelo.txt", "modelo nuevo"},
                                          {"nuevo/leeme.txt", "hola"}}));
    }
};

TEST_P(TamperTest, OnlyTheUntouchedReleaseIsInstalled) {
    const TamperCase& c = GetParam();
    write_file(work / "config.txt", "viejo");
    write_file(work / "assets/modelo.txt", "modelo viejo");
    const auto installed = snapshot(work);

    Release r = make_release("0.0.8");
    c.tamper(r, *this);
    publish(r);
    if (r.signature.empty()) server.remove(SIGNATURE_ROUTE);
    check();
    ASSERT_EQ(view.prompt, c.offered);
    if (view.prompt) accept();

    const bool untouched = std::string(c.name) == "untouched";
    EXPECT_EQ(view.ended, untouched);
    if (untouched) {
        const auto restart = wait_for_restart(work);
        ASSERT_TRUE(restart);
        EXPECT_EQ(restart->working_dir, work.string());
        EXPECT_EQ(restart->program, QUORVEX_RESTART_TARGET);
        EXPECT_TRUE(restart->arguments.empty());
        EXPECT_EQ(read_file(work / "config.txt"), "nuevo");
        EXPECT_EQ(read_file(work / "assets/modelo.txt"), "modelo nuevo");
        EXPECT_EQ(read_file(work / "nuevo/leeme.txt"), "hola");
        EXPECT_FALSE(fs::exists(work / "update_temp.zip"));
        // The apply step deletes itself just after starting the program.
        EXPECT_TRUE(waiting::until([&] { return !fs::exists(work / "apply_update"); }));
        EXPECT_FALSE(fs::exists(work / ".quorvex-update"));
        return;
    }
    auto after = snapshot(work);
    after.erase("update_temp.zip");  // a failed download leaves its archive behind
    EXPECT_EQ(after, installed);
    if (c.offered) {
        ASSERT_FALSE(view.texts.empty());
        EXPECT_THAT(view.texts.back(), ::testing::StartsWith("Error al actualizar: "));
        EXPECT_THAT(view.texts.back(), HasSubstr(c.failure));
        EXPECT_FALSE(view.prompt);
    } else if (*c.failure != '\0') {
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_THAT(console.lines()[0], HasSubstr(c.failure));
    } else {
        EXPECT_TRUE(console.lines().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Releases, TamperTest,
    ::testing::Values(
        TamperCase{"untouched", [](Release&, UpdaterFixture&) {}, true, ""},
        TamperCase{"manifest_byte_flipped",
                   [](Release& r, UpdaterFixture&) { r.manifest[r.manifest.find("0.0.8") + 4] = '9'; }, false,
                   "firma del manifiesto no es válida"},
        TamperCase{"wrong_key",
                   [](Release& r, UpdaterFixture&) {
                       r.signature = sign_detached(r.manifest, generate_key_pair().secret_key);
                   },
                   false, "firma del manifiesto no es válida"},
        TamperCase{"truncated_signature",
                   [](Release& r, UpdaterFixture&) { r.signature = r.signature.substr(0, 100); }, false,
                   "firma del manifiesto no son 128"},
        TamperCase{"missing_signature", [](Release& r, UpdaterFixture&) { r.signature.clear(); }, false,
                   "no se encontró la firma del manifiesto"},
        // A build without a key says so, not that the server could not be reached.
        TamperCase{"no_key_configured", [](Release&, UpdaterFixture& f) { f.settings.public_key.clear(); },
                   false,
                   "Buscando actualizaciones... La versión 0.0.8 no se ofrece: este programa no tiene clave "
                   "pública"},
        TamperCase{"archive_byte_flipped",
                   [](Release& r, UpdaterFixture&) { r.archive = damage_entry(r.archive, "modelo nuevo"); },
                   true, "SHA-256"},
        TamperCase{"archive_longer", [](Release& r, UpdaterFixture&) { r.archive += "x"; }, true,
                   "supera el tamaño"},
        TamperCase{"archive_shorter", [](Release& r, UpdaterFixture&) { r.archive.pop_back(); }, true,
                   "mide"},
        TamperCase{"older_signed_manifest_replayed",
                   [](Release& r, UpdaterFixture& f) {
                       const Release old = f.release("0.0.6", r.archive);
                       r.manifest = old.manifest;
                       r.signature = old.signature;
                   },
                   false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvex::updater::test
