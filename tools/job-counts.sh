# The parallel jobs of the scripts' builds and tests (sourced by
# tools/run-tests, tools/run-example and .ci/run): CMake's own variables
# when they are set, CMAKE_BUILD_PARALLEL_LEVEL for the build and
# CTEST_PARALLEL_LEVEL for the tests (which take the build's count when only
# that one is set), otherwise every processor. Sets build_jobs, and
# test_jobs when sourced with the argument "tests"; a value that is not a
# positive whole number ends the script before it installs or builds
# anything.

# Ends the script unless $2 is a positive whole number; $1 names its variable.
require_job_count() {
  if [[ ! "$2" =~ ^[1-9][0-9]*$ ]]; then
    echo "$(basename "$0"): $1 must be a positive whole number of parallel jobs, not '$2'" >&2
    exit 2
  fi
}

build_jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
require_job_count CMAKE_BUILD_PARALLEL_LEVEL "$build_jobs"
if [ "${1:-}" = tests ]; then
  test_jobs="${CTEST_PARALLEL_LEVEL:-$build_jobs}"
  require_job_count CTEST_PARALLEL_LEVEL "$test_jobs"
fi
