// Work on untrusted bytes in a process of its own: a pure function that may
// crash, loop or allocate without end on hostile input runs where the worst
// it can do is fail. Used for converters written in C that trust their input.
#pragma once

#include <cstddef>
#include <string>

namespace saver {

// Reads `size` bytes, writes its result to `out`; false on failure. Runs in
// a copy of this process, so it must not touch windows, threads or files
// it did not open itself.
using IsolatedJob = bool (*)(const unsigned char* data, std::size_t size, std::string& out);

struct IsolationLimits {
  std::size_t maxOutput = 64u << 20;
  int seconds = 5;                     // wall time of one job
  std::size_t memoryBytes = 1u << 30;  // address space of the worker
};

// The job's result, or false when it failed, crashed, ran out of time or
// memory, or wrote more than maxOutput.
bool RunIsolated(IsolatedJob job, const unsigned char* data, std::size_t size,
                 const IsolationLimits& limits, std::string& out);

// The helper that runs jobs is a copy of the program made at its first job:
// code loaded since (a plug-in whose functions are jobs) is not in it. After
// this call the next job starts a fresh helper.
void RefreshIsolatedHelper();

// For the fuzz targets only: jobs then run in the calling process, without
// limits. A process per input would cost the fuzzer most of its time, and a
// fault in the job would end a worker it cannot see.
void RunJobsInProcess(bool inProcess);
bool JobsRunInProcess();

}  // namespace saver
