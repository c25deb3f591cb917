// A module registered as a server that exports no DllGetClassObject.
extern "C" __attribute__((visibility("default"))) int NoEntryValue() {
    return 3;
}
