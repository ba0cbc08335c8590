// The texts the kit itself shows the caller (time up, inactivity and its
// warning): English until the door hands over its own with kit_set_text.
// Not for use outside kit/.
#pragma once

#include "kit/kit.h"

// The text for id as the door last set it, or the English default; CP437,
// one sentence without line breaks. Never null.
const char* texts_get(KitText id);
