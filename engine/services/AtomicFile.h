#pragma once

#include <string>
#include <string_view>

namespace engine {

// Replaces the file at path with data so that a crash or a failed write at any moment leaves
// either the old file or the new one, whole: the data goes to path + ".tmp" in the same folder,
// is fsynced, renamed over path, and the folder is fsynced. On failure the temporary file is
// removed, the old file is untouched, and the result is false.
bool writeFileAtomically(const std::string& path, std::string_view data);

// The same for a copy of the file at from: to is the old file or the whole copy, never a part.
// The temporary name is fixed (to + ".tmp"), so one left by a crash is overwritten by the next
// copy instead of piling up.
bool copyFileAtomically(const std::string& from, const std::string& to);

// rename(2) and unlink(2) through the same seam as the writes above.
bool renameFile(const std::string& from, const std::string& to);
bool unlinkFile(const std::string& path);

// The steps of the calls above, as a test sees them.
enum class FileStep { Open, Write, Sync, Rename, Remove };

// Test seam: when set, the hook is asked before every step of the calls above (each write(2)
// call is one Write step) with the path the step works on; an answer of false makes that step
// fail as the system call would (errno EIO). A hook may also end the process there. Set it
// while no file is being written; nullptr removes it.
using FileStepHook = bool (*)(FileStep step, const char* path);
void setFileStepHook(FileStepHook hook);

}  // namespace engine
