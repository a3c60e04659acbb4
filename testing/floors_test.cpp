// The floors of the program, checked on its sources: trelvox's folders stand
// one on another, and a room includes only headers of its own folder or of a
// folder below; pc/ includes nothing of the other folders, rootsort/ nothing
// of trelvox's, and the rooms with every pc/ header they reach include no
// system header beyond the few that the DOS build's own runtime gives
// (dosrt/include/). A header whose content is the platform's own
// ("far_pointer.h") must exist for Linux and for DOS alike. The two platform
// folders mirror each other: every Linux implementation of a pc/ service has
// its DOS twin of the same name, no room reaches into either folder, and only
// the DOS side reaches the DOS runtime.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string root = TRELVOX_SOURCE_DIR;

// trelvox's folders from the ground up, over pc/: the window library, the
// editor's own rooms, the disk and the file tools beside each other, and on
// top start-up and the command loop, which nothing includes.
const std::map<std::string, int> floors = {
    {"ui", 1}, {"core", 2}, {"disk", 3}, {"tools", 3}, {"app", 4},
};

struct Include {
    std::string name;
    bool system; // <...>
};

std::vector<Include> includes_of(const fs::path& file) {
    std::vector<Include> out;
    std::ifstream in(file);
    static const std::regex line(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::smatch m;
    for (std::string text; std::getline(in, text);)
        if (std::regex_search(text, m, line)) out.push_back({m[2], m[1] == "<"});
    return out;
}

// "core/page_view" for core/page_view.cpp or .h.
std::string room_of(const std::string& relative) {
    return relative.substr(0, relative.rfind('.'));
}

bool is_test_file(const std::string& name) {
    return name.find("_test.") != std::string::npos || name.find("fixture") != std::string::npos ||
           name.find("test_") != std::string::npos;
}

std::vector<std::string> sources_in(const std::string& dir) {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(root + "/" + dir)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || is_test_file(name)) continue;
        if (name.ends_with(".cpp") || name.ends_with(".h")) files.push_back(dir + "/" + name);
    }
    return files;
}

std::set<std::string> runtime_headers() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(root + "/dosrt/include")) names.insert(e.path().filename().string());
    return names;
}

// The platform's own headers, found beside the including pc/ header's
// folder in pc/linux/ and pc/dos/.
const std::vector<std::string> platform_dirs = {"pc/linux", "pc/dos"};

} // namespace

TEST(Floors, NoRoomIncludesAHeaderOfAHigherFloor) {
    int checked = 0;
    for (const auto& [dir, floor] : floors) {
        for (const std::string& file : sources_in(dir)) {
            for (const Include& inc : includes_of(root + "/" + file)) {
                if (inc.system || inc.name.starts_with("pc/")) continue;
                const std::string target = inc.name.substr(0, inc.name.find('/'));
                ASSERT_TRUE(floors.count(target)) << file << " includes " << inc.name;
                EXPECT_TRUE(target == dir || floors.at(target) < floor) << file << " includes " << inc.name;
                checked++;
            }
        }
    }
    EXPECT_GT(checked, 50);
}

TEST(Floors, PcAndRootsortKeepToThemselves) {
    for (const char* dir : {"pc", "pc/linux", "pc/dos"}) {
        for (const std::string& file : sources_in(dir)) {
            for (const Include& inc : includes_of(root + "/" + file)) {
                if (!inc.system && inc.name.find('/') != std::string::npos) {
                    const bool dos = std::string(dir) == "pc/dos" && inc.name.starts_with("dosrt/");
                    EXPECT_TRUE(inc.name.starts_with("pc/") || dos) << file << " includes " << inc.name;
                }
            }
        }
    }
    // The pass both builds share includes its own headers only; each
    // platform's entry and disk access may add the libraries it links: the
    // fault plan, the reading of drive values and the identity of disks on
    // Linux, the interrupt call and the questions put to DOS on DOS.
    const std::map<std::string, std::set<std::string>> reaches = {
        {"rootsort", {}},
        {"rootsort/linux", {"pc/linux/fault.h", "pc/drive_value.h", "pc/linux/disk_identity.h"}},
        {"rootsort/dos", {"dosrt/interrupt.h", "pc/dos/dos_questions.h"}},
    };
    for (const auto& [dir, allowed] : reaches) {
        for (const std::string& file : sources_in(dir)) {
            for (const Include& inc : includes_of(root + "/" + file)) {
                if (inc.system) continue;
                if (inc.name.find('/') != std::string::npos) {
                    EXPECT_TRUE(allowed.count(inc.name)) << file << " includes " << inc.name;
                } else if (dir == "rootsort") {
                    EXPECT_TRUE(fs::exists(root + "/rootsort/" + inc.name)) << file << " includes " << inc.name;
                }
            }
        }
    }
}

