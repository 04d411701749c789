// The generator accepts exactly the interface's file set (unless lenient), refuses anything else
// with a message naming each problem, and writes digests in module order and a full depfile.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fixture_files.hpp"
#include "temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    // This stays -1 when the tool cannot be started or does not exit normally, for example when
    // killed by a signal.
    int exit_code = -1;
    std::string error_output;
};

RunResult run_tool(const std::vector<std::string>& args) {
    // g_spawn_sync takes non-const gchar pointers and a null-terminated argv. The pointers point
    // into args, which outlives the call.
    std::vector<gchar*> argv{const_cast<gchar*>(VELMOR_EMBED_TOOL)};
    for (const std::string& arg : args) argv.push_back(const_cast<gchar*>(arg.c_str()));
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    RunResult result;
    // G_SPAWN_DEFAULT does not search PATH, so the tool is run from the location given.
    if (g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
                     &status, &error) == FALSE) {
        ADD_FAILURE() << "cannot start the tool: " << error->message;
        g_error_free(error);
        return result;
    }
    // A normal exit gives its status; death by a signal gives -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.error_output = err != nullptr ? err : "";
    // Standard output is captured but not used.
    g_free(out);
    g_free(err);
    return result;
}

std::string text_of(const fs::path& path) {
    const auto bytes = velmor::test::file_bytes(path);
    return {bytes.begin(), bytes.end()};
}

// The file set the tool accepts: two pages, the logo, two style sheets and three scripts, each
// with an eight-character hash of letters, digits, '_' or '-'.
const std::vector<std::string> interface_set = {
    "index.html",
    "about.html",
    "velmor_logo_1024_square.png",
    "assets/index-AbCd1234.css",
    "assets/main-EfGh5678.css",
    "assets/main-Ij_k9012.js",
    "assets/index-Mn-o3456.js",
    "assets/about-Pq7r8sTu.js",
};

// Takes the list by value and returns the altered copy, so interface_set itself never changes.
std::vector<std::string> with(std::vector<std::string> names, const std::string& added) {
    names.push_back(added);
    return names;
}

std::vector<std::string> without(std::vector<std::string> names, std::string_view removed) {
    std::erase(names, removed);
    return names;
}

class EmbedTool : public testing::Test {
  protected:
    void SetUp() override {
        input_ = root_ / "dist";
        output_ = root_ / "out" / "embedded.cpp";
    }

    // Each file holds its own name, so every file and digest differs.
    void make_input(const std::vector<std::string>& names) {
        // The folder is created even for an empty list, so "an empty folder" tests a folder that
        // exists.
        fs::create_directories(input_);
        for (const std::string& name : names) {
            fs::create_directories((input_ / name).parent_path());
            std::ofstream(input_ / name) << "contents of " << name << "\n";
        }
    }

