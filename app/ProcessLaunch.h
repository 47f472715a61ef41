#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Starts argv[0] (looked up in PATH) with exactly these arguments, never through a shell, so no
// argument can change what runs. With wait, returns once the program ended and gives its exit
// status; without, it is reaped by a later launch once it has ended. False when it could not be
// started.
bool LaunchProgram(const std::vector<std::string>& argv, bool wait, int* exitStatus = nullptr);

// Reaps the programs started without waiting that have ended; answers how many still run.
size_t LaunchedProgramsRunning();
