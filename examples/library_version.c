/* The library's C interface, called from C. */
#include <xelo/xelo_library.h>

#include <string.h>

void library_version(char text[16]) {
    memset(text, 0, 16);
    _vFDecoderVersion(text);
    text[15] = '\0';
}
