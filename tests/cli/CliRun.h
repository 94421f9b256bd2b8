#pragma once
// One in-process run of sonalis-cli, and a fixture giving each test its own
// folder with a fresh settings file, shared by the command-line tests.
#include "Commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace sonalis::clitest {

struct CliRun {
    int code;
    std::string out, err;
};

inline CliRun Cli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = cli::RunCli(args, out, err);
    return {code, out.str(), err.str()};
}

class CliFolderTest : public ::testing::Test {
protected:
    explicit CliFolderTest(std::string prefix, std::string fileName = "fresh.eqs")
        : prefix_(std::move(prefix)), fileName_(std::move(fileName)) {}

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              (prefix_ + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        eqs = (dir / fileName_).string();
        ASSERT_EQ(Cli({"new", "-o", eqs}).code, 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
    std::string eqs;

private:
    std::string prefix_, fileName_;
};

} // namespace sonalis::clitest
