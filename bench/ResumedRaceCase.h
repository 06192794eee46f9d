#pragma once

#include <filesystem>
#include <string>

// The race case a race console resumes a stored run by, written as `fileName` into `folder`:
// only its name (the console finds the run named "Race " and the name) and its clock count.
// The file's path.
std::string WriteResumedRaceCase(const std::filesystem::path& folder, const std::string& name,
                                 const std::string& fileName);
