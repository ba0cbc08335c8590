// Archive navigation: years -> packs -> files, each level one list menu.
#include "app/door.h"

#include "ftp/control.h"

void browse_archive() {
    ftp_disconnect();
}
