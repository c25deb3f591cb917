# Sourced by the test scripts: krn_build_options BUILD_DIR appends to the array `options` the CMake
# options that only speed a build up. Sources compile in batches (KRN_UNITY_BUILD), which takes
# about a third of the processor time from scratch; Ninja serves a new build folder when it is
# installed (an existing folder keeps its generator); ccache serves when it is installed, and
# KRN_CCACHE=0 builds without it.
krn_build_options() {
  options+=(-DKRN_UNITY_BUILD=ON)
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    options+=(-G Ninja)
  fi
  if [ "${KRN_CCACHE:-1}" = 0 ]; then
    options+=(-UCMAKE_CXX_COMPILER_LAUNCHER -UCMAKE_C_COMPILER_LAUNCHER)
  elif command -v ccache >/dev/null; then
    options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
}
