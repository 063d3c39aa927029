// A PulseAudio server of a test's own with a null sink at the player's rate, for the tests
// of the output on the sound server and of its loss.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tavro::fixtures {

namespace fs = std::filesystem;

// A PulseAudio server of the test's own, in a temporary folder: a null sink and the
// native protocol on a socket there, no autospawn for the clients.
class PulseServer {
 public:
  PulseServer() {
    static int made = 0;
    dir_ = fs::temp_directory_path() /
           ("tavro-pulse-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    std::ofstream(dir_ / "client.conf") << "autospawn = no\n";
  }
  ~PulseServer() {
    Stop(SIGKILL);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  static bool Installed() { return std::system("command -v pulseaudio >/dev/null 2>&1") == 0; }

  std::string Socket() const { return (dir_ / "runtime" / "native").string(); }

  // The environment a client needs to reach this server and no other.
  void PointClientsHere() const {
    ::setenv("PULSE_SERVER", ("unix:" + Socket()).c_str(), 1);
    ::setenv("PULSE_CLIENTCONFIG", (dir_ / "client.conf").c_str(), 1);
    ::setenv("PULSE_RUNTIME_PATH", (dir_ / "runtime").c_str(), 1);
  }

  bool Start() {
    const std::string runtime = (dir_ / "runtime").string();
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 && entry.rfind("PULSE_", 0) != 0 &&
          entry.rfind("HOME=", 0) != 0) {
        env.push_back(entry);
      }
    }
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    env.push_back("PULSE_RUNTIME_PATH=" + runtime);
    env.push_back("HOME=" + dir_.string());
    const std::vector<std::string> args = {"pulseaudio",
                                           "--daemonize=no",
                                           "-n",
                                           "--exit-idle-time=-1",
                                           "--use-pid-file=no",
                                           "--log-target=stderr",
                                           "--log-level=error",
                                           "-L",
                                           "module-null-sink sink_name=null rate=48000 channels=2",
                                           "-L",
                                           "module-native-protocol-unix auth-anonymous=1 socket=" + Socket()};
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (::posix_spawnp(&pid_, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()) != 0) {
      pid_ = 0;
      return false;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!fs::exists(Socket())) {
      if (std::chrono::steady_clock::now() > until || ::waitpid(pid_, nullptr, WNOHANG) == pid_) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // The output of `pactl` with `args` against this server (empty when it fails).
  std::string Pactl(const std::string& args) const {
    const std::string command = "PULSE_SERVER=unix:" + Socket() + " pactl " + args + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
      ::pclose(p);
    }
    return out;
  }

  // Ends the server with `sig` and waits for it to be gone.
  void Stop(int sig) {
    if (pid_ == 0) return;
    ::kill(pid_, sig);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  fs::path dir_;
  pid_t pid_ = 0;
};

}  // namespace tavro::fixtures
