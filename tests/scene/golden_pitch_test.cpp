// The golden replay: the detections of one real pitch, stored, run again through the tracking
// core and the ball's maths on plain data. Each stored frame's boxes go through pitch_iteration
// (the state machine's stages, each iteration handing its fields to the next), and the positions
// published during the pitch through the ball's live mapping and pitch end (scene/mapeo). Out:
// where the detector was asked to look, the state, the chosen candidate and the published
// position of every iteration, the pitch samples and their live targets, and the plate crossing,
// all compared with what the fixture stored. A threshold or a stage that decides otherwise than
// when the fixture was made fails here.
//
// The fixture, tests/data/golden_pitch.json, comes from a real run: a synthetic pitch video of
// the project's renderer, tracked frame by frame by the tracker with the program's detector model
// (ONNX Runtime's engine). Its frames 66 to 112 hold the ball's last moves in the windup box, the
// pitch's start (frame 76), its flight with other round things in the search window (78, 80, 88,
// 92), the ball hidden once caught, past the plate (from 95: the window, then the whole
// frame from the ninth miss) and the landing at the sixteenth miss (110). The pitcher's mark is
// 40 px left of the pitcher the video draws, so that the corridor leans: along an upright corridor
// every live height and the crossing's height are 0.85 m, whatever the thresholds. To make it
// again (from the repository's root, after a build):
//
//   build/bin/quorvex-pitchsim /tmp/pitch.avi /tmp/pitch.json --seed 11
//   echo '{"pitcher_x": 600}' > /tmp/calib.json
//   build/bin/quorvex-golden-pitch /tmp/pitch.avi 66 112 --calib /tmp/calib.json >
//   tests/data/golden_pitch.json
//
// and read the difference before committing it: a new fixture is a new expectation.
#include <algorithm>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "golden_pitch_fixture.hpp"
#include "quorvex/scene/mapeo.hpp"
#include "quorvex/tracker/pitch.hpp"

namespace quorvex::tracker {
// Where the detector looks, as the fixture writes it.
void PrintTo(const SearchPlan& p, std::ostream* os) {
    *os << "[" << p.x0 << ", " << p.y0 << ", " << p.x1 << ", " << p.y1 << ", " << p.conf << "]";
}
}  // namespace quorvex::tracker

namespace quorvex::scene {
namespace {

using Json = nlohmann::json;
using tracker::BallPosition;
using tracker::Box;
using tracker::Calibration;
using tracker::Candidate;
using tracker::SearchPlan;
using tracker::TrackerState;

constexpr const char* FIXTURE = QUORVEX_SOURCE_DIR "/tests/data/golden_pitch.json";

Json load_fixture() {
    std::ifstream in(FIXTURE);
    if (!in) return nullptr;
    return Json::parse(in);
}

Calibration marks_of(const Json& j) {
    Calibration c;
    for (const auto& [key, mark] : golden::MARK_KEYS) c.*mark = j.at(key);
    c.invert_x = j.at("invert_x");
    return c;
}

std::optional<Candidate> triple(const Json& j) {
    if (j.is_null()) return std::nullopt;
    return Candidate{j.at(0), j.at(1), j.at(2)};
}

SearchPlan plan_of(const Json& j) {
    return {j.at(0), j.at(1), j.at(2), j.at(3), static_cast<float>(j.at(4).get<double>())};
}

TEST(GoldenPitch, StoredDetectionsGiveTheStoredPitch) {
    const Json fixture = load_fixture();
    ASSERT_FALSE(fixture.is_null()) << "no fixture at " << FIXTURE;
    const Calibration marks = marks_of(fixture.at("calibration"));
    const bool flip_v = fixture.at("calibration").at("flip_v");
    const int frame_w = fixture.at("frame_size").at(0);
    const int frame_h = fixture.at("frame_size").at(1);

    // The tracking core, frame by frame: the detector's stored answer for each frame, given where
    // the iteration asks it to look (the stored boxes are only that place's).
    tracker::PitchFields fields;
    std::vector<BallPosition> published;  // during the pitch, as the ball reads them
    std::vector<std::string> states;
    for (const Json& frame : fixture.at("frames")) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame.at("frame"));
        const SearchPlan stored_plan = plan_of(frame.at("plan"));
        std::vector<Box> boxes;
        for (const Json& b : frame.at("boxes")) boxes.push_back({b.at(0), b.at(1), b.at(2), b.at(3)});
        std::optional<SearchPlan> asked;
        const tracker::IterationOutcome out =
            tracker::pitch_iteration(fields, marks, frame_w, frame_h, [&](const SearchPlan& p) {
                asked = p;
                return boxes;
            });
        ASSERT_EQ(asked, stored_plan) << "the detector is asked to look elsewhere than in the stored run";

