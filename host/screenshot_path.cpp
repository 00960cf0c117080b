#include "host/screenshot_path.h"

#include <cstdlib>
#include <filesystem>

namespace tovlak {

namespace {
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}
}  // namespace

std::string pictures_directory() {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string dir = env("XDG_PICTURES_DIR");
    if (!dir.empty()) return dir;
    std::string home = env("HOME");
    if (!home.empty() && fs::is_directory(home + "/Pictures", ec)) return home + "/Pictures";
    std::string data = env("XDG_DATA_HOME");
    if (data.empty() && !home.empty()) data = home + "/.local/share";
    return data.empty() ? "." : data + "/tovlak";
}

std::string screenshot_path(const std::string& dir, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = dir + "/tovlak-" + stamp;
    std::string path = base + ".png";
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(path, ec); ++n) path = base + "-" + std::to_string(n) + ".png";
    return path;
}

}  // namespace tovlak
