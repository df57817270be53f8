// Helpers shared by the tests: a scratch directory per test and exit capture.
#pragma once

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <string>

namespace tna_test {

// Creates a fresh empty directory under the system temp folder and makes it the
// working directory for the lifetime of the object.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag = "t");
  ~ScratchDir();
  const std::filesystem::path& path() const { return dir_; }
  std::string read(const std::string& name) const;  // whole file as bytes
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path dir_, old_;
};

// Path of a committed test data file.
std::string data_path(const std::string& rel);

// Bytes of this process that are resident in memory now.
std::size_t resident_bytes();

// A limit on the size of every file this process writes, as a full disk
// sets one: a write past it fails with EFBIG (SIGXFSZ ignored). For the
// lifetime of the object; the limit and the handling of SIGXFSZ before it
// are put back after it, whatever happens in between.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool in_force() const { return in_force_; }

 private:
  unsigned long long saved_current_ = 0, saved_max_ = 0;
  // The handling of SIGXFSZ before; SIG_DFL is a null pointer, so whether
  // anything was saved is a flag of its own.
  void (*saved_handler_)(int) = SIG_DFL;
  bool saved_ = false;
  bool in_force_ = false;
};

}  // namespace tna_test