        EXPECT_EQ(tracker::state_text(out.fields.state), frame.at("state").get<std::string>());
        EXPECT_EQ(out.chosen, triple(frame.at("chosen")));
        EXPECT_EQ(out.latest_pos, triple(frame.at("latest_pos")));
        fields = out.fields;
        states.push_back(tracker::state_text(fields.state));
        if (fields.state == TrackerState::TRACKING && out.latest_pos) published.push_back(*out.latest_pos);
    }
    // The run holds one whole pitch: started, followed, landed.
    EXPECT_EQ(states.front(), "IDLE");
    EXPECT_EQ(states.back(), "LANDED");
    EXPECT_NE(std::find(states.begin(), states.end(), "TRACKING"), states.end());

    // The ball's maths on the pitch: a sample and a live target per published position.
    const Json& pitch = fixture.at("pitch");
    ASSERT_EQ(published.size(), pitch.size());
    const tracker::Corridor corridor = tracker::corridor_of(marks);
    std::vector<PitchSample> samples;
    for (std::size_t i = 0; i < published.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "sample " << i);
        const Json& sample = pitch.at(i).at("sample");
        const Json& target = pitch.at(i).at("target");
        samples.push_back(mapeo::muestra(corridor, published[i]));
        EXPECT_EQ(samples.back().x, sample.at(0).get<int>());
        EXPECT_EQ(samples.back().y, sample.at(1).get<int>());
        EXPECT_NEAR(samples.back().z_progress, sample.at(2).get<double>(), 1e-12);
        const engine::Vec3 live =
            mapeo::objetivo_en_vivo(marks, flip_v, published[i].x, published[i].y).target;
        EXPECT_NEAR(live.x, target.at(0).get<double>(), 1e-6);
        EXPECT_NEAR(live.y, target.at(1).get<double>(), 1e-6);
        EXPECT_NEAR(live.z, target.at(2).get<double>(), 1e-6);
    }

    // The pitch end.
    const Json& end = fixture.at("pitch_end");
    ASSERT_EQ(end.at("desenlace"), "cruce") << "the stored pitch counts";
    const mapeo::CrucePlaca cruce = mapeo::cruce_de_placa(samples, marks, flip_v);
    ASSERT_EQ(cruce.desenlace, mapeo::Desenlace::cruce);
    EXPECT_NEAR(cruce.cruce_x, end.at("cruce").at(0).get<double>(), 1e-9);
    EXPECT_NEAR(cruce.cruce_y, end.at("cruce").at(1).get<double>(), 1e-9);
    EXPECT_NEAR(cruce.final_x, end.at("final_x").get<double>(), 1e-6);
    EXPECT_NEAR(cruce.final_y, end.at("final_y").get<double>(), 1e-6);
    EXPECT_EQ(mapeo::generar_curva_bezier(RELEASE_POINT, {cruce.final_x, cruce.final_y, 0.0f}).tipo,
              end.at("tipo").get<std::string>());
}

}  // namespace
}  // namespace quorvex::scene
