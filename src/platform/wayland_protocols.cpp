// The idle protocols' interface tables, generated from their XML at build
// time. Compiled as C++: the client headers declare the tables first, so
// they keep C linkage.
#include "ext-idle-notify-v1-client.h"
#include "idle-client.h"

// The tables were declared without the generator's hidden visibility.
#pragma GCC diagnostic ignored "-Wattributes"
extern "C" {
#include "ext-idle-notify-v1-protocol.c"
#include "idle-protocol.c"
}
