// Running a program of the project as a test would from the shell.
#pragma once

#include <string>
#include <vector>

struct RunResult {
    int status = -1;  // exit status, or 128 + signal when killed by one
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs argv[0] with the arguments, in folder cwd (empty: the current one),
// with no standard input, and waits for it; gives up after timeout_s seconds.
RunResult run_program(const std::vector<std::string>& argv, const std::string& cwd = "", int timeout_s = 60);

// The same with the program's address space held to limit_mb megabytes
// (RLIMIT_AS), so that a run that would take memory without bound fails
// soon instead of taking the machine's.
RunResult run_program_limited(const std::vector<std::string>& argv, long limit_mb, int timeout_s = 60);

// How a program is run, beyond its arguments.
struct RunSettings {
    std::string cwd;                 // the folder it runs in; empty: the current one
    int timeout_s = 60;              // it is killed after this many seconds
    long address_space_mb = 0;       // RLIMIT_AS in megabytes; 0: no limit
    long long file_size_limit = -1;  // RLIMIT_FSIZE in bytes; -1: no limit
    std::string stdout_path;         // its standard output goes into this file (e.g. /dev/full); empty: read
    std::string stderr_path;         // its standard error likewise
    // What a standard stream is when it is neither read nor a file: no
    // stream at all (as with 2>&-), or a pipe whose reader has gone (as into
    // "| true" once true has ended).
    enum class Stream { read, closed, reader_gone };
    Stream stdout_as = Stream::read;  // when stdout_path is empty
    Stream stderr_as = Stream::read;  // when stderr_path is empty
    bool sigpipe_ignored = false;     // it starts with SIGPIPE ignored, as some parents leave it; else its default
    long run_as = -1;                // run by root: the user and group id it runs as; -1: as this program
    // An errno: its close of standard output is not made and fails with
    // it, under ptrace (status 122 when the tracing fails); 0: as it comes.
    int stdout_close_error = 0;
};

// The same with those settings.
RunResult run_program_with(const std::vector<std::string>& argv, const RunSettings& settings);

// zelmor-replay with the given arguments, in folder cwd.
RunResult run_replay(const std::vector<std::string>& args, const std::string& cwd = "");

// A new empty folder under the system's temporary folder ($TMPDIR, else
// /tmp), named zelmor-NAME-XXXXXX; the caller removes it (a suite's own
// folder, in its TearDown). A test's folder is a ScratchFolder.
std::string make_temp_dir(const std::string& name);

// A folder of make_temp_dir's, removed with all it holds when the object
// goes: at the end of its scope, when a failed ASSERT returns from the test
// or an exception passes. A moved-from one removes nothing.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ScratchFolder(ScratchFolder&& other) noexcept;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    ~ScratchFolder();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Lines of text that start with prefix (after the "<ms>\t" of a log line
// when skip_time is true).
std::vector<std::string> lines_with(const std::string& text, const std::string& prefix, bool skip_time = true);

// The whole content of a file, or empty when it cannot be read.
std::string read_file(const std::string& path);
