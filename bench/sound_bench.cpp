// Sound measurements, both with null audio output:
// 1. From the end of a built-in track to the start of the next (a packed
//    5 MB MP3 entry), as a ratio to extracting that entry alone.
// 2. The whole process's CPU time while a picture stands and an MP3 track
//    plays, as a ratio to the mpv command-line player playing the same file
//    without video for the same time, side by side.
// Needs ffmpeg (to make the tracks) and mpv. SOUND_BENCH_SECONDS shortens 2.
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/ss_window.h"
#include "package/extract.h"
#include "package/package_writer.h"
#include "platform/fake_platform.h"
#include "platform/scratch_folder.h"
#include "support/window_access.h"

using namespace saver;

namespace {

bool Ffmpeg(const QStringList& args, const QString& out) {
  QProcess p;
  p.start("ffmpeg", QStringList{"-v", "error", "-y"} + args + QStringList{out});
  return p.waitForFinished(300000) && p.exitCode() == 0;
}

bool Mp3(const QString& out, int seconds, const char* bitrate) {
  return Ffmpeg({"-f", "lavfi", "-i", QString("sine=frequency=440:duration=%1").arg(seconds), "-f",
                 "lavfi", "-i", QString("anoisesrc=d=%1:a=0.05").arg(seconds), "-filter_complex",
                 "amix=inputs=2", "-ac", "2", "-ar", "44100", "-b:a", bitrate},
                out);
}

// User plus system CPU time of a process, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), {});
  std::istringstream rest(all.substr(all.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

Bytes Png() {
  QImage img(640, 480, QImage::Format_RGB32);
  img.fill(Qt::darkCyan);
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return Bytes(b.begin(), b.end());
}

std::unique_ptr<TSSWindow> StartShow(FakePlatform& fake, const std::string& path,
                                     const PackageContent& c) {
  WriteFileBytes(path, Bytes(4096, 0x90));
  {
    Bytes file = ReadFileBytes(path);
    Bytes pkg = BuildPackage(c);
    file.insert(file.end(), pkg.begin(), pkg.end());
    WriteFileBytes(path, file);
  }
  fake.desktop->monitors = {QRect(0, 0, 1024, 768)};
  Platform p = fake.Bundle();
  p.media = MakeSystemMediaPlayers(true);
  auto w = std::make_unique<TSSWindow>(p, QString::fromStdString(path), QStringList{"/s"});
  w->FormCreate();
  return w;
}

PackageContent Show(const std::vector<Bytes>& tracks) {
  PackageContent c;
  c.strings.title() = "SoundBench";
  c.header.secondsPerItem = 100000;
  c.header.sizeMode = 1;
  PackageContent::Item it;
  it.record.extension = ".PNG";
  it.data = {Png(), true};
  c.items = {it, it};
  for (const Bytes& t : tracks) {
    PackageContent::Melody m;
    m.record.extension = ".mp3";
    m.data = {t, true};
    c.melodies.push_back(m);
  }
  return c;
}

// The event loop, idle between events as in a show.
void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Apart from the scratch folder, which the show cleans.
  QTemporaryDir tmp;
  const std::string dir = tmp.path().toStdString() + "/";
  const QString big = QString::fromStdString(dir + "big.mp3");
  const QString small = QString::fromStdString(dir + "small.mp3");
  const QString long_ = QString::fromStdString(dir + "long.mp3");
  // 330 s at 128 kbit/s: about 5.3 MB.
  if (!Mp3(big, 330, "128k") || !Mp3(small, 1, "128k") || !Mp3(long_, 120, "128k")) {
    std::fprintf(stderr, "ffmpeg could not make the tracks\n");
    return 1;
  }

  {
    FakePlatform fake;
    const std::string file = dir + "switch.scr";
    auto w = StartShow(
        fake, file, Show({ReadFileBytes(small.toStdString()), ReadFileBytes(big.toStdString())}));
    const MelodyRecord& m = Peek(*w).package.melodies[1];
    const std::string scratch = ScratchFile(kScratchMelody, m.extension);
    std::vector<double> switchMs, extractMs;
    for (int i = 0; i < 9; ++i) {
      QElapsedTimer t;
      t.start();
      ExtractEntry(file, scratch, m.entry.packed(), Peek(*w).package.MelodyPosition(m.entry),
                   m.entry.packedSize, m.entry.dataSize);
      extractMs.push_back(double(t.nsecsElapsed()) / 1e6);
      std::remove(scratch.c_str());
      // Track 0 has just ended: the handler closes it and starts track 1.
      Peek(*w).Sound.CurrentMelody = 0;
      Peek(*w).Sound.SndPlay->NotifyValue = TMPNotifyValue::nvSuccessful;
      t.restart();
      Peek(*w).Sound.SndPlayNotify();
      switchMs.push_back(double(t.nsecsElapsed()) / 1e6);
      if (Peek(*w).Sound.CurrentMelody != 1 || Peek(*w).Sound.SndPlay->FileName != scratch) {
        std::fprintf(stderr, "track 1 did not start\n");
        return 1;
      }
      app.processEvents();
    }
    std::printf("entry %lld bytes (packed %lld)\n", (long long)m.entry.dataSize,
                (long long)m.entry.packedSize);
    std::printf(
        "track switch: median %.1f ms; extraction alone: median %.1f ms; ratio %.2f (goal <= "
        "1.5)\n",
        Median(switchMs), Median(extractMs), Median(switchMs) / Median(extractMs));
    w->close();
  }

  {
    const int seconds = qEnvironmentVariableIsSet("SOUND_BENCH_SECONDS")
                            ? qEnvironmentVariableIntValue("SOUND_BENCH_SECONDS")
                            : 30;
    FakePlatform fake;
    PackageContent c = Show({ReadFileBytes(long_.toStdString())});
    c.header.loopMusic = true;
    auto w = StartShow(fake, dir + "cpu.scr", c);
    QProcess mpv;
    mpv.start("mpv", {"--no-config", "--no-video", "--ao=null", "--really-quiet", "--loop-file=inf",
                      long_});
    if (!mpv.waitForStarted(10000)) {
      std::fprintf(stderr, "mpv is not installed\n");
      return 1;
    }
    // Both have settled before the window opens.
    RunFor(2000);
    const pid_t other = pid_t(mpv.processId());
    const double self0 = CpuSeconds(getpid()), other0 = CpuSeconds(other);
    RunFor(seconds * 1000);
    const double self = CpuSeconds(getpid()) - self0, mine = CpuSeconds(other) - other0;
    mpv.kill();
    mpv.waitForFinished();
    std::printf("CPU over %d s: this process %.2f s, mpv %.2f s; ratio %.2f (goal <= 1.5)\n",
                seconds, self, mine, mine > 0 ? self / mine : 0.0);
    w->close();
  }
  return 0;
}
