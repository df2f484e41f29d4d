// A new directory of one test's own, removed with all in it at the end of its
// scope. The plain and the sanitized build run the same tests at the same
// time on one machine, so a fixed name below the temporary directory would be
// written and removed by both.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace testing_support {

class ScratchDir {
public:
    explicit ScratchDir(const std::string& what) {
        std::string name = testing::TempDir() + "oddball-" + what + "-XXXXXX";
        if (!mkdtemp(name.data())) throw std::runtime_error("cannot make " + name + ": " + std::strerror(errno));
        path_ = name;
    }
    ScratchDir(ScratchDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace testing_support
