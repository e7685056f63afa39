// Standard input as the one source of keys when the screen is not in use: the
// plain-line form and the plain error box read from the same stream, byte by
// byte without any buffering of their own beyond the current key, so no key
// meant for a later prompt is swallowed.
#pragma once

#include "console/key_decoder.h"

namespace refyears {

// The shared key stream over standard input. An escape sequence in progress
// waits at most kEscapeDelayMs for its next byte.
KeyStream& StandardInputKeys();

inline constexpr int kEscapeDelayMs = 100;

}  // namespace refyears
