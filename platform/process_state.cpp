#include "platform/process_state.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace plat {
namespace {

struct Entry {
  const char* owner;
  StateReset reset;
};

// The registrations come from the static initialisation of the registering
// files, before the program's entry, when an allocation that fails (a limit
// of the address space barely above what the program takes to load) could
// only end the process by std::terminate. So the table takes no memory of
// its own: a fixed array of constant-initialised storage, filled before any
// dynamic initialisation can read it, kept sorted by owner as it is filled.
constexpr std::size_t kMaxOwners = 256;
Entry g_entries[kMaxOwners];
std::size_t g_count = 0;

}  // namespace

bool register_state_reset(const char* owner, StateReset reset) {
  if (g_count == kMaxOwners) {
    // More owners than the table holds: a change of the library's sources
    // that the tests meet at once.
    std::fputs("STOP Too many owners of process state\n", stderr);
    std::_Exit(1);
  }
  // Inserted after the owners whose names sort before or with it, so that
  // owners of one name keep the order of their registration.
  std::size_t at = g_count;
  while (at > 0 && std::string_view(owner) < std::string_view(g_entries[at - 1].owner)) {
    g_entries[at] = g_entries[at - 1];
    --at;
  }
  g_entries[at] = {owner, reset};
  ++g_count;
  return true;
}

void reset_process_state() {
  for (std::size_t k = 0; k < g_count; ++k) g_entries[k].reset();
}

std::vector<std::string> process_state_owners() {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < g_count; ++k) out.emplace_back(g_entries[k].owner);
  return out;
}

}  // namespace plat
