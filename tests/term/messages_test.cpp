// The message catalogue in both languages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "term/messages.h"

namespace {

struct MessagesTest : ::testing::Test {
    void TearDown() override {
        current_language = LANG_ENGLISH;
    }
};

TEST_F(MessagesTest, EveryMessageExistsInBothLanguagesAndDiffers) {
    messages_set_host("art.example");
    for (int id = 0; id < MESSAGE_COUNT; ++id) {
        current_language = LANG_ENGLISH;
        std::string en = message_text(static_cast<MessageId>(id));
        current_language = LANG_SPANISH;
        std::string es = message_text(static_cast<MessageId>(id));
        EXPECT_FALSE(en.empty()) << id;
        EXPECT_FALSE(es.empty()) << id;
        EXPECT_NE(en, es) << id;
    }
}

TEST_F(MessagesTest, HostIsPartOfTheText) {
    messages_set_host("art.example");
    struct {
        MessageId id;
        Language language;
        const char* expected;
    } cases[] = {
        {MSG_TITLE, LANG_ENGLISH, "art.example Art Archive"},
        {MSG_TITLE, LANG_SPANISH, "Archivo de arte art.example"},
        {MSG_CONNECTING, LANG_ENGLISH, "Connecting to art.example..."},
        {MSG_CONNECTING, LANG_SPANISH, "Conectando con art.example..."},
        {MSG_UNREACHABLE, LANG_ENGLISH, "Sorry, art.example can't be reached right now."},
        {MSG_UNREACHABLE, LANG_SPANISH, "Lo siento, ahora no se puede conectar con art.example."},
        {MSG_CONNECTION_LOST, LANG_ENGLISH, "The connection to art.example was lost."},
        {MSG_CONNECTION_LOST, LANG_SPANISH, "Se perdi\xA2 la conexi\xA2n con art.example."},
    };
    for (const auto& c : cases) {
        current_language = c.language;
        EXPECT_STREQ(message_text(c.id), c.expected);
    }
}

TEST_F(MessagesTest, SpanishYearsIsCp437) {
    current_language = LANG_SPANISH;
    EXPECT_EQ(std::string(message_text(MSG_YEARS)), std::string("\x41\xA4\x6F\x73"));
}

TEST_F(MessagesTest, SeeWebEndsWithASpace) {
    for (Language l : {LANG_ENGLISH, LANG_SPANISH}) {
        current_language = l;
        std::string text = message_text(MSG_SEE_WEB);
        EXPECT_EQ(text.back(), ' ');
    }
}

} // namespace
