// One licence, said the same everywhere: LICENSE, the Debian copyright file,
// the AppStream metainfo and the README.

#include <gtest/gtest.h>

#include <string>

#include "test_files.h"

namespace {
using test_files::read_file;
using test_files::source_path;

// The text of a copyright file's stand-alone "License: NAME" paragraph, its
// continuation lines unfolded (" ." is an empty line).
std::string debian_licence_text(const std::string& copyright, const std::string& name) {
    std::string text;
    bool in = false;
    for (const std::string& line : test_files::lines_of(copyright)) {
        if (in && !line.empty() && line[0] == ' ') {
            text += (line == " ." ? "" : line.substr(1)) + "\n";
            continue;
        }
        if (!text.empty()) break;
        // A "License: NAME" line of a Files paragraph has no text under it.
        in = line == "License: " + name;
    }
    return text;
}

// The field's value in the first paragraph that has it.
std::string field(const std::string& text, const std::string& name) {
    for (const std::string& line : test_files::lines_of(text))
        if (line.rfind(name + ": ", 0) == 0) return line.substr(name.size() + 2);
    return "";
}
}  // namespace

TEST(Licence, LicenseFileIsTheExpatTextDebianDeclares) {
    const std::string licence = read_file(source_path("LICENSE"));
    ASSERT_FALSE(licence.empty()) << "no LICENSE file";
    const std::string copyright = read_file(source_path("debian/copyright"));
    const std::string body = debian_licence_text(copyright, "Expat");
    ASSERT_FALSE(body.empty()) << "debian/copyright has no Expat licence text";
    const size_t at = licence.find("Permission is hereby granted");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(licence.substr(at), body);
    EXPECT_EQ(field(copyright.substr(copyright.find("Files: *")), "License"), "Expat");
    // The same holder and year.
    EXPECT_NE(licence.find("Copyright (c) " + field(copyright.substr(copyright.find("Files: *")), "Copyright") + "\n"),
              std::string::npos);
}

TEST(Licence, MetainfoAndReadmeNameTheSameLicence) {
    const std::string metainfo = read_file(source_path("data/io.github.tovlak.tovlak.metainfo.xml"));
    // MIT is the SPDX name of the Expat licence.
    EXPECT_NE(metainfo.find("<project_license>MIT</project_license>"), std::string::npos);
    EXPECT_NE(read_file(source_path("LICENSE")).find("MIT License"), std::string::npos);
    const std::string readme = read_file(source_path("README.md"));
    EXPECT_NE(readme.find("under the MIT licence (the Expat form of it): see\n[LICENSE](LICENSE)"),
              std::string::npos);
}
