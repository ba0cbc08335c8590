// The message catalogue: one {id, English, Spanish} row per message, as CP437
// bytes (the Spanish letters are n-tilde 0xA4, a-acute 0xA0, i-acute 0xA1,
// o-acute 0xA2 and u-acute 0xA3, its quotation marks 0xAE and 0xAF). The four
// texts naming the host are built once.
#include "term/messages.h"

#include <cstdio>

Language current_language = LANG_ENGLISH;

namespace {

constexpr int HOST_TEXT_SIZE = 400; // a host text with its fixed words

char title_en[HOST_TEXT_SIZE], title_es[HOST_TEXT_SIZE];
char connecting_en[HOST_TEXT_SIZE], connecting_es[HOST_TEXT_SIZE];
char unreachable_en[HOST_TEXT_SIZE], unreachable_es[HOST_TEXT_SIZE];
char lost_en[HOST_TEXT_SIZE], lost_es[HOST_TEXT_SIZE];

struct MessageRow {
    MessageId id;
    const char* english;
    const char* spanish;
};

// One row per message, in the order of the ids; the checks below keep the two
// in step when a message is added.
constexpr MessageRow MESSAGE_CATALOGUE[] = {
    {MSG_TITLE, title_en, title_es},
    {MSG_CONNECTING, connecting_en, connecting_es},
    {MSG_UNREACHABLE, unreachable_en, unreachable_es},
    {MSG_READING_LIST, "Reading the list...", "Leyendo la lista..."},
    {MSG_YEARS, "Years", "A\xA4os"},
    {MSG_PACKS_FROM, "Art packs from %s", "Paquetes de arte de %s"},
    {MSG_FILES_IN, "Files in %s", "Archivos de %s"},
    {MSG_NOTHING_HERE, "(nothing here)", "(no hay nada aqu\xA1)"},
    {MSG_HELP_LIST,
     "|15Enter|08 open  |15Esc|08 back  |15A-Z/0-9|08 jump  |15/|08 find  |15PgUp/PgDn|08 page",
     "|15Enter|08 abrir  |15Esc|08 atr\xA0s  |15A-Z/0-9|08 saltar  |15/|08 buscar  "
     "|15ReP\xA0g/AvP\xA0g|08 p\xA0gina"},
    {MSG_HELP_FILES,
     "|15Enter|08 view  |15I|08 pack info  |15Esc|08 back  |15A-Z/0-9|08 jump  |15/|08 find",
     "|15Enter|08 ver  |15I|08 info del paquete  |15Esc|08 atr\xA0s  |15A-Z/0-9|08 saltar  "
     "|15/|08 buscar"},
    {MSG_DOWNLOADING, "Downloading %s...", "Descargando %s..."},
    {MSG_CANT_SHOW, "This kind of file can't be shown here.",
     "Este tipo de archivo no se puede mostrar aqu\xA1."},
    {MSG_SEE_WEB, "See it on the web: ", "Velo en la web: "},
    {MSG_WIDE_HELP, "|15Left/Right|08 columns %d-%d of %d", "|15Izq/Der|08 columnas %d-%d de %d"},
    {MSG_NO_DIZ, "This pack has no FILE_ID.DIZ.", "Este paquete no tiene FILE_ID.DIZ."},
    {MSG_VIEW_DONE, "|08[|15Enter|08] back to the list  |08[|15R|08] redraw",
     "|08[|15Enter|08] volver a la lista  |08[|15R|08] repetir"},
    {MSG_CONNECTION_LOST, lost_en, lost_es},
    {MSG_PAGER_HELP, "|15Up/Dn PgUp/PgDn|08 move  |15A|08 modem  |15Esc|08 back   |07%d-%d of %d",
     "|15Arr/Ab Re/AvP\xA0g|08 mover  |15A|08 m\xA2"
     "dem  |15Esc|08 volver   |07%d-%d de %d"},
    {MSG_TOO_BIG, "This file is too big to show here.",
     "Este archivo es demasiado grande para mostrarlo aqu\xA1."},
    {MSG_LIST_INCOMPLETE, "  |08(list incomplete: the archive sent too much)",
     "  |08(lista incompleta: el archivo envi\xA2 demasiado)"},
    {MSG_PAGER_HELP_FLIP,
     "|15Up/Dn PgUp/PgDn|08 move  |15N/P|08 file  |15A|08 modem  |15Esc|08 back   |07%d-%d of %d",
     "|15Arr/Ab Re/AvP\xA0g|08 mover  |15N/P|08 archivo  |15A|08 m\xA2"
     "dem  |15Esc|08 volver   |07%d-%d de %d"},
    {MSG_VIEW_KEYS_FLIP, "  |08[|15N/P|08] next/previous", "  |08[|15N/P|08] sig./anterior"},
    {MSG_VIEW_KEYS_PLAY, "  |08[|15A|08] modem",
     "  |08[|15A|08] m\xA2"
     "dem"},
    {MSG_PLAYBACK_UNLIMITED, "unlimited", "sin l\xA1mite"},
    {MSG_CREDITS_TITLE, "\"%s\"", "\xAE%s\xAF"},
    {MSG_CREDITS_BY, "by %s", "por %s"},
    {MSG_CREDITS_BY_OF, "by %s of %s", "por %s de %s"},
    {MSG_NEEDS_ANSI,
     "QUILT needs an ANSI terminal: turn ANSI graphics on in your settings and try again.",
     "QUILT necesita una terminal ANSI: active los gr\xA0"
     "ficos ANSI en su configuraci\xA2n y "
     "vuelva a intentarlo."},
    {MSG_MINUTES_LEFT, "%d min left", "quedan %d min"},
    {MSG_KIT_TIME_UP, "Your time in this door is used up: returning you to the BBS.",
     "Se agot\xA2 tu tiempo en esta puerta: vuelves a la BBS."},
    {MSG_KIT_INACTIVITY, "No key pressed for a while: returning you to the BBS.",
     "No pulsaste ninguna tecla en un rato: vuelves a la BBS."},
    {MSG_KIT_IDLE_WARNING, "No key pressed for a while: press a key to stay in the door.",
     "No pulsaste ninguna tecla en un rato: pulsa una tecla para seguir en la puerta."},
    {MSG_FIND_PROMPT, "Find: ", "Buscar: "},
    {MSG_FIND_NONE, "No name contains ", "Ning\xA3n nombre contiene "},
    {MSG_MONTHS, "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec",
     "ene feb mar abr may jun jul ago sep oct nov dic"},
};

static_assert(sizeof MESSAGE_CATALOGUE / sizeof MESSAGE_CATALOGUE[0] == MESSAGE_COUNT,
              "one catalogue row per message id");

constexpr bool rows_follow_ids() {
    for (int i = 0; i < MESSAGE_COUNT; ++i) {
        if (static_cast<int>(MESSAGE_CATALOGUE[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(rows_follow_ids(), "catalogue row i holds message id i");

struct HostTexts {
    bool built = false;
} host_texts;

} // namespace

void messages_set_host(const char* host) {
    std::snprintf(title_en, sizeof title_en, "%s Art Archive", host);
    std::snprintf(title_es, sizeof title_es, "Archivo de arte %s", host);
    std::snprintf(connecting_en, sizeof connecting_en, "Connecting to %s...", host);
    std::snprintf(connecting_es, sizeof connecting_es, "Conectando con %s...", host);
    std::snprintf(unreachable_en, sizeof unreachable_en, "Sorry, %s can't be reached right now.",
                  host);
    std::snprintf(unreachable_es, sizeof unreachable_es,
                  "Lo siento, ahora no se puede conectar con %s.", host);
    std::snprintf(lost_en, sizeof lost_en, "The connection to %s was lost.", host);
    std::snprintf(lost_es, sizeof lost_es, "Se perdi\xA2 la conexi\xA2n con %s.", host);
    host_texts.built = true;
}

const char* message_text(MessageId id) {
    if (!host_texts.built) {
        messages_set_host("localhost");
    }
    int index = static_cast<int>(id);
    if (index < 0 || index >= MESSAGE_COUNT) {
        return "";
    }
    const MessageRow& row = MESSAGE_CATALOGUE[index];
    return current_language == LANG_SPANISH ? row.spanish : row.english;
}
