/*
 * Replaces a file so that its name leads to either the old content or the new, not to a
 * half-written one. The bytes go to a temporary file beside the target, are synced, and are then
 * renamed over it; a failure up to and including the rename leaves the target as it was. An
 * optional hook can refuse a step and so make it fail. The temporary name is fixed, so two writes
 * to one path must not overlap.
 */
#include "engine/services/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace engine {

namespace {

std::atomic<FileStepHook> g_hook{nullptr};

// False when the hook refuses the step (errno is then EIO).
bool allowed(FileStep step, const std::string& path) {
    FileStepHook hook = g_hook.load(std::memory_order_acquire);
    if (hook != nullptr && !hook(step, path.c_str())) {
        errno = EIO;
        return false;
    }
    return true;
}

// write may take fewer bytes than it is given, so the rest is tried again: if 4 of 10 are taken,
// the last 6 remain. An interrupted call is repeated and asks the hook again. Empty data succeeds
// without a step.
bool writeAll(int fd, std::string_view data, const std::string& path) {
    while (!data.empty()) {
        if (!allowed(FileStep::Write, path)) {
            return false;
        }
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

int openTemp(const std::string& temp) {
    if (!allowed(FileStep::Open, temp)) {
        return -1;
    }
    // The mode counts only when the file is created, and the rename carries the temporary file's
    // mode over to the target.
    return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// fsync and close the temporary file, rename it over path and make the rename durable. The
// temporary file is removed when any of it fails.
bool finish(int fd, bool ok, const std::string& temp, const std::string& path) {
    // Synced before the rename, since otherwise a crash could leave the target's name on data that
    // never reached the disk.
    ok = ok && allowed(FileStep::Sync, temp) && ::fsync(fd) == 0;
    // close stands first in the condition so that it runs even after an earlier failure.
    ok = (::close(fd) == 0) && ok;
    if (!ok || !renameFile(temp, path)) {
        ::unlink(temp.c_str());
        return false;
    }
    // The new file is in place whatever this answers.
    int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        if (allowed(FileStep::Sync, folderOf(path))) {
            ::fsync(dir);
        }
        ::close(dir);
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view data) {
    if (path.empty()) {
        return false;
    }
    // A fixed name: a temporary file left by a crash is simply overwritten by the next write.
    const std::string temp = path + ".tmp";
    int fd = openTemp(temp);
    if (fd < 0) {
        return false;
    }
    // writeAll runs before finish is entered, and finish closes fd whatever the outcome.
    return finish(fd, writeAll(fd, data, temp), temp, path);
}

bool copyFileAtomically(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) {
        return false;
    }
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    const std::string temp = to + ".tmp";
    const int out = openTemp(temp);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A read of 0 is the end of the file and a success; a negative one is an error.
            ok = n == 0;
            break;
        }
        if (!writeAll(out, std::string_view(buffer, static_cast<size_t>(n)), temp)) {
            ok = false;
            break;
        }
    }
    ::close(in);
    // Called after a failed copy as well, as it closes the output and removes the temporary file.
    return finish(out, ok, temp, to);
}

bool renameFile(const std::string& from, const std::string& to) {
    // The hook is given the destination, and a refusal leaves both files as they were.
    return allowed(FileStep::Rename, to) && std::rename(from.c_str(), to.c_str()) == 0;
}

bool unlinkFile(const std::string& path) {
    return allowed(FileStep::Remove, path) && ::unlink(path.c_str()) == 0;
}

void setFileStepHook(FileStepHook hook) {
    // Release pairs with the acquire in allowed, so a thread that sees the hook also sees what was
    // written before it was set. Null turns the hook off.
    g_hook.store(hook, std::memory_order_release);
}

}  // namespace engine
