// The manifest that sets every header field, every string and every record
// field, with the files it names: the fixture of the package tool's and the
// project's round trips.
#pragma once

#include <fstream>
#include <string>

#include "package/package_writer.h"
#include "support/test_files.h"

namespace saver::test {

// The JSON text is a constant, and WriteFullManifest puts it on disk beside the files it names, so
// bare names are enough. It is a raw string: \r\n reaches the file as backslash escapes and
// becomes a line break only when the JSON is parsed. Entries come in two forms, a bare file name
// such as "a.jpg" or an object with its own fields, and items and melodies hold one of each. The
// only mask and the only sound stand at index 0, the value b.png gives for both.
inline constexpr const char* kFullManifest = R"({
  "header": {
    "secondsPerItem": 17, "displayOrder": 2, "backgroundColor": "#112233",
    "backgroundColor2": "0x00445566", "gradientStyle": 7, "backgroundPictureMode": 3,
    "useDesktopBackground": true, "randomColors": true, "randomGradient": true,
    "repaintBackgroundPerItem": true, "sizeMode": 5, "loopMusic": false, "muteSounds": true,
    "shuffleMusic": true, "startOnDesktop": true, "firstItemIsIntro": true, "videoSoundOff": true,
    "allowCustomPlaylist": false, "playOneRandom": true, "exitOnMouseMove": false,
    "exitOnMouseButton": false, "exitOnKeyboard": false, "exitOnEscape": true,
    "disableDualMonitor": true, "wallpaperKeyEnabled": true, "hideGeneralTab": true,
    "hidePositionTab": true, "hideEffectsTab": true, "hideSoundTab": true, "hideBehaviorTab": true,
    "effectSpeed": 9, "backgroundExt": ".BMP", "exitBannerExt": ".PNG", "logoExt": ".GIF",
    "logoPosition": 8, "logoMarginX": -3, "logoMarginY": 4, "logoTransparentColor": 255
  },
  "strings": {
    "title": "Full Show", "aboutText": "About text", "websiteUrl": "https://example.org/",
    "helpKeyUrl": "https://example.org/help", "exitUrl": "https://example.org/exit",
    "bannerUrl": "https://example.org/banner", "exitBannerUrl": "mailto:someone@example.org",
    "defaultEffects": [115, 1, 120], "translationTable": "Screen Saver\r\nClose=Zu",
    "reserved": ["r4", "r5", "r6", "r7", "r8", "r9", "r10", "r15", "r16"]
  },
  "flashControl": "flash.bin", "previewImage": "preview.bmp", "configBanner": "banner.bmp",
  "exitBanner": "exit.png", "logo": "logo.gif", "background": "bg.bmp",
  "items": [
    "a.jpg",
    {"file": "b.png", "packed": false, "extension": ".PNG", "captionPosition": 4,
     "captionColor": "#FF0000", "captionMarginX": 5, "captionMarginY": -6,
     "captionBackColor": "0x80000005", "captionFontName": "Verdana", "captionFontStyle": 3,
     "captionFontSize": 20, "captionText": "Two\r\nlines", "captionTransparent": 1,
     "captionSmooth": 1, "captionShadow": 1, "durationSeconds": 9, "sizeMode": 2,
     "maskIndex": 0, "soundIndex": 0, "imageFlags": 5, "effects": [3, 4], "effectSpeed": 7}
  ],
  "masks": [{"file": "mask.png"}],
  "sounds": [{"file": "s.wav", "packed": false}],
  "melodies": ["m.mid", {"file": "n.mp3", "extension": ".MP3"}]
})";

// Writes the named files (a few pseudo-random bytes each) and the manifest,
// as show.json, into `dir`.
inline void WriteFullManifest(const std::string& dir) {
  // This list has to name the same files as the manifest, so a file added there is needed here
  // too. Length and first letter together tell the files apart: bg.bmp, b.png and banner.bmp share
  // the letter b but ask for 106, 105 and 110 bytes.
  for (const char* f : {"flash.bin", "preview.bmp", "banner.bmp", "exit.png", "logo.gif", "bg.bmp",
                        "a.jpg", "b.png", "mask.png", "s.wav", "m.mid", "n.mp3"})
    WriteFileBytes(dir + "/" + f, RandomBytes(100 + std::string(f).size(), unsigned(f[0])));
  // The temporary stream closes at the end of this statement, so show.json is complete on return.
  // A stream creates no directories: dir must exist.
  std::ofstream(dir + "/show.json") << kFullManifest;
}

}  // namespace saver::test
