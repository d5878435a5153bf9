// The one application object of a test program, on the offscreen platform.
#pragma once

class QApplication;

namespace saver::test {

// Made on first use and never destroyed: at exit it would outlive Qt's own
// input-device statics.
QApplication& GuiApp();

}  // namespace saver::test