TEST(Floors, RoomsNeedNoMoreThanTheDosRuntimeGives) {
    const std::set<std::string> allowed = runtime_headers();
    ASSERT_TRUE(allowed.count("cstring"));
    // Every room, and every pc/ header reached from one, transitively.
    std::vector<std::string> todo;
    for (const auto& [dir, floor] : floors)
        for (const std::string& file : sources_in(dir))
            if (file != "app/main.cpp") todo.push_back(file); // the Linux entry
    todo.push_back("pc/drive_value.cpp"); // both builds compile it
    for (const std::string& file : sources_in("rootsort")) todo.push_back(file); // the pass of both builds
    std::set<std::string> seen;
    while (!todo.empty()) {
        const std::string file = todo.back();
        todo.pop_back();
        if (!seen.insert(file).second) continue;
        const std::string dir = file.substr(0, file.rfind('/'));
        for (const Include& inc : includes_of(root + "/" + file)) {
            if (inc.system) {
                EXPECT_TRUE(allowed.count(inc.name)) << file << " includes <" << inc.name
                                                     << ">, which the DOS build lacks";
                continue;
            }
            if (inc.name.starts_with("pc/dos/")) continue; // the DOS entry's own
            if (inc.name.starts_with("pc/linux/")) continue; // the Linux entry's own
            if (fs::exists(root + "/" + inc.name)) {
                if (inc.name.starts_with("pc/")) todo.push_back(inc.name);
            } else if (fs::exists(root + "/" + dir + "/" + inc.name)) {
                todo.push_back(dir + "/" + inc.name);
            } else {
                // A platform header: one for each build.
                for (const std::string& p : platform_dirs) {
                    EXPECT_TRUE(fs::exists(root + "/" + p + "/" + inc.name))
                        << file << " includes " << inc.name << ", missing in " << p;
                    todo.push_back(p + "/" + inc.name);
                }
            }
        }
    }
}

// Rooms of one floor may call one another, but never round in a circle: a
// room and a room it reaches must not reach it back, so each can be read,
// and tested, from the ground up.
TEST(Floors, NoCircleBetweenRooms) {
    std::map<std::string, std::set<std::string>> calls;
    for (const char* dir : {"ui", "core", "disk", "tools", "app", "pc", "pc/linux", "pc/dos", "dosrt", "rootsort",
                            "rootsort/linux", "rootsort/dos"}) {
        for (const std::string& file : sources_in(dir)) {
            const std::string room = room_of(file);
            calls[room];
            for (const Include& inc : includes_of(root + "/" + file)) {
                if (inc.system || !fs::exists(root + "/" + inc.name)) continue;
                const std::string target = room_of(inc.name);
                if (target != room) calls[room].insert(target);
            }
        }
    }
    // Depth-first, with the path so far: a room met again on its own path
    // closes a circle.
    std::map<std::string, int> state; // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& room) {
        state[room] = 1;
        path.push_back(room);
        for (const std::string& next : calls[room]) {
            if (state[next] == 1) {
                std::string circle;
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
                    circle += *it + " -> ";
                ADD_FAILURE() << "circle: " << circle << next;
            } else if (state[next] == 0) {
                visit(next);
            }
        }
        path.pop_back();
        state[room] = 2;
    };
    for (const auto& [room, targets] : calls)
        if (state[room] == 0) visit(room);
}

// A service is a header in pc/ and one file of the same name in each
// platform folder. A few Linux files are stand-in machinery of their own
// that a PC has in hardware: the cells' memory.
TEST(Floors, EveryLinuxServiceHasItsDosTwin) {
    const std::set<std::string> linux_only = {"screen_memory"};
    int services = 0;
    for (const std::string& file : sources_in("pc/linux")) {
        if (!file.ends_with(".cpp")) continue;
        const std::string name = room_of(file).substr(std::string("pc/linux/").size());
        if (!fs::exists(root + "/pc/" + name + ".h") || linux_only.count(name)) continue;
        services++;
        EXPECT_TRUE(fs::exists(root + "/pc/dos/" + name + ".cpp")) << file << " has no twin pc/dos/" << name << ".cpp";
    }
    for (const std::string& file : sources_in("pc/dos")) {
        if (!file.ends_with(".cpp")) continue;
        const std::string name = room_of(file).substr(std::string("pc/dos/").size());
        if (!fs::exists(root + "/pc/" + name + ".h")) continue;
        EXPECT_TRUE(fs::exists(root + "/pc/linux/" + name + ".cpp")) << file << " has no twin pc/linux/" << name << ".cpp";
    }
    EXPECT_GE(services, 10);
}

// The rooms know no platform: only the two entry points, which start the
// program on a terminal or on a PC, include anything of pc/linux/ or pc/dos/.
TEST(Floors, NoRoomReachesIntoAPlatformFolder) {
    const std::set<std::string> entries = {"app/main.cpp", "app/dos_main.cpp"};
    for (const auto& [dir, floor] : floors)
        for (const std::string& file : sources_in(dir))
            for (const Include& inc : includes_of(root + "/" + file))
                if (!inc.system && (inc.name.starts_with("pc/linux/") || inc.name.starts_with("pc/dos/"))) {
                    EXPECT_TRUE(entries.count(file)) << file << " includes " << inc.name;
                }
}

// The DOS runtime is the DOS side's C library: reached from pc/dos/ and
// rootsort/dos/ (and by the small DOS programs of the tests and benchmarks,
// which are DOS programs themselves), never from anything else.
TEST(Floors, OnlyTheDosSideReachesTheDosRuntime) {
    const std::vector<std::string> dos_side = {"pc/dos/", "rootsort/dos/", "dosrt/", "testing/dos/com/",
                                               "bench/dos/tvbench"};
    int checked = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string path = e.path().string();
        if (!e.is_regular_file() || path.find("/build/") != std::string::npos ||
            path.find("/.git/") != std::string::npos)
            continue;
        if (!(path.ends_with(".cpp") || path.ends_with(".h") || path.ends_with(".S"))) continue;
        const std::string rel = path.substr(root.size() + 1);
        bool allowed = false;
        for (const std::string& d : dos_side) allowed |= rel.starts_with(d);
        checked++;
        for (const Include& inc : includes_of(path))
            if (!inc.system && inc.name.starts_with("dosrt/")) {
                EXPECT_TRUE(allowed) << rel << " includes " << inc.name;
            }
    }
    EXPECT_GT(checked, 100);
}
