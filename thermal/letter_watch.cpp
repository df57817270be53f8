#include "thermal/letter_watch.h"

#include "thermal/scratch.h"

namespace {

unsigned char node_class(const ThNetwork& net, int i) {
  const char c = net.tstat(i).c[0];
  if (c == 'D') return ThLetterWatch::kSolved;
  if (c == 'X' || c == 'C') return ThLetterWatch::kAbsent;
  return ThLetterWatch::kBoundary;
}

// Reads the activity letters of one kind into rec from position at; true
// when one changed.
bool read_kind(std::vector<unsigned char>& rec, std::size_t at, ThCLetters acts, int n) {
  bool moved = false;
  for (int m = 1; m <= n; ++m) {
    const unsigned char a = acts(m).c[0] == 'A' ? 1 : 0;
    unsigned char& r = rec[at + static_cast<std::size_t>(m - 1)];
    if (r != a) moved = true;
    r = a;
  }
  return moved;
}

}  // namespace

void ThLetterWatch::start(const ThNetwork& net) {
  th_take_scratch(nodes, net.nt);
  th_take_scratch(conductors, static_cast<std::int64_t>(net.ngl) + net.ngr + net.ngf);
  read_nodes(net);
  read_conductors(net);
}

bool ThLetterWatch::read_nodes(const ThNetwork& net) {
  bool moved = false;
  int count = 0;
  for (int i = 1; i <= net.nt; ++i) {
    const unsigned char c = node_class(net, i);
    unsigned char& r = nodes[static_cast<std::size_t>(i - 1)];
    if (r != c) moved = true;
    r = c;
    if (c == kSolved) ++count;
  }
  solved = count;
  return moved;
}

bool ThLetterWatch::read_conductors(const ThNetwork& net) {
  bool moved = read_kind(conductors, 0, net.glacts, net.ngl);
  if (read_kind(conductors, static_cast<std::size_t>(net.ngl), net.gracts, net.ngr)) moved = true;
  if (read_kind(conductors, static_cast<std::size_t>(net.ngl) + net.ngr, net.gfacts, net.ngf)) moved = true;
  return moved;
}
