// Numeric constants of the step control that the thermal and the fluid
// transient routines share (doubles). A routine whose own constant is
// another number (the modal routine's and FGENFI's single-precision values
// widened) keeps it in its own subsystem's constants header.
#pragma once

// A step not longer than this multiple of DTMIN is at the minimum: it is
// accepted (or ends the run) rather than repeated shorter.
inline constexpr double kSolStepAtMinimum = 1.0001;

// A step whose largest change exceeds DTPMAX is taken again (or the next
// one proposed) with its length times this factor x DTPMAX over the change.
inline constexpr double kSolStepCut = 0.95;
