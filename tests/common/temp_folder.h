// A fresh folder under /tmp for one test, removed with all it holds when the test is done.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        path_ = mkdtemp(pattern.data()) != nullptr ? pattern : "/nonexistent";
    }
    ~TempFolder() {
        std::error_code ec;
        if (path_ != "/nonexistent") std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
