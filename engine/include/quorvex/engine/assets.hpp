// Asset lookup: finds a file by name, or by a sub-path such as "assets/models/pole.glb", anywhere
// below the program's own folder (the folder of the executable). Owns the index of that folder
// tree, built on first use and rebuilt once on a miss. A miss prints one console line.
// Never touches GL.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::engine {

class Assets {
public:
    // The process-wide lookup, rooted at the executable's folder.
    static Assets& instance();
    explicit Assets(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    void set_root(std::filesystem::path root);

    // A name without a folder matches any file of that name; a name with folders matches a file
    // whose path ends with those folders and name. Several matches: the one in the fewest folders,
    // then the first in name order. An absolute path of an existing file is taken as it is. nullopt on a
    // miss, which prints one console line unless `quiet`.
    std::optional<std::filesystem::path> find(std::string_view name, bool quiet = false);
    // A file a user named: the path itself when it names a regular file (relative: to the working
    // directory), else what find gives for it as a name.
    std::optional<std::filesystem::path> file_or_find(std::string_view path_or_name, bool quiet = false);

private:
    void rebuild();
    std::optional<std::filesystem::path> match(std::string_view name) const;

    std::filesystem::path root_;
    bool indexed_ = false;
    std::multimap<std::string, std::filesystem::path> by_file_name_;
    std::mutex mutex_;
};

// The folder that holds the running executable.
std::filesystem::path executable_folder();

}  // namespace quorvex::engine
