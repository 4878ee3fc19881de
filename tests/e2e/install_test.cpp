// The installed tree as a packager and a desktop meet it: cmake's install of
// this build into a temporary prefix (and under DESTDIR), checked with the
// freedesktop tools and man, then the uninstall script that `make uninstall`
// runs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "driver/keys.h"
#include "driver/options.h"
#include "e2e/harness.h"
#include "support/text.h"

namespace fs = std::filesystem;

namespace {

struct Ran {
    int status;
    std::string out, err;
};

// One shell command, its streams kept apart.
Ran run(const std::string& command, const std::string& scratch)
{
    const std::string out = scratch + "/out.txt", err = scratch + "/err.txt";
    const int raw = std::system((command + " >" + out + " 2>" + err).c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, e2e::read_file(out), e2e::read_file(err)};
}

std::set<std::string> files_under(const std::string& root)
{
    std::set<std::string> files;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(root, ignored))
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
    return files;
}

// Width and height from a PNG's header.
std::pair<int, int> png_size(const std::string& data)
{
    if (data.size() < 24 || data.compare(1, 3, "PNG") != 0) return {0, 0};
    auto word = [&](size_t at) {
        int v = 0;
        for (size_t i = 0; i < 4; i++) v = v << 8 | static_cast<unsigned char>(data[at + i]);
        return v;
    };
    return {word(16), word(20)};
}

// Every file and folder under root (none when root is not there).
std::set<std::string> entries_under(const std::string& root)
{
    std::set<std::string> entries;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(root, ignored))
        entries.insert(fs::relative(entry.path(), root).string());
    return entries;
}

// What `make install` and `make uninstall` run, on this build.
std::string install_command(const std::string& what, const std::string& destdir, const std::string& prefix)
{
    return "DESTDIR='" + destdir + "' '" + QUON_SOURCE_DIR + "/tools/" + what + ".sh' '" + QUON_BUILD_DIR + "' '" +
           prefix + "'";
}

const char* const METAINFO = "share/metainfo/org.example.quon.quondemo.metainfo.xml";

}  // namespace

