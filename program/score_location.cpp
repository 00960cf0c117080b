#include "program/score_location.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "toolbox/home_folder.h"
#include "screens/high_scores.h"

namespace {
std::string score_directory;
std::string score_override;
bool no_score_file = false;  // no folder to keep it in: the table stays in memory

// Present as any kind of entry: a symlinked score file counts too.
bool present(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A DOS copy's folder that holds its own score file. A build tree's score
// file, left there by older builds, does not count: a build keeps its
// scores where the installed game does, so that cleaning the build loses
// nothing.
bool keeps_scores_beside_program(const std::string& directory) {
    return !directory.empty() && !present(directory + build_tree_marker) && present(directory + "TOVLAK.SCR");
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
    std::string exe(256, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
        if (n <= 0) return "";
        if (static_cast<size_t>(n) < exe.size()) {
            exe.resize(static_cast<size_t>(n));
            break;
        }
        exe.resize(exe.size() * 2);
    }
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
    if (keeps_scores_beside_program(program_directory)) return program_directory;
    std::string user = user_score_directory(xdg_data_home, home);
    if (!user.empty()) make_directories(user);
    return user;
}

void configure_score_location(const Options& options) {
    no_score_file = false;
    if (!options.scores_path.empty()) {
        set_score_file_override(options.scores_path.c_str());
        return;
    }
    set_score_file_override("");
    const std::string home = tovlak::home_folder();
    const std::string directory =
        choose_score_directory(executable_directory(), std::getenv("XDG_DATA_HOME"), home.empty() ? nullptr : home.c_str());
    if (directory.empty()) {
        // Never beside the program, where every user would share it.
        no_score_file = true;
        std::fputs("tovlak: no home folder to keep the scores in (HOME is no absolute path, and the password "
                   "database gives none); the scores are kept in memory only\n",
                   stderr);
    }
    set_score_directory(directory.c_str());
}

void set_score_directory(const char* directory) { score_directory = directory ? directory : ""; }
void set_score_file_override(const char* path) { score_override = path ? path : ""; }

void build_score_path() {
    if (!score_override.empty()) score_path = score_override;
    else score_path = no_score_file ? "" : score_directory + "TOVLAK.SCR";
}
