// Text goldens: a test writes what it computed as lines of text and checks
// them against a file kept under tests/data. A line reads
//
//   LABEL KEY=value KEY=value ...
//
// its first field being the time the line belongs to (TIMEN=60). Reals are
// written with exact_text (17 significant digits, which give the double
// back to the bit), so no bit of a result can move unseen. A line may fold
// the figures after its time into one field `digest=` (fnv_digest of their
// bits) to keep a golden of many steps small; the lines without a digest
// are the full ones.
//
// A golden that differs fails with the first line that moved: its number,
// label and time, and the first field that moved with its golden and its
// new value; when that line is a digest, with the first later full line
// that moved as well, which names the figure or the node.
//
// With TNA_REGEN_GOLDENS=1 in the environment, check_text_golden writes the
// text to the golden's file instead of comparing (then review the files'
// differences with git before committing them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tna_test {

// 17 significant digits ("%.17g"): the text of a double that reads back to
// the same bits.
std::string exact_text(double d);

// FNV-1a, 64 bits, over bytes: the digest of a line's folded figures.
class FnvDigest {
 public:
  void add(const void* p, std::size_t n);
  void add(double d) { add(&d, sizeof d); }
  void add(std::int32_t i) { add(&i, sizeof i); }
  std::uint64_t value() const { return h_; }
  // "0x" and 16 hexadecimal digits.
  std::string text() const;

 private:
  std::uint64_t h_ = 1469598103934665603ULL;
};

// The lines of one run, built figure by figure: add() the figures of a
// line, its time first, then end it as a full line or as a digest line.
class GoldenLines {
 public:
  // "LABEL KEY=value ..." with every figure added since the last line.
  void full(const char* label);
  // "LABEL <time> digest=0x...": the first figure and one digest of the rest.
  void digest(const char* label);
  void add(const char* key, double v);
  void add(const char* key, std::int32_t v);
  void add(const std::string& key, double v) { add(key.c_str(), v); }
  // A figure that is a text of its own (without blanks), as it stands.
  void add_text(const char* key, const std::string& text);
  void clear() { text_.clear(); }
  const std::string& text() const { return text_; }

 private:
  std::vector<std::string> fields_;
  FnvDigest folded_;
  std::string text_;
};

// The golden file of a run named `name`: tests/data/result_bits/<name>.txt.
std::string result_bits_path(const std::string& name);

// The difference of two golden texts: empty when they are equal, else the
// first line that moved (and, for a digest line, the first later full line
// that moved), or the lines one text has beyond the other.
std::string golden_difference(const std::string& golden, const std::string& now);

// Compares text with the golden file at path: empty when they are equal,
// else the golden_difference, or a note that the file is missing. With
// TNA_REGEN_GOLDENS=1 it writes the file and returns empty.
std::string check_text_golden(const std::string& path, const std::string& text);

}  // namespace tna_test
