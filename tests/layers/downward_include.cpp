// Built against the slideshow room only: the rooms below it are reachable.
#include "base/geometry.h"
#include "package/package_format.h"
#include "platform/platform.h"
#include "slideshow/placement.h"
