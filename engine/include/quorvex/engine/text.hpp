// Text labels of the overlay: UTF-8 text in DejaVu Sans (regular and bold, found through
// fontconfig), several lines, runs in bold and runs in a colour of their own, placed by an origin.
// Owns the label's runs and its laid-out glyph quads (rebuilt only when the text changes, reusing
// their memory). Line height is 0.025 in the label's own units at scale 1. Never touches GL.
#pragma once

#include "quorvex/engine/detail/gpu_slot.hpp"
#include "quorvex/engine/entity.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::engine {

// A stretch of text; without a colour it takes the label's colour.
struct TextRun {
    std::string text{};
    bool bold = false;
    std::optional<Color> color{};
};

namespace detail {
struct TextVertex {
    Vec2 position;
    Vec2 uv;
    Vec4 color;  // alpha < 0: the label's colour
};
}  // namespace detail

namespace detail {
class Renderer;
}

class Text : public Entity {
public:
    static constexpr float LINE_HEIGHT = 0.025f;

    // parent nullptr: the overlay root. Origin (-0.5, 0.5): the position is the top-left corner.
    explicit Text(std::string text = {}, Entity* parent = nullptr);

    // One run of plain text; "\n" breaks lines.
    void set_text(std::string text, bool bold = false);
    void set_runs(std::vector<TextRun> runs);
    const std::vector<TextRun>& runs() const { return runs_; }
    // The runs' texts joined.
    std::string text() const;

    // Which point of the text's box sits at the position: x -0.5 left edge .. 0.5 right edge,
    // y -0.5 bottom .. 0.5 top; lines are aligned by the same x.
    Vec2 origin() const { return origin_; }
    void set_origin(Vec2 origin);

    // Size of the text's box in its own units at scale 1.
    float width() const;
    float height() const;
    int line_count() const;

    // Internal: glyph quads (six vertices each) in the label's own units; version bumps on change.
    const std::vector<detail::TextVertex>& geometry() const;
    std::uint64_t geometry_version() const { return version_; }

private:
    friend class detail::Renderer;
    void layout() const;

    std::vector<TextRun> runs_;
    Vec2 origin_{-0.5f, 0.5f};
    mutable bool dirty_ = true;
    mutable std::vector<detail::TextVertex> vertices_;
    // The glyph quads' extent in the label's own units (both 0 without glyphs).
    mutable Vec2 bounds_min_{0.0f};
    mutable Vec2 bounds_max_{0.0f};
    mutable float width_ = 0.0f;
    mutable int lines_ = 1;
    mutable std::uint64_t version_ = 0;
    mutable detail::GpuSlot vao_{detail::GpuKind::VertexArray};
    mutable detail::GpuSlot vbo_{detail::GpuKind::Buffer};
    mutable std::uint64_t uploaded_version_ = 0;
    mutable std::size_t uploaded_capacity_ = 0;
};

// Width of one line of text at scale 1, in overlay units (the widest line for several).
float text_width(std::string_view text, bool bold = false);

}  // namespace quorvex::engine
