// Counts the heap allocations made on this thread while a counter is alive,
// so a test can show that a piece of the game allocates nothing once warm:
//
//   test::AllocationCounter allocations;  // counting from here
//   for (int i = 0; i < 300; ++i) app.Step();
//   EXPECT_EQ(allocations.Stop(), 0u);
//
// The test binary replaces the global operator new and delete (every form)
// and, with glibc, malloc, calloc and realloc, which C code and the C++
// library reach; an operator new is counted once. Under the address
// sanitizer, which brings its own allocator, nothing is replaced and
// Available() is false: tests that count skip themselves then. Every
// counted allocation calls sl_counted_allocation(): a breakpoint there
// (gdb -ex 'break sl_counted_allocation') shows where they come from.
#pragma once

#include <cstddef>

namespace sl::test {

class AllocationCounter {
 public:
  // Whether allocations are counted in this build.
  static bool Available();

  // Starts counting from 0. Counters may nest; each counts what happens in its lifetime.
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  // Allocations so far (while counting).
  size_t count() const;
  // Stops counting and returns the count; later calls return the same.
  size_t Stop();

 private:
  size_t mStart = 0;
  size_t mStopped = 0;
  bool mRunning = true;
};

}  // namespace sl::test
