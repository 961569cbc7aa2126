// The benchmarks open scores with the whole program: they never write into the user's own
// folders (the desktop's file type, recovery copies, settings).
#include "tests/support/private_folders.h"

namespace {
__attribute__((init_priority(101))) lytest::PrivateFolders g_folders;
}  // namespace
