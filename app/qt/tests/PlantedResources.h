#pragma once
// Files planted beside the test program for one test: the resource folders there come before the
// source tree's, so a planted toolbar or drawing is found; each is removed afterwards. Names are
// the test's own, so that tests running at the same time see none of them.
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/files/utDataFolders.h"

struct PlantedResources {
    PlantedResources() = default;
    PlantedResources(const PlantedResources&) = delete;
    PlantedResources& operator=(const PlantedResources&) = delete;
    void Plant(const std::string& type, const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path file = std::filesystem::path(GetProgramFolder()) / "resources" / type / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        files.push_back(file);
    }
    ~PlantedResources()
    {
        std::error_code ignored;
        for (const std::filesystem::path& file : files)
            std::filesystem::remove(file, ignored);
    }
    std::vector<std::filesystem::path> files;
};
