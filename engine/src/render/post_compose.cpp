// Composing the overlay's layer in the post-process pass: the fragment stage rewritten. No GL.
#include "post_compose.hpp"

#include <regex>

namespace quorvex::engine::detail {

namespace {
// The program's own main, renamed by the preprocessor.
constexpr const char* RENAMED_MAIN = "quorvex_post_main";

// The source with its comments blanked, for looking at its declarations.
std::string without_comments(std::string_view src) {
    // Blanks each comment character with a space but keeps newlines, so every offset and line in
    // the result matches the source.
    std::string out(src);
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '/' && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
        } else if (out[i] == '/' && out[i + 1] == '*') {
            const std::size_t end = out.find("*/", i + 2);
            // An unterminated block comment is blanked to the end of the source.
            const std::size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n') out[i] = ' ';
            --i;
        }
    }
    return out;
}
}  // namespace

std::optional<std::string> with_overlay_layer(std::string_view fragment_source) {
    const std::string code = without_comments(fragment_source);
    // The #version line with its newline; one on a last line with no newline is not found, so the
    // source is not rewritten.
    static const std::regex version(R"((^|\n)[ \t]*#[ \t]*version[^\n]*\n)");
    std::smatch v;
    if (!std::regex_search(code, v, version)) return std::nullopt;
    static const std::regex output(R"(\bout\s+(?:(?:highp|mediump|lowp)\s+)?vec4\s+([A-Za-z_]\w*)\s*;)");
    std::string name;
    int outputs = 0;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), output); it != std::sregex_iterator();
         ++it) {
        name = (*it)[1].str();
        ++outputs;
    }
    static const std::regex any_output(R"(\bout\s)");
    const auto declared =
        std::distance(std::sregex_iterator(code.begin(), code.end(), any_output), std::sregex_iterator());
    // Only a single out, and that a vec4, names the output; with no out at all, gl_FragColor is
    // used if it appears. Two vec4 outputs give nothing.
    if (outputs != 1 || declared != 1) {
        static const std::regex frag_color(R"(\bgl_FragColor\b)");
        if (declared != 0 || !std::regex_search(code, frag_color)) return std::nullopt;
        name = "gl_FragColor";
    }
    // Comments blanked keep every offset, so the #version line ends at the same place.
    const auto after_version = static_cast<std::size_t>(v.position(0) + v.length(0));
    std::string out(fragment_source.substr(0, after_version));
    // The #define follows #version, which must stay first; it renames the program's main, and the
    // #undef below frees the name for the new main.
    out += "#define main ";
    out += RENAMED_MAIN;
    out += '\n';
    out += fragment_source.substr(after_version);
    out += "\n#undef main\nuniform sampler2D ";
    out += OVERLAY_LAYER_UNIFORM;
    out += ";\nvoid main() {\n    ";
    out += RENAMED_MAIN;
    // Runs the program's main, then clamps what it wrote to 0..1.
    out += "();\n    vec4 quorvex_view = clamp(" + name + ", 0.0, 1.0);\n";
    out += "    vec4 quorvex_layer = texelFetch(";
    out += OVERLAY_LAYER_UNIFORM;
    // Premultiplied over at the fragment's own pixel: layer (0.5,0,0,0.5) over view (0,0,1,1)
    // gives (0.5,0,0.5,1).
    out += ", ivec2(gl_FragCoord.xy), 0);\n    " + name +
           " = quorvex_layer + quorvex_view * (1.0 - quorvex_layer.a);\n}\n";
    return out;
}

}  // namespace quorvex::engine::detail
