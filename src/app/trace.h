// The start-up and show milestones, logged under saver.trace (debug level).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTrace)

namespace saver {

inline void Trace(const char* text) { qCDebug(lcTrace) << text; }

}  // namespace saver
