// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/media/GeneratedClip.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

// Makes a benchmark clip by running ffmpeg as a child process and waiting for it to finish. The
// size-and-length constructor only builds a test-pattern source and delegates to the general one,
// which creates the folder, runs the encode and checks its status. The folder lives until the
// destructor, or goes at once if the encode fails.
extern char** environ;

int runProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // The pointers borrow from `program` and `arguments`, which outlive the spawn call; the list
    // must end in a null pointer.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Standard error is not redirected, so the child's error messages still reach the caller's.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    // A signal can interrupt the wait, so EINTR retries instead of leaving the child unreaped.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // Exit statuses run from 0 to 255, so -1 can't be mistaken for one: exit(3) gives 3, death by
    // SIGKILL gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Moving test patterns under fresh noise every frame: motion for the decoder, fine detail for the scaler
// and quantizer, as a camera clip has.
GeneratedClip::GeneratedClip(int64_t width, int64_t height, int64_t seconds)
    : GeneratedClip("clip.mp4",
                    {"-f", "lavfi", "-i",
                     "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=30",
                     "-vf", "noise=alls=10:allf=t+u", "-t", std::to_string(seconds)}) {}

GeneratedClip::GeneratedClip(const std::string& name, const std::vector<std::string>& sources) {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvi-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so afterwards `pattern` holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("Couldn’t make a temporary folder for the benchmark clip.");
    }
    folder_ = pattern;
    path_ = folder_ / name;

    std::vector<std::string> arguments{"-v", "error", "-nostdin"};
    arguments.insert(arguments.end(), sources.begin(), sources.end());
    // ffmpeg applies options to the next file named, so the encoder settings follow the inputs and
    // precede the output path.
    arguments.insert(arguments.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "23", "-pix_fmt",
                                       "yuv420p", path_.string()});
    const int status = runProgram("ffmpeg", arguments);
    if (status != 0) {
        // The destructor doesn't run when this constructor throws, so the folder is removed here;
        // the error code keeps a failed removal from replacing the exception below.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw std::runtime_error(status < 0 ? "ffmpeg was not found; the clip benchmarks are skipped."
                                            : "ffmpeg could not make the benchmark clip " + name + ".");
    }
}

GeneratedClip::~GeneratedClip() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}