    // Passes the four required options, then any extras; the icon defaults to the committed PNG.
    RunResult embed(std::vector<std::string> extra = {},
                    const fs::path& icon = VELMOR_WINDOW_ICON_PNG) {
        std::vector<std::string> args = {"--input",     input_.string(),   "--icon",
                                         icon.string(), "--output",        output_.string(),
                                         "--depfile",   depfile().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_tool(args);
    }

    // The depfile is written next to the output, with ".d" appended.
    fs::path depfile() const { return output_.string() + ".d"; }

    velmor::test_support::TempFolder folder_{"velmor-embed"};
    const fs::path root_ = folder_.path();
    fs::path input_;
    fs::path output_;
};

// One refused file set, with the texts its error must contain.
struct FileSetCase {
    std::string_view name;
    std::vector<std::string> files;
    std::vector<std::string_view> problems;  // each must appear in the message
};

TEST_F(EmbedTool, RefusesAnyOtherFileSetNamingEachProblem) {
    // A missing or unmatched file is named with its hash shown as XXXXXXXX. Two style sheets that
    // match the same pattern are listed together on one line.
    const FileSetCase cases[] = {
        {"a module missing",
         without(interface_set, "assets/about-Pq7r8sTu.js"),
         {"missing assets/about-XXXXXXXX.js"}},
        {"an extra script", with(interface_set, "assets/x.js"), {"unexpected assets/x.js"}},
        {"an extra image", with(interface_set, "favicon.svg"), {"unexpected favicon.svg"}},
        {"a page in the wrong folder",
         with(without(interface_set, "index.html"), "assets/index.html"),
         {"unexpected assets/index.html", "missing index.html"}},
        {"a hash of seven characters",
         with(without(interface_set, "assets/main-Ij_k9012.js"), "assets/main-Ij_k901.js"),
         {"unexpected assets/main-Ij_k901.js", "missing assets/main-XXXXXXXX.js"}},
        {"a hash with a dot",
         with(without(interface_set, "assets/main-EfGh5678.css"), "assets/main-EfG.5678.css"),
         {"unexpected assets/main-EfG.5678.css", "missing assets/main-XXXXXXXX.css"}},
        {"two builds' style sheets",
         with(interface_set, "assets/main-Zz999999.css"),
         {"more than one assets/main-XXXXXXXX.css: assets/main-EfGh5678.css "
          "assets/main-Zz999999.css"}},
        {"an empty folder", {}, {"missing index.html", "missing assets/about-XXXXXXXX.js"}},
    };
    for (const FileSetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The input is reset between cases. A case that wrongly wrote the output would also fail
        // the check in every later case.
        fs::remove_all(input_);
        make_input(c.files);
        const RunResult result = embed();
        EXPECT_NE(result.exit_code, 0);
        EXPECT_NE(result.error_output.find("does not have the expected files"), std::string::npos)
            << result.error_output;
        for (const std::string_view problem : c.problems) {
            EXPECT_NE(result.error_output.find(problem), std::string::npos)
                << "no \"" << problem << "\" in: " << result.error_output;
        }
        // A refused set must leave no output behind.
        EXPECT_FALSE(fs::exists(output_));
    }
}

TEST_F(EmbedTool, AcceptsTheInterfaceSetAndOrdersTheDigestsAboutSharedMain) {
    make_input(interface_set);
    const RunResult result = embed();
    ASSERT_EQ(result.exit_code, 0) << result.error_output;

    const std::string source = text_of(output_);
    // previous starts at 0 and the check is GT, so the first digest must also come after the start
    // of the text.
    std::size_t previous = 0;
    for (const std::string_view module :
         {"assets/about-Pq7r8sTu.js", "assets/index-Mn-o3456.js", "assets/main-Ij_k9012.js"}) {
        const std::string digest =
            velmor::test::sha256_digest_text(velmor::test::file_bytes(input_ / module));
        // Each script's digest is found as a {"script", "<digest>"} entry and must come after the
        // one before: about, then index, then main.
        const std::size_t at = source.find("{\"script\", \"" + digest + "\"}");
        ASSERT_NE(at, std::string::npos) << module;
        EXPECT_GT(at, previous) << module << " out of order";
        previous = at;
    }
    for (const std::string& name : interface_set) {
        // Every file appears under a path that starts with '/'.
        EXPECT_NE(source.find("\"/" + name + "\""), std::string::npos) << name;
    }

    // "output: input input ...", continued over lines ending in "\".
    std::istringstream dependencies(text_of(depfile()));
    std::string target;
    // The first word is the target, followed by a colon.
    dependencies >> target;
    EXPECT_EQ(target, output_.string() + ":");
    std::set<std::string> inputs;
    for (std::string word; dependencies >> word;) {
        // The lone backslashes that continue lines are not inputs.
        if (word != "\\") inputs.insert(word);
    }
    // The expected dependencies are the input folder, its assets folder, the icon and every file.
    std::set<std::string> expected = {input_.string(), (input_ / "assets").string(),
                                      VELMOR_WINDOW_ICON_PNG};
    for (const std::string& name : interface_set) expected.insert((input_ / name).string());
    EXPECT_EQ(inputs, expected);
}

TEST_F(EmbedTool, LenientModeEmbedsWhateverTheFolderHolds) {
    // Neither name belongs to the interface set, and one is two folders deep.
    make_input({"page.html", "deep/er/x.js"});
    const RunResult result = embed({"--lenient"});
    ASSERT_EQ(result.exit_code, 0) << result.error_output;
    const std::string source = text_of(output_);
    EXPECT_NE(source.find("\"/deep/er/x.js\""), std::string::npos);
    EXPECT_NE(source.find("\"/page.html\""), std::string::npos);
}

TEST_F(EmbedTool, RefusesBadIconsAndBadArguments) {
    make_input(interface_set);
    const fs::path fixture = velmor::test::fixture_folder();
    // Each case runs the tool while the array is built, before any check; none of the runs may
    // create the output.
    const struct {
        std::string_view name;
        RunResult result;
        std::string_view message;
    } cases[] = {
        {"an icon of another size", embed({}, fixture / "logo.png"),
         "is 3 x 2 pixels, not 32 x 32"},
        {"an icon that is no PNG", embed({}, fixture / "index.html"), "cannot read icon"},
        {"a missing icon", embed({}, root_ / "none.png"), "cannot read icon"},
        {"an unknown option", embed({"--quality", "5"}), "unknown option --quality"},
        {"no output", run_tool({"--input", input_.string()}), "are required"},
        {"a missing input folder",
         run_tool({"--input", (root_ / "none").string(), "--icon", VELMOR_WINDOW_ICON_PNG,
                   "--output", output_.string()}),
         "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.result.exit_code, 0);
        EXPECT_NE(c.result.error_output.find(c.message), std::string::npos)
            << c.result.error_output;
    }
    EXPECT_FALSE(fs::exists(output_));
}

}  // namespace
