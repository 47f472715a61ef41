#pragma once

#include <string>
#include <vector>

// Starts argv[0] (looked up in PATH) with exactly these arguments, never through a shell, so no
// argument can change what runs. With wait, returns once the program ended and gives its exit
// status; without, a background thread reaps it. False when it could not be started.
bool LaunchProgram(const std::vector<std::string>& argv, bool wait, int* exitStatus = nullptr);
