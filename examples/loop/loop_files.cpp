// The model database and the analysis-case file of LOOP, as the outside
// preprocessor would write them from the model file: "loop_files" writes
// LOOP.MDB and LOOP.acd into the working directory. It stands in for the
// preprocessor and uses the library's test writers (tools/), so it is built
// only in the library's tree; the model program itself (loop.cpp) needs
// nothing but the installed library. The database is that of
// loop_database.h.
#include <cstdio>
#include <exception>

#include "loop_database.h"
#include "tools/acd_writer.h"

int main() {
  try {
    loop_example::database().write("LOOP.MDB");
    acdw::write_empty_case("LOOP.acd");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "loop_files: %s\n", e.what());
    return 1;
  }
  std::puts("LOOP.MDB and LOOP.acd written");
  return 0;
}
