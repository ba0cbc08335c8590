// The texts the kit itself shows the caller (time up, inactivity and its
// warning) as the door handed them over with kit_set_text, in the caller's
// language. Not for use outside kit/.
#pragma once

#include "kit/kit.h"

// The door's text for id (CP437, one sentence without line breaks), or null
// when the door gave none: the kit then uses its own English one.
const char* texts_get(KitText id);
