// The processor features that forms of the program are built for, asked in one place:
// each dispatcher picks its form at load by FormsTake, and the tests of the forms ask
// ProcessorHas, so they hold every form the processor can run against its base form.
#pragma once

// The features some form is built for: AVX2 (text input's buffer scans, the coordinate
// texts, the distinctness scan, the judge's extremes and keys), BMI2 (the point draws)
// and SSE3 (the x87 draws' truncation by `fisttp`).
enum class Feature { avx2, bmi2, sse3 };

// True when the processor running the program has `feature`; false on a processor
// that is not x86.
bool ProcessorHas(Feature feature);

// True when the dispatchers take the form built for `feature`: where the processor has
// it, unless the build was configured with NOLP_PORTABLE_FORMS=ON, which makes every
// dispatcher take the portable form, so a whole run of those forms can be checked on
// any processor. Every form writes the same bytes.
bool FormsTake(Feature feature);
