// credits_format: the title and the makers, each from its catalogue text,
// then the date. The fields come sanitised from sauce_credits.
#include "viewer/credits.h"

#include <cstdio>

#include "term/messages.h"

void credits_format(const SauceCredits& credits, char* line, int size) {
    if (size <= 0) {
        return;
    }
    line[0] = '\0';
    const bool has_title = credits.title[0] != '\0';
    const bool has_author = credits.author[0] != '\0';
    const bool has_group = credits.group[0] != '\0';
    if (!has_title && !has_author && !has_group) {
        return;
    }
    char title[CREDITS_LINE_SIZE] = "";
    if (has_title) {
        std::snprintf(title, sizeof title, message_text(MSG_CREDITS_TITLE), credits.title);
    }
    char makers[CREDITS_LINE_SIZE] = "";
    if (has_author && has_group) {
        std::snprintf(makers, sizeof makers, message_text(MSG_CREDITS_BY_OF), credits.author,
                      credits.group);
    } else if (has_author || has_group) {
        std::snprintf(makers, sizeof makers, message_text(MSG_CREDITS_BY),
                      has_author ? credits.author : credits.group);
    }
    const bool has_date = credits.date[0] != '\0';
    std::snprintf(line, static_cast<size_t>(size), "%s%s%s%s%s", title,
                  has_title && makers[0] != '\0' ? " " : "", makers, has_date ? ", " : "",
                  credits.date);
}
