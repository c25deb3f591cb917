// A module whose resources come from krn_resources() in this folder's CMakeLists.txt.
extern "C" __attribute__((visibility("default"))) int ResourceModuleValue() {
    return 11;
}
