/* The library's C interface and its result texts, called from C. */
#include <xelo/xelo_library.h>
#include <xelo/xelo_result_text.h>

#include <string.h>

void library_version(char text[16]) {
    memset(text, 0, 16);
    _vFDecoderVersion(text);
    text[15] = '\0';
}

/* The text of an SBE41 decoder's result code, as the programs say it. */
const char* sbe41_result_text(int32_t code) {
    return xelo_result_text("sbe41", code);
}
