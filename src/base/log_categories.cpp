/*
 * Defines the logging categories that the header declares for other sources.
 */
#include "base/log_categories.h"

namespace saver {

Q_LOGGING_CATEGORY(lcPackage, "saver.package", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLoad, "saver.load", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSound, "saver.sound", QtWarningMsg)

}  // namespace saver
