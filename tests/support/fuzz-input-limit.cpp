// Every input of a fuzz target runs under a limit on the processor time it may
// cost, set from what an input of the target's longest length may rightly
// cost the readers it drives: an input that costs more is a finding, whatever
// the machine's load. The fuzzer's own -timeout counts wall-clock time, which
// a loaded machine stretches (a seed that takes 3 s alone takes 20 s when
// five programs share each core), so it is only the outer bound, for an input
// that hangs without spending processor time.
//
// Compiled into each fuzz target, with the limit in seconds as
// PELLOWMAR_FUZZ_PROCESSOR_SECONDS, and linked with
// --wrap=LLVMFuzzerTestOneInput: the fuzzer calls the function below, which
// calls the target's own.
#include "tests/support/processor-time-limit.h"

#include <cstddef>
#include <cstdint>

extern "C" int __real_LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int __wrap_LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const pellowmar::test::ProcessorTimeLimit limit(std::chrono::seconds(PELLOWMAR_FUZZ_PROCESSOR_SECONDS), "an input");
    return __real_LLVMFuzzerTestOneInput(data, size);
}
