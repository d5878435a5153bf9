// Built against the project room only: the package below it is reachable,
// the player's rooms are not, so the second include must not be found.
#include "package/package_format.h"
#include "slideshow/item_kind.h"
