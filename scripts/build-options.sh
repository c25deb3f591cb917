# Sourced by the build scripts; each appends to the array `options` the CMake options of its build
# folder, given in full on every run, so that whichever script configured the folder first, it
# builds as its script says.
#
# krn_speed_options BUILD_DIR: only what speeds a build up. Ninja serves a new build folder when it
# is installed (an existing folder keeps its generator); ccache serves when it is installed, and
# KRN_CCACHE=0 builds without it.
krn_speed_options() {
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    options+=(-G Ninja)
  fi
  if [ "${KRN_CCACHE:-1}" = 0 ]; then
    options+=(-UCMAKE_CXX_COMPILER_LAUNCHER -UCMAKE_C_COMPILER_LAUNCHER)
  elif command -v ccache >/dev/null; then
    options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
}

# krn_build_options BUILD_DIR: the test builds. Sources compile in batches (KRN_UNITY_BUILD), which
# takes about a third of the processor time from scratch.
krn_build_options() {
  options+=(-DKRN_UNITY_BUILD=ON)
  krn_speed_options "$1"
}

# krn_program_options BUILD_DIR: the programs a person runs (build/, scripts/run.sh and
# scripts/panel.sh): RelWithDebInfo without sanitizers, tests, fixtures, fuzz targets or
# benchmarks, and every source compiled on its own, as a plain `cmake --build` compiles it (CI
# runs both scripts from a fresh clone, which keeps every file of the programs compiling alone).
krn_program_options() {
  options+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRN_BUILD_TESTS=OFF -DKRN_UNITY_BUILD=OFF -DKRN_SANITIZE=OFF
            -DKRN_FUZZ=OFF)
  krn_speed_options "$1"
}
