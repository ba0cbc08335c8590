// The door's settings record for the kit (kit_settings in kit.h) and what
// the kit's parts read of it beyond its fields. Not for use outside kit/.
#pragma once

// The program name for the sysop's messages: the door's, or the kit's own
// when the door gave none.
const char* settings_program_name();
