#include "program/score_location.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "screens/high_scores.h"

namespace {
std::string score_directory;
std::string score_override;

bool writable_directory(const std::string& directory) {
    return !directory.empty() && ::access(directory.c_str(), W_OK | X_OK) == 0;
}

// mkdir -p; true when the directory exists afterwards.
bool make_directories(const std::string& directory) {
    for (size_t at = 1; at <= directory.size(); ++at) {
        if (at == directory.size() || directory[at] == '/') {
            std::string prefix = directory.substr(0, at);
            if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st;
    return ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string executable_directory() {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return "";
    return exe.substr(0, slash + 1);
}

std::string user_score_directory(const char* xdg_data_home, const char* home) {
    if (xdg_data_home && xdg_data_home[0] == '/') return std::string(xdg_data_home) + "/tovlak/";
    if (home && home[0] == '/') return std::string(home) + "/.local/share/tovlak/";
    return "";
}

std::string choose_score_directory(const std::string& program_directory, const char* xdg_data_home,
                                   const char* home) {
    if (writable_directory(program_directory)) return program_directory;
    std::string user = user_score_directory(xdg_data_home, home);
    if (user.empty()) return program_directory;
    make_directories(user);
    return user;
}

void configure_score_location(const Options& options) {
    if (!options.scores_path.empty()) {
        set_score_file_override(options.scores_path.c_str());
        return;
    }
    set_score_file_override("");
    set_score_directory(
        choose_score_directory(executable_directory(), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))
            .c_str());
}

void set_score_directory(const char* directory) { score_directory = directory ? directory : ""; }
void set_score_file_override(const char* path) { score_override = path ? path : ""; }

void build_score_path() {
    std::string path = score_override.empty() ? score_directory + "TOVLAK.SCR" : score_override;
    std::strncpy(score_path, path.c_str(), sizeof score_path - 1);
    score_path[sizeof score_path - 1] = '\0';
}
