// The set-up installs what the builds need on a minimal Debian: every
// package debian/control's Build-Depends names, and build-essential, which
// every package build checks for (dpkg-dev only recommends it and the
// set-up installs without recommends), is in a group that `make deb`
// installs, and in one that `make test` installs, since the suite builds
// the package too.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "test_files.h"

namespace {

// The groups a target of the Makefile installs (scripts/install-deps.sh GROUP...).
std::set<std::string> groups_of(const std::string& target) {
    const std::string makefile = test_files::read_file(test_files::source_path("Makefile"));
    std::smatch m;
    std::set<std::string> groups;
    if (!std::regex_search(makefile, m,
                           std::regex("\n" + target + ":[^\n]*\n\t@bash scripts/install-deps.sh ([^\n]*)")))
        return groups;
    std::istringstream words(m[1].str());
    for (std::string g; words >> g;) groups.insert(g);
    return groups;
}

std::set<std::string> packages_of(const std::set<std::string>& groups) {
    std::set<std::string> packages;
    for (const std::string& g : groups) {
        std::istringstream lines(test_files::read_file(test_files::source_path("scripts/deps/" + g + ".list")));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string p;
            if (words >> p && p[0] != '#') packages.insert(p);
        }
    }
    return packages;
}

// The names of Build-Depends, without versions and build profiles.
std::set<std::string> build_depends() {
    const std::string control = test_files::read_file(test_files::source_path("debian/control"));
    std::smatch m;
    std::set<std::string> names;
    if (!std::regex_search(control, m, std::regex("\nBuild-Depends:((?:[^\n]*\n[ \t][^\n]*)*[^\n]*)"))) return names;
    std::istringstream items(m[1].str());
    for (std::string item; std::getline(items, item, ',');) {
        std::istringstream words(item);
        std::string name;
        if (!(words >> name)) continue;
        if (name == "debhelper-compat") name = "debhelper";
        names.insert(name);
    }
    return names;
}

TEST(DepsLists, WhatThePackageBuildNeedsIsInstalledByTheSetUp) {
    std::set<std::string> needed = build_depends();
    ASSERT_GE(needed.size(), 10u);
    ASSERT_TRUE(needed.count("libgtest-dev"));
    needed.insert("build-essential");
    for (const char* target : {"deps-deb", "deps-test"}) {
        const std::set<std::string> groups = groups_of(target);
        ASSERT_FALSE(groups.empty()) << target;
        const std::set<std::string> installed = packages_of(groups);
        for (const std::string& p : needed) EXPECT_TRUE(installed.count(p)) << p << " is not installed by " << target;
    }
}

}  // namespace
