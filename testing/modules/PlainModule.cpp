// A module without entry point and without version record.
extern "C" __attribute__((visibility("default"))) int PlainValue() {
    return 7;
}
