// The single settings record the door writes before the session starts.
#include "kit/settings.h"

#include "kit/kit.h"

namespace {
constexpr const char* KIT_OWN_NAME = "Door kit"; // program name when the door gives none
} // namespace

KitSettings& kit_settings() {
    static KitSettings settings;
    return settings;
}

const char* settings_program_name() {
    const char* name = kit_settings().program_name;
    return name[0] ? name : KIT_OWN_NAME;
}
