// Whole-file replacement that never leaves a half-written file behind.
// Owns nothing but the temporary file it makes beside the target.
#pragma once

#include <filesystem>
#include <string_view>

namespace quorvex::tracker {

// Writes `bytes` to a temporary file in the target's folder ("<name>.tmp"), flushes it to disk
// and renames it over `target`. Returns false, leaving any previous file as it was, when a step
// fails.
bool write_file_atomically(const std::filesystem::path& target, std::string_view bytes) noexcept;

}  // namespace quorvex::tracker
