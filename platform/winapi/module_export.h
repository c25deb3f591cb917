// KRN_EXPORT marks a module's entry point: every module builds with hidden visibility, so only
// what carries this is found by GetProcAddress (or dlsym) from outside the module. C linkage keeps
// the names the callers look up unmangled.
#pragma once

#define KRN_EXPORT extern "C" __attribute__((visibility("default")))
