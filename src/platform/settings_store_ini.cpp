// Stored settings as INI files, one per screensaver title, under the user's
// configuration folder.
// Implements: keys, values, subkeys and their removal as the registry
// interface asks. Leaves out: machine-wide settings (everything is per user).
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <cstdlib>

#include "base/text.h"
#include "platform/settings_store.h"

namespace saver {
namespace {

// One key in one title's file. Values are kept as text, so a number from WriteInteger also reads
// back through ReadString. Writes may stay in memory until Flush or the destructor syncs them.
class IniKey : public SettingsKey {
 public:
  IniKey(const QString& file, const std::string& group)
      : settings_(file, QSettings::IniFormat), group_(FromLatin1(group)) {}

  bool ValueExists(const std::string& name) const override {
    return const_cast<QSettings&>(settings_).contains(Path(name));
  }

  std::optional<int32_t> ReadInteger(const std::string& name) const override {
    const QVariant v = settings_.value(Path(name));
    // An unquoted 1,2 parses as a list and counts as another type; a missing value gives an
    // invalid variant and ends here too.
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    bool ok = false;
    const int value = v.toString().toInt(&ok, 10);
    // Text such as 12x, or 3000000000, which is beyond the int range, fails the conversion and
    // reads as missing.
    if (!ok) return std::nullopt;
    return int32_t(value);
  }

  std::optional<std::string> ReadString(const std::string& name) const override {
    const QVariant v = settings_.value(Path(name));
    QString s;
    if (v.typeId() == QMetaType::QString)
      s = v.toString();
    else if (v.typeId() == QMetaType::QStringList)  // an unquoted comma in a hand-edited file
      s = v.toStringList().join(',');
    else
      return std::nullopt;
    // One byte per character, the reverse of WriteString; a character outside Latin-1, possible in
    // a hand-edited file, would not survive.
    const QByteArray b = s.toLatin1();
    return std::string(b.constData(), size_t(b.size()));
  }

  bool WriteInteger(const std::string& name, int32_t value) override {
    settings_.setValue(Path(name), QString::number(value));
    // Tells only whether the file can be written; whether the value reached it is known after
    // Flush.
    return settings_.isWritable();
  }

  bool WriteString(const std::string& name, const std::string& value) override {
    settings_.setValue(Path(name), FromLatin1(value));
    return settings_.isWritable();
  }

  void DeleteValue(const std::string& name) override { settings_.remove(Path(name)); }

  bool Flush() override {
    settings_.sync();
    return settings_.status() == QSettings::NoError;
  }

 private:
  QString Path(const std::string& name) const {
    // The slash is QSettings' group separator: name Speed in subkey Clock becomes Clock/Speed,
    // stored under [Clock].
    return group_.isEmpty() ? FromLatin1(name) : group_ + '/' + FromLatin1(name);
  }

  QSettings settings_;
  QString group_;
};

class IniStore : public SettingsStore {
 public:
  explicit IniStore(QString folder) : folder_(std::move(folder)) {}

  std::unique_ptr<SettingsKey> OpenKey(const std::string& title, const std::string& subkey,
                                       bool create) override {
    const QString file = folder_ + '/' + QString::fromStdString(SettingsFileName(title));
    if (!create) {
      if (!QFileInfo::exists(file)) return nullptr;
      auto key = std::make_unique<IniKey>(file, subkey);
      if (!subkey.empty()) {
        QSettings probe(file, QSettings::IniFormat);
        // A group exists for QSettings only through its values, so a subkey with none left counts
        // as missing.
        if (!probe.childGroups().contains(FromLatin1(subkey))) return nullptr;
      }
      return key;
    }
    // Only the folder is made now; the file appears once a value is written and synced.
    if (!QDir().mkpath(folder_)) return nullptr;
    return std::make_unique<IniKey>(file, subkey);
  }

 private:
  QString folder_;
};

}  // namespace

std::string SettingsFileName(const std::string& title) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < title.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(title[i]);
    // The percent sign is itself coded, so A/B gives A%2FB while a title A%2FB gives A%252FB.
    const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == ' ' || c == '-' || c == '_' || (c == '.' && i > 0);
    if (safe) {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  // File names are limited to 255 bytes: a long title keeps a prefix and a
  // hash of the whole title, which keeps different titles apart.
  if (out.size() > 200) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : title) h = (h ^ c) * 1099511628211ull;
    char tag[24];
    std::snprintf(tag, sizeof tag, "~%016llx", static_cast<unsigned long long>(h));
    // 180 bytes, a 17-byte tag and .ini make 201. A tilde in a title is coded as %7E, so an uncut
    // name never looks like a cut one.
    out = out.substr(0, 180) + tag;
  }
  return out + ".ini";
}

std::unique_ptr<SettingsStore> MakeIniSettingsStore(const std::string& configRoot) {
  QString root = QString::fromStdString(configRoot);
  if (root.isEmpty()) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative path is ignored, as the XDG rules ask; .config in the home folder serves instead.
    if (xdg && *xdg == '/')
      root = QString::fromLocal8Bit(xdg);
    else
      root = QDir::homePath() + "/.config";
  }
  return std::make_unique<IniStore>(root + "/Quillmoor");
}

}  // namespace saver
