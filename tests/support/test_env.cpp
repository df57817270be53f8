/*
 * Gives tests a temporary working directory tied to an object's lifetime and reads files from it,
 * names committed data files, and reports resident memory from /proc. It also caps the size of
 * written files while ignoring SIGXFSZ. ScratchDir and FileSizeLimit both change process-wide
 * state in their constructors and put it back in their destructors.
 */
#include "support/test_env.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <fstream>
#include <sstream>

namespace tna_test {

ScratchDir::ScratchDir(const std::string& tag) {
  old_ = std::filesystem::current_path();
  std::string tmpl = (std::filesystem::temp_directory_path() / ("tna_" + tag + "_XXXXXX")).string();
  char* p = ::mkdtemp(tmpl.data());
  dir_ = p ? std::filesystem::path(p) : std::filesystem::temp_directory_path();
  std::filesystem::current_path(dir_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The old working directory is restored before the removal, and the error_code overloads keep
  // the destructor from throwing.
  std::filesystem::current_path(old_, ec);
  std::filesystem::remove_all(dir_, ec);
}

std::string ScratchDir::read(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool ScratchDir::exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

std::string data_path(const std::string& rel) { return std::string(TNA_TEST_DATA_DIR_SUPPORT) + "/" + rel; }

std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  // The second field of statm is the resident page count; a failed read leaves it 0, so the result
  // is 0.
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

FileSizeLimit::FileSizeLimit(unsigned long long bytes) {
  rlimit saved{};
  // If the current limit cannot be read, saved_ stays false and the destructor changes nothing.
  if (::getrlimit(RLIMIT_FSIZE, &saved) != 0) return;
  saved_current_ = saved.rlim_cur;
  saved_max_ = saved.rlim_max;
  saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  saved_ = saved_handler_ != SIG_ERR;
  if (!saved_) return;
  // Only the soft limit changes; the hard maximum is kept, so the destructor can raise the soft
  // limit back.
  const rlimit limit{static_cast<rlim_t>(bytes), saved.rlim_max};
  in_force_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  if (!saved_) return;
  const rlimit saved{static_cast<rlim_t>(saved_current_), static_cast<rlim_t>(saved_max_)};
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, saved_handler_);
}

}  // namespace tna_test
