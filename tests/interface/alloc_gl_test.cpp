// A steady frame with the whole overlay shown allocates nothing on the heap: every operator new is
// counted while the overlay of each layout runs for many frames with a flashing pitch proposal, the
// pointer over a view button and the frame-rate counter shown; and an hour of the time of day applied
// to the stadium.
#include <gtest/gtest.h>

#include "heap_counter.hpp"
#include "interface_fixture.hpp"
#include "panel_hora.hpp"
#include "quorvex/engine/lights.hpp"
#include "quorvex/engine/scene.hpp"

namespace quorvex::interface {
namespace {

class OverlayFrames : public testing::InterfaceTest {
protected:
    // A small window: what is counted does not depend on the size.
    OverlayFrames() : InterfaceTest(/*window=*/true, {480, 270}) {}
};

TEST_F(OverlayFrames, SteadyFramesWithTheWholeOverlayAllocateNothing) {
    engine::spawn<engine::Sky>();
    app->set_fps_counter_visible(true);
    for (const char* theme : {"Cyber Neon", "Personalizado"}) {
        SCOPED_TRACE(theme);
        make_manager().set_tema(theme);
        manager->proponer_pitcheo(0.1f, 0.9f, true);
        app->inject_pointer(centre_of(*manager->cam_buttons()[1]));
        for (int i = 0; i < 40; ++i) frame();  // warm-up: uploads, glyphs, capacities

        constexpr int FRAMES = 120;
        const long news = quorvex::testing::heap_allocations_during([&] {
            for (int i = 0; i < FRAMES; ++i) frame();
        });
        EXPECT_EQ(news, 0) << "heap allocations over " << FRAMES << " frames";
    }
}

// Dragging the time-of-day slider applies an hour in every frame: the lighting allocates nothing
// (the file written after it is another matter).
TEST_F(OverlayFrames, ApplyingAnHourOfTheDayAllocatesNothing) {
    {
        const testing::AssetRoot program(QUORVEX_BIN_DIR);  // the light poles, with their lamp heads
        build_stadium();
    }
    make_and_render();
    ASSERT_FALSE(estadio->entorno_objs().focos.empty());
    float hora = 0.0f;
    panel_hora::aplicar_hora(hora, app->scene(), estadio->entorno_objs(), manager->consola());
    const long news = quorvex::testing::heap_allocations_during([&] {
        for (int i = 0; i < 240; ++i, hora += 0.1f)
            panel_hora::aplicar_hora(hora, app->scene(), estadio->entorno_objs(), manager->consola());
    });
    EXPECT_EQ(news, 0) << "heap allocations over 240 hours";
}

}  // namespace
}  // namespace quorvex::interface
