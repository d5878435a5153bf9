// Built against the slideshow room only: the transitions sit above it, so
// this include must not be found.
#include "trans/transition.h"
