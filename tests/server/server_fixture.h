// Tests with real processes: a machine server for a fresh folder, the stand-in program that plays
// App registered as "App.exe", and helpers to read what a process printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "common/temp_folder.h"
#include "machine/control/server_client.h"

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = temp_.path();
        server_ = sim::control::ServerClient::StartServer(MODEM_SERVER_PROGRAM, folder_ + "/m");
        ASSERT_NE(server_, nullptr);
        ASSERT_TRUE(server_->RegisterProgram(L"App.exe", MODEM_STAND_IN_PROGRAM));
    }
    void TearDown() override {
        server_.reset();  // kills the server if the test did not stop it
    }

    // Starts the stand-in with these arguments; its output goes to a file named after `tag`.
    sim::control::ServerClient::Started Start(const std::wstring& args, const std::string& tag) {
        auto started = server_->StartProcess(L"C:\\Program Files\\Modem\\App.exe",
                                             L"\"C:\\Program Files\\Modem\\App.exe\" " + args,
                                             OutputPath(tag));
        EXPECT_TRUE(started.has_value());
        return started.value_or(sim::control::ServerClient::Started{});
    }
    // What the setup leaves on the disk for App: the drivers beside the programs' folder, the
    // skins and plug-ins in it, the programs' files; App.exe runs App.
    void InstallApp() {
        const std::filesystem::path assets = std::filesystem::path(MODEM_SOURCE_DIR) / "assets";
        const std::filesystem::path root = folder_ + "/m/C/Program Files/VARNI";
        std::filesystem::create_directories(root / "Bin");
        std::filesystem::copy(assets / "Driver", root / "Driver",
                              std::filesystem::copy_options::recursive);
        for (const char* folder : {"skin", "plugins"})
            std::filesystem::copy(assets / folder, root / "Bin" / folder,
                                  std::filesystem::copy_options::recursive);
        for (const char* program : {"Ulvane.exe", "App.exe"})
            std::ofstream(root / "Bin" / program) << "MZ";
        ASSERT_TRUE(server_->RegisterProgram(L"App.exe", MODEM_APP_PROGRAM));
    }
    // A start's output is a new file directly in the machine folder.
    std::string OutputPath(const std::string& tag) const { return folder_ + "/m/" + tag + ".out"; }
    std::string Output(const std::string& tag) const {
        std::ifstream in(OutputPath(tag));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempFolder temp_{"machine-server-test"};
    std::string folder_;
    std::unique_ptr<sim::control::ServerClient> server_;
};
