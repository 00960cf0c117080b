// Where F12 puts a screenshot: the pictures folder a desktop names in
// user-dirs.dirs, read as the shell that sources the file reads it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "host/screenshot_path.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Gives an environment variable a value, or removes it when the value is nullopt, for as long as
// the object lives. The destructor puts back what was there, also when a test returns early.
class EnvSetting {
public:
    EnvSetting(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied into a string before the change, since setenv and unsetenv may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    // A variable that did not exist before is removed again, not left behind as an empty one.
    ~EnvSetting() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(PicturesFolder, UserDirsLinesAreReadAsTheShellReadsThem) {
    const test_files::ScratchDir scratch("user-dirs");
    const fs::path file = scratch / "user-dirs.dirs";
    struct Case { const char* text; const char* expected; };
    // An expected "" means that the text gives no usable entry. Quotes and backslashes are undone
    // as in a shell, and of two assignments the last one counts.
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u/Bilder"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n",
         "/home/u/Pictures"},
        {"XDG_PICTURES_DIR=\"/srv/pics\"\n", "/srv/pics"},
        {"XDG_PICTURES_DIR=\"${HOME}/Photos\"\n", "/home/u/Photos"},
        {"XDG_PICTURES_DIR=\"$HOME/My \\\"Pictures\\\"\"\n", "/home/u/My \"Pictures\""},
        {"XDG_PICTURES_DIR=\"$HOME/Images Perso\"  # trailing comment\n", "/home/u/Images Perso"},
        {"  XDG_PICTURES_DIR=$HOME/plain\n", "/home/u/plain"},
        {"XDG_PICTURES_DIR=\"$HOME/first\"\nXDG_PICTURES_DIR=\"$HOME/last\"\n", "/home/u/last"},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/u"},       // a desktop's way to turn the folder off
        {"#XDG_PICTURES_DIR=\"$HOME/commented\"\n", ""},
        {"XDG_PICTURES_DIR=\"relative/pics\"\n", ""},       // never relative to the current folder
        {"XDG_PICTURES_DIR=\"$HOME/unclosed\n", ""},
        {"XDG_PICTURES_DIRECTORY=\"$HOME/other\"\n", ""},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        test_files::write_file(file, c.text);
        // $HOME in the text becomes the "/home/u" passed here, so the results do not depend on who
        // runs the test.
        EXPECT_EQ(tovlak::user_dirs_entry(file.string(), "XDG_PICTURES_DIR", "/home/u"), c.expected) << c.text;
    }
    // A missing file must give the same "" as one without the entry.
    fs::remove(file);
    EXPECT_EQ(tovlak::user_dirs_entry(file.string(), "XDG_PICTURES_DIR", "/home/u"), "") << "no file";
}

TEST(PicturesFolder, ChoosesFromEnvironmentUserDirsPicturesAndDataInThatOrder) {
    const test_files::ScratchDir scratch("pictures");
    const fs::path home = scratch.path();
    const std::string h = home.string();
    fs::create_directories(home / ".config");
    fs::create_directories(home / "cfg");
    // This file names Kuvat and the one in .config names Bilder, so the folder returned tells
    // which of the two was read.
    test_files::write_file(home / "cfg/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Kuvat\"\n");

    struct Case {
        std::optional<std::string> pictures_env, config_home, data_home;
        bool has_user_dirs, has_pictures;
        std::string expected;
    };
    // Each row takes away or spoils a source that ranks higher. "rel" is not absolute, so the
    // choice falls through to user-dirs.dirs and gives Bilder; without that file ~/Pictures is
    // next, and without both the data folder.
    const Case cases[] = {
        {"/chosen", std::nullopt, std::nullopt, true, true, "/chosen"},
        {std::nullopt, std::nullopt, std::nullopt, true, true, h + "/Bilder"},
        {std::nullopt, h + "/cfg", std::nullopt, true, true, h + "/Kuvat"},     // $XDG_CONFIG_HOME/user-dirs.dirs
        {std::nullopt, "cfg", std::nullopt, true, true, h + "/Bilder"},         // a relative one is ignored
        {"rel", std::nullopt, std::nullopt, true, true, h + "/Bilder"},
        {std::nullopt, std::nullopt, std::nullopt, false, true, h + "/Pictures"},
        {std::nullopt, std::nullopt, std::nullopt, false, false, h + "/.local/share/tovlak"},
        {std::nullopt, std::nullopt, "/data", false, false, "/data/tovlak"},
    };
    for (const auto& c : cases) {
        // Files and folders carry over from one case to the next, so each case either creates or
        // removes them. Removing something already absent is no error.
        if (c.has_user_dirs) test_files::write_file(home / ".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
        else fs::remove(home / ".config/user-dirs.dirs");
        if (c.has_pictures) fs::create_directories(home / "Pictures");
        else fs::remove(home / "Pictures");
        // Declared inside the loop, so the old environment is back before the next case starts.
        // Variables with nullopt are removed, which keeps the desktop settings of the person
        // running the test out of the result.
        EnvSetting env_home("HOME", h), pictures("XDG_PICTURES_DIR", c.pictures_env),
            config("XDG_CONFIG_HOME", c.config_home), data("XDG_DATA_HOME", c.data_home);
        // The test creates neither Bilder nor Kuvat: a folder named in user-dirs.dirs is returned
        // as it stands, while ~/Pictures counts only if it exists.
        EXPECT_EQ(tovlak::pictures_directory(), c.expected)
            << "XDG_PICTURES_DIR=" << c.pictures_env.value_or("-") << " XDG_CONFIG_HOME=" << c.config_home.value_or("-")
            << " user-dirs.dirs " << c.has_user_dirs << " ~/Pictures " << c.has_pictures;
    }
}
