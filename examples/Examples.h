#pragma once
// The example programs: each builds some geometry, runs the engine on it and writes pictures
// (or machine files) into a folder, returning the paths of the files it wrote (it throws std::runtime_error when a
// file cannot be written).

#include <filesystem>
#include <vector>

std::vector<std::filesystem::path> RunSpansExample(const std::filesystem::path& folder);
std::vector<std::filesystem::path> RunContourExample(const std::filesystem::path& folder);
std::vector<std::filesystem::path> RunOffsetExample(const std::filesystem::path& folder);
// Writes a machine file (.nc) through the program's own post processor.
std::vector<std::filesystem::path> RunPostExample(const std::filesystem::path& folder);
// Makes a profile and a pocket from a drawing of letters in a job document and writes them into one
// machine file through the RS-274 post processor, beside a picture of each toolpath's moves.
std::vector<std::filesystem::path> RunLettersJobExample(const std::filesystem::path& folder);
// Builds a small job in code (material, vectors, text and a shape), saves it as a job file, opens
// it in a fresh document, checks it and saves it again; the two files must be identical (it
// throws otherwise). Writes a picture of the reopened job with the file's storages as caption.
std::vector<std::filesystem::path> RunJobFileExample(const std::filesystem::path& folder);
// Runs a gadget script through the script host on a new job: a dome relief made from a formula,
// added as a component and baked into a copy; writes the job's composite relief as a greyscale
// picture.
std::vector<std::filesystem::path> RunGadgetExample(const std::filesystem::path& folder);
