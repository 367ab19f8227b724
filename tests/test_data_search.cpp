// Where the program finds its data without --data, and what it says when it cannot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files/data_search.h"
#include "program_run.h"
#include "show_run_test.h"

namespace fs = std::filesystem;

namespace {

// Tests the search for the show's data at two levels. First the list of candidate directories is
// checked on its own, built from an environment value, the program's directory and an installed
// directory. Then the real program runs through the shell from a scratch directory, where a table
// of cases varies which places hold data and the exit status and messages are compared.
TEST(DataSearch, PlacesInTheirOrder) {
    const auto places = data_search_places("/env", "/opt/q/bin", "/usr/share/quillon");
    ASSERT_EQ(places.size(), 5u);
    EXPECT_EQ(places[0].dir, "/env");
    EXPECT_EQ(places[1].dir, "data");
    EXPECT_EQ(places[2].dir, "/opt/q/bin/data");
    EXPECT_EQ(places[3].dir, "/opt/q/share/quillon");
    EXPECT_EQ(places[4].dir, "/usr/share/quillon");
    // From /usr/bin the sibling share directory is /usr/share/quillon, equal to the installed one,
    // so five places become four; the empty environment entry still counts.
    EXPECT_EQ(data_search_places("", "/usr/bin", "/usr/share/quillon").size(), 4u) << "the same place once";
    EXPECT_EQ(data_search_places("", "/b", "/i")[0].dir, "") << "an empty QUILLON_DATA names nothing";
    EXPECT_EQ(data_search_places(nullptr, "/b", "/i")[0].dir, "");
    EXPECT_TRUE(data_search_holds_show(QUILLON_DATA_DIR));
    EXPECT_FALSE(data_search_holds_show(QUILLON_SOURCE_DIR));
    EXPECT_FALSE(data_search_holds_show(""));
}

class DataSearchRun : public show_run_test {
protected:
    DataSearchRun() : show_run_test("data_search_") {}
    void SetUp() override {
        show_run_test::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself before it touches dir.
        if (IsSkipped()) return;
        fs::create_directories(dir / "run");
        // A copy of the program with no data next to it.
        fs::copy_file(QUILLON_BIN, dir / "quillon");
    }
};

TEST_F(DataSearchRun, EachPlaceIsTriedInTurnAndDataIsTheOnlyOneWhenGiven) {
    const std::string data = shell_quote(QUILLON_DATA_DIR);
    const std::string quick = "--headless --nosound --part tunnelfx --keys 2:Escape";
    struct {
        const char* name;
        std::string env, args;
        bool copied;       // the copy without data next to it, else the build tree's program
        bool local_data;   // run/data is the show's data
        int status;
    } cases[] = {
        {"environment", "QUILLON_DATA=" + data, quick, true, false, 0},
        {"current directory after an empty environment", "QUILLON_DATA=/nonexistent", quick, true, true, 0},
        {"next to the program", "QUILLON_DATA=", quick, false, false, 0},
        {"nowhere", "QUILLON_DATA=", quick, true, false, 1},
        {"--data only", "QUILLON_DATA=" + data, quick + " --data /nonexistent", true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share run, so a link left by an earlier one would supply data. This deletes
        // the link itself, not the directory it points to, and a missing link is no error.
        fs::remove(dir / "run/data");
        if (c.local_data) fs::create_directory_symlink(QUILLON_DATA_DIR, dir / "run/data");
        const std::string bin = c.copied ? (dir / "quillon").string() : std::string(QUILLON_BIN);
        // After the cd, both the relative data place and the two output files belong to run.
        const std::string cmd = "cd " + shell_quote((dir / "run").string()) + " && " + c.env + " " + shell_quote(bin) +
                                " " + c.args + " > out.txt 2> err.txt < /dev/null";
        const int raw = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), c.status);
        const std::string out = slurp(dir / "run/out.txt"), err = slurp(dir / "run/err.txt");
        if (c.status == 0) continue;
        if (std::string(c.name) == "nowhere") {
            // The places tried and what to do are the whole message: no loader ran.
            EXPECT_EQ(out, "") << out;
            EXPECT_EQ(err.find("cannot enter"), std::string::npos) << err;
            EXPECT_EQ(err.find("quillon.xm: "), std::string::npos) << err;
            EXPECT_TRUE(err.ends_with("or name it with --data DIR or QUILLON_DATA=DIR\n")) << err;
            EXPECT_NE(err.find("is in none of:"), std::string::npos) << err;
            // QUILLON_DATA is set but empty in this run, and the message has to report that as not
            // set.
            EXPECT_NE(err.find("$QUILLON_DATA                    (not set)"), std::string::npos) << err;
            EXPECT_NE(err.find((dir / "run/data").string()), std::string::npos) << err;
            EXPECT_NE(err.find((dir / "data").string()), std::string::npos) << err;
            EXPECT_NE(err.find("--data DIR"), std::string::npos) << err;
        } else {
            // The environment and run/data both lead to real data here, so status 1 shows that
            // neither is used once --data is given.
            EXPECT_NE(out.find("-- qbx DemoSystem Error:\n"), std::string::npos) << out;
            EXPECT_EQ(err.find("is in none of:"), std::string::npos) << "--data is not searched around";
            EXPECT_NE(err.find("/nonexistent"), std::string::npos) << err;
        }
    }
}

}  // namespace