TEST(Install, TheInstalledTreeValidatesRunsAndUninstallsToNothing)
{
    const std::string scratch = e2e::make_temp_dir();
    for (const auto& [tool, says] : {std::pair{"cmake --version", "cmake version"},
                                     {"desktop-file-validate --help", "desktop-file"},
                                     {"appstreamcli --version", "AppStream version"},
                                     {"man --version", "man "}})
        ASSERT_NE(run(tool, scratch).out.find(says), std::string::npos) << tool << " is not the tool expected";

    const std::set<std::string> expected = {
        "bin/quondemo",
        "share/man/man6/quondemo.6",
        "share/applications/quondemo.desktop",
        METAINFO,
        "share/icons/hicolor/48x48/apps/quondemo.png",
        "share/icons/hicolor/64x64/apps/quondemo.png",
        "share/icons/hicolor/128x128/apps/quondemo.png",
        "share/icons/hicolor/256x256/apps/quondemo.png",
        "share/xscreensaver/config/quondemo.xml",
    };
    // Everything the install writes lands under `tree`.
    const std::string tree = scratch + "/tree";
    struct Case {
        std::string prefix, destdir;
    } cases[] = {{tree + "/prefix", ""}, {"/usr/local", tree}};
    for (const Case& c : cases) {
        SCOPED_TRACE("prefix " + c.prefix + " DESTDIR " + c.destdir);
        const Ran installed = run(install_command("install", c.destdir, c.prefix), scratch);
        ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
        const std::string root = c.destdir + c.prefix;
        EXPECT_EQ(files_under(root), expected);
        EXPECT_EQ(files_under(tree).size(), expected.size()) << "nothing outside the prefix (under DESTDIR)";
        // The entry starts the program where it was put, not through PATH.
        EXPECT_NE(e2e::read_file(root + "/share/applications/quondemo.desktop").find("\nExec=" + c.prefix + "/bin/quondemo\n"),
                  std::string::npos);

        for (int size : {48, 64, 128, 256}) {
            const std::string icon = root + "/share/icons/hicolor/" + std::to_string(size) + "x" +
                                     std::to_string(size) + "/apps/quondemo.png";
            EXPECT_EQ(png_size(e2e::read_file(icon)), std::make_pair(size, size)) << icon;
        }
        const Ran desktop = run("desktop-file-validate '" + root + "/share/applications/quondemo.desktop'", scratch);
        EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
        EXPECT_EQ(desktop.out + desktop.err, "") << "not even a hint";
        const Ran appstream = run("appstreamcli validate --no-net --pedantic '" + root + "/" + METAINFO + "'", scratch);
        EXPECT_EQ(appstream.status, 0) << appstream.out << appstream.err;
        const Ran whole = run("appstreamcli validate-tree --no-net '" + root + "'", scratch);
        EXPECT_EQ(whole.status, 0) << whole.out << whole.err;
        const std::string release = std::string("<release version=\"") + QUONDEMO_VERSION + "\"";
        EXPECT_NE(e2e::read_file(root + "/" + METAINFO).find(release), std::string::npos);

        const Ran version = run("'" + root + "/bin/quondemo' --version", scratch);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string("quondemo ") + QUONDEMO_VERSION + "\n");

        // The page renders without a warning and tells every option and key
        // as the program's own tables do.
        const std::string man = "LC_ALL=C MANWIDTH=100 man --warnings -l ";
        const Ran page = run(man + "'" + root + "/share/man/man6/quondemo.6'", scratch);
        EXPECT_EQ(page.status, 0);
        EXPECT_EQ(page.err, "");
        const std::string text = flowed(page.out);
        for (const char* section :
             {"NAME", "SYNOPSIS", "OPTIONS", "KEYS", "SOUND", "FILES", "EXIT STATUS", "ENVIRONMENT"})
            EXPECT_NE(page.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;
        for (size_t i = 0; i < OPTION_COUNT; i++) {
            const OptionEntry& e = OPTION_TABLE[i];
            const std::string line =
                std::string("--") + e.name + (e.value ? std::string(" ") + e.value : "") + " " + e.does;
            EXPECT_NE(text.find(flowed(line)), std::string::npos) << "the page lacks: " << line;
        }
        for (size_t i = 0; i < KEY_COMMAND_COUNT; i++) {
            const std::string line = std::string(KEY_COMMANDS[i].name) + " " + KEY_COMMANDS[i].does;
            EXPECT_NE(text.find(" " + line + " "), std::string::npos) << "the page lacks: " << line;
        }
        for (const char* words : {"/dev/dsp", "frame-NNNNN.ppm", "quon-NNNNN.png", "DISPLAY", "HOME"})
            EXPECT_NE(text.find(words), std::string::npos) << words;
        EXPECT_NE(page.out.find(std::string("quondemo ") + QUONDEMO_VERSION), std::string::npos);

        const Ran removed = run(install_command("uninstall", c.destdir, c.prefix), scratch);
        EXPECT_EQ(removed.status, 0) << removed.err;
        // Not a file, not a folder the install made: the stage is empty, a
        // prefix the install made is gone.
        EXPECT_EQ(entries_under(tree), std::set<std::string>{}) << "uninstall left something behind";
        EXPECT_EQ(fs::exists(tree), !c.destdir.empty());
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

// The icons are made from the program's own start-up picture (by
// tools/make-icons.sh): the 256-pixel one is that picture, pixel for pixel,
// as --capture writes the first presented frame.
TEST(Install, TheLargestIconIsTheStartUpPicture)
{
    const std::string scratch = e2e::make_temp_dir();
    ASSERT_NE(run("pngtopnm --version", scratch).err.find("Netpbm"), std::string::npos) << "needs netpbm's pngtopnm";
    const Ran icon = run(std::string("pngtopnm '") + QUON_SOURCE_DIR + "/data/icons/quondemo-256.png'", scratch);
    ASSERT_EQ(icon.status, 0) << icon.err;
    const size_t raster = 256 * 256 * 3;
    ASSERT_GE(icon.out.size(), raster);

    const std::string frames = scratch + "/frames";
    fs::create_directory(frames);
    std::string first;
    {
        e2e::Xvfb server;
        ASSERT_TRUE(server.ok());
        e2e::Demo demo(server.name(), {"--capture"}, {}, frames);
        // The start-up picture is whole once the next frame has been begun.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(frames + "/frame-00002.ppm") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        first = e2e::read_file(frames + "/frame-00001.ppm");
        ASSERT_GE(first.size(), raster) << demo.stderr_text();
    }
    EXPECT_TRUE(first.compare(first.size() - raster, raster, icon.out, icon.out.size() - raster, raster) == 0)
        << "data/icons/ no longer shows the start-up picture: run tools/make-icons.sh";
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

// An uninstall removes only what its own install wrote: after a staged
// install, a plain uninstall of the same prefix touches nothing of another
// installation there; a file changed since the install stops the
// uninstall before anything is removed.
TEST(Install, AnUninstallRemovesNothingItDidNotWrite)
{
    const std::string scratch = e2e::make_temp_dir();
    const std::string stage = scratch + "/stage", prefix = scratch + "/usr";
    ASSERT_EQ(run(install_command("install", stage, prefix), scratch).status, 0);
    // Another installation at the prefix itself, not made by this build.
    fs::create_directories(prefix + "/bin");
    fs::create_directories(prefix + "/share/man/man6");
    for (const char* file : {"/bin/quondemo", "/share/man/man6/quondemo.6"})
        std::ofstream(prefix + file) << "another installation's " << file;
    const std::set<std::string> other = entries_under(prefix);

    const Ran plain = run(install_command("uninstall", "", prefix), scratch);
    EXPECT_EQ(plain.status, 1);
    EXPECT_NE(plain.err.find("nothing was installed to PREFIX=" + prefix), std::string::npos) << plain.err;
    EXPECT_EQ(entries_under(prefix), other);
    EXPECT_EQ(e2e::read_file(prefix + "/bin/quondemo"), "another installation's /bin/quondemo");

    // A file of the stage changed since: nothing goes.
    const std::set<std::string> staged = entries_under(stage);
    std::ofstream(stage + prefix + "/share/man/man6/quondemo.6", std::ios::app) << ".\\\" edited\n";
    const Ran refused = run(install_command("uninstall", stage, prefix), scratch);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("not the file that was installed: " + stage + prefix + "/share/man/man6/quondemo.6"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(entries_under(stage), staged);

    // Put back as installed, the stage uninstalls to nothing.
    fs::remove_all(stage);
    ASSERT_EQ(run(install_command("install", stage, prefix), scratch).status, 0);
    const Ran removed = run(install_command("uninstall", stage, prefix), scratch);
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(entries_under(stage), std::set<std::string>{});
    EXPECT_EQ(entries_under(prefix), other);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

// The manifest lies in a build tree anyone may have written to, and the
// uninstall may run as root: an entry outside DESTDIR/PREFIX, or with "..",
// is refused with one line each even when its SHA-256 matches, and nothing
// is removed.
TEST(Install, AnUninstallRefusesEntriesOutsideItsPrefix)
{
    const std::string scratch = e2e::make_temp_dir();
    const std::string stage = scratch + "/stage", prefix = "/usr/local";
    ASSERT_EQ(run(install_command("install", stage, prefix), scratch).status, 0);
    const std::string victim = scratch + "/victim.txt", folder = scratch + "/folder";
    std::ofstream(victim) << "not the install's\n";
    fs::create_directories(folder);
    const std::string sum = run("sha256sum '" + victim + "' | cut -c1-64", scratch).out.substr(0, 64);
    std::string manifest;
    for (const auto& entry : fs::directory_iterator(std::string(QUON_BUILD_DIR) + "/install-manifests"))
        if (e2e::read_file(entry.path()).find("destdir\t" + stage + "\n") != std::string::npos) manifest = entry.path();
    ASSERT_NE(manifest, "");
    const std::string lines[] = {
        "file\t" + sum + "\t" + victim,                 // absolute, outside
        "file\t" + sum + "\t/../victim.txt",            // above DESTDIR
        "file\t" + sum + "\t" + prefix + "/../../victim.txt",
        "dir\t/../folder",
        "dir\t" + prefix + "/bin/../../../folder",
    };
    {
        std::ofstream out(manifest, std::ios::app);
        for (const std::string& line : lines) out << line << "\n";
    }
    const std::set<std::string> staged = entries_under(stage);
    const Ran refused = run(install_command("uninstall", stage, prefix), scratch);
    EXPECT_EQ(refused.status, 1);
    for (const std::string& line : lines) {
        const std::string entry = line.substr(line.rfind('\t') + 1);
        EXPECT_NE(refused.err.find("refused: " + entry + " is not a path under " + stage + prefix + "/"), std::string::npos)
            << refused.err;
    }
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), std::size(lines) + 1) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_TRUE(fs::exists(folder));
    EXPECT_EQ(entries_under(stage), staged);
    fs::remove(manifest);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

// An install over an earlier one to the same place keeps the folders the
// first made, so the uninstall still takes them.
TEST(Install, InstallingTwiceStillUninstallsToNothing)
{
    const std::string scratch = e2e::make_temp_dir();
    const std::string stage = scratch + "/stage";
    for (int i = 0; i < 2; i++) ASSERT_EQ(run(install_command("install", stage, "/usr/local"), scratch).status, 0);
    const Ran removed = run(install_command("uninstall", stage, "/usr/local"), scratch);
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(entries_under(stage), std::set<std::string>{});
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}
