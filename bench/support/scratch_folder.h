// A folder of a benchmark's own for the files it writes (model databases,
// analysis-case files, result files): made fresh by mkdtemp in the current
// folder (under TMPDIR, else /tmp, when the current folder takes no new
// folder), entered for as long as the object lives, then left for the
// folder the process was in and removed with everything in it. Two runs of
// one benchmark in one folder, at the same time or one after the other,
// never meet each other's files. A run that ends through std::exit (a
// failed load, a fatal diagnostic) removes its folder too; one killed by a
// signal leaves it behind, named tna_bench_<name>_ and six random
// characters. A child process forked while the folder is in use does not
// remove it when it exits.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) {
    namespace fs = std::filesystem;
    home_ = fs::current_path();
    const std::string leaf = "tna_bench_" + name + "_XXXXXX";
    path_ = make(home_ / leaf);
    if (path_.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      path_ = make(fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / leaf);
    }
    if (path_.empty()) {
      std::perror("cannot make a scratch folder (mkdtemp)");
      std::exit(1);
    }
    fs::current_path(path_);
    owner_ = ::getpid();
    active() = this;
    static const bool registered = std::atexit(at_exit) == 0;
    (void)registered;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() { leave(); }

  const std::filesystem::path& path() const { return path_; }

 private:
  static std::filesystem::path make(const std::filesystem::path& pattern) {
    std::string s = pattern.string();
    if (mkdtemp(s.data()) == nullptr) return {};
    return s;
  }
  static ScratchFolder*& active() {
    static ScratchFolder* a = nullptr;
    return a;
  }
  static void at_exit() {
    if (active() != nullptr && active()->owner_ == ::getpid()) active()->leave();
  }
  void leave() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::current_path(home_, ec);
    std::filesystem::remove_all(path_, ec);
    path_.clear();
    if (active() == this) active() = nullptr;
  }

  std::filesystem::path home_, path_;
  pid_t owner_ = 0;  // the process that made the folder
};

}  // namespace bench
